#pragma once
// The Android platform as this desktop stands in for it: runtime permissions, the OS description with
// its API level, and the two intents the app starts (the gallery app, the app's details settings page).
//
// Permissions: a table per permission name of granted, denied (the system would ask) or denied for good
// ("don't ask again": the system no longer asks), set by scenarios and tests; names not in the table
// are granted, as nothing on a desktop withholds them. A request answers through its callbacks on the
// main thread (posted, so they run at the start of the next frame): granted stays granted; a denied one
// asks the simulated visitor, who answers what SetAnswer queued (denied when nothing was queued); a
// permission denied for good is refused without asking.
// Intents: opened with the desktop's opener (Application::OpenURL) and reported true.
// State belongs to the current player (a new player starts from the defaults). Main thread only.

#include <functional>
#include <string>
#include <vector>

namespace sdk::android {

enum class PermissionState { Granted, Denied, DeniedForever };

// Parses "granted", "denied", "never" (denied for good); false for anything else.
bool ParsePermissionState(const std::string& text, PermissionState* out);
const char* ToString(PermissionState state);

struct PermissionCallbacks {
    std::function<void(const std::string&)> PermissionGranted;
    std::function<void(const std::string&)> PermissionDenied;
    std::function<void(const std::string&)> PermissionDeniedAndDontAskAgain;
};

class AndroidPlatform {
public:
    static constexpr int kDefaultApiLevel = 33;

    // Permission table.
    static void SetPermission(const std::string& name, PermissionState state);
    static PermissionState Permission(const std::string& name);
    static bool HasUserAuthorizedPermission(const std::string& name);
    // The visitor's answer to the next request of that permission (used once).
    static void SetAnswer(const std::string& name, PermissionState answer);
    static void RequestUserPermission(const std::string& name, PermissionCallbacks callbacks = {});
    static void RequestUserPermissions(const std::vector<std::string>& names,
                                       PermissionCallbacks callbacks = {});
    // Requests made so far, per name and in total (each name of a several-at-once request counts).
    static int RequestCount(const std::string& name);
    static int RequestCount();

    // API level (a setting, 33 unless changed) and the OS description the engine reports for it,
    // such as "Android OS 13 / API-33 (TQ3A.230805.001/10316531)".
    static int ApiLevel();
    static void SetApiLevel(int level);
    static std::string OperatingSystem();

    // The intents; each returns whether it was started, and is counted.
    static bool OpenGalleryApp();
    static bool OpenAppSettings();
    static int galleryOpenCount();
    static int settingsOpenCount();
};

}  // namespace sdk::android
