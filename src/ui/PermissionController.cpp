/*
 * Start reads the API level and fills two tables keyed by the permission's requested name.
 * PermissionUISet then looks up which name to test on this device and which kind of question to
 * ask, so it has to run after Start. PermissionRequest is separate and runs whatever function is
 * registered for a kind.
 */
#include "ui/PermissionController.h"

#include <charconv>
#include <stdexcept>

#include "engine/services/Debug.h"
#include "sdk/android/AndroidPlatform.h"

namespace vellora {

namespace {
int ParseApiLevel(const std::string& os) {
    const auto dash = os.find('-');
    if (dash == std::string::npos) return 0;
    // "API-33 (" yields "33 ", trimmed to 33.
    std::string digits = os.substr(dash + 1, 3);
    while (!digits.empty() && digits.back() == ' ') digits.pop_back();
    int level = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
    // The whole remainder has to be digits: "34)" stops early and gives 0, which counts as an old
    // version.
    return (error != std::errc() || digits.empty() || end != digits.data() + digits.size()) ? 0 : level;
}
}  // namespace

void PermissionController::Start() {
    apiLevel_ = ParseApiLevel(sdk::android::AndroidPlatform::OperatingSystem());
    engine::Debug::Log("AOS 버전 " + std::to_string(apiLevel_));
    const bool perMedia = apiLevel_ >= 33;
    const std::string media = "android.permission.READ_MEDIA_IMAGES";
    const struct {
        const char* name;
        const char* tested33;
        int type;
    } rows[] = {
        {"android.permission.CAMERA", nullptr, 0},
        {"android.permission.WRITE_EXTERNAL_STORAGE", "android.permission.READ_MEDIA_IMAGES", 1},
        {"android.permission.READ_EXTERNAL_STORAGE", "android.permission.READ_MEDIA_IMAGES", 2},
        {"android.permission.RECORD_AUDIO", nullptr, 3},
    };
    for (const auto& row : rows) {
        // At level 33 both storage names are tested as READ_MEDIA_IMAGES, yet keep their own
        // kinds, 1 and 2; at level 32 each is tested under its own name.
        permissionType[row.name] = (perMedia && row.tested33) ? row.tested33 : row.name;
        permissionMode[row.name] = row.type;
    }
}

std::pair<std::string, int> PermissionController::PermissionUISet(const std::string& permission) {
    auto tested = permissionType.find(permission);
    if (tested == permissionType.end())
        throw std::out_of_range("no permission " + permission + " in the table");
    if (sdk::android::AndroidPlatform::HasUserAuthorizedPermission(tested->second)) return {"", -1};
    return {tested->second, permissionMode.at(permission)};
}

void PermissionController::PermissionRequest(int mode) {
    // A kind with no entry, or with an empty function, is ignored.
    if (auto it = permissionFunctionMap.find(mode); it != permissionFunctionMap.end() && it->second)
        it->second();
}

}  // namespace vellora
