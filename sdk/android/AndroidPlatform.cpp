/*
 * Keeps a simulated Android in memory: a permission table, queued answers, request and intent
 * counters, and an API level. All of it sits in one static State that is reached through
 * Current(), which wipes it when the current player's serial changes. A permission request is
 * counted, resolved against the table and the queued answers at once, and only its callback is
 * posted for later. Nothing here takes a lock, so calls have to stay on one thread.
 */
#include "sdk/android/AndroidPlatform.h"

#include <cstdint>
#include <map>
#include <memory>

#include "engine/core/Player.h"
#include "engine/services/Application.h"
#include "engine/tasks/MainThread.h"

namespace sdk::android {

namespace {

struct State {
    // Serial of the player the other fields belong to; Current() compares it on each access.
    std::uint64_t player = 0;
    std::map<std::string, PermissionState> table;
    // Per permission, oldest answer first: SetAnswer appends and a request takes from the front.
    std::map<std::string, std::vector<PermissionState>> answers;
    std::map<std::string, int> requests;
    int totalRequests = 0;
    int apiLevel = AndroidPlatform::kDefaultApiLevel;
    int galleryOpens = 0, settingsOpens = 0;
};

// One state per player, so every app run (and every test) starts from the defaults.
State& Current() {
    static State state;
    const std::uint64_t serial = engine::Player::Current().serial();
    if (state.player != serial) {
        // Assigning a fresh State resets the fields through their initialisers, so a field added
        // with a default is covered too. The serial has to be stored afterwards, since the
        // assignment clears it and the next call would otherwise wipe the state again.
        state = State{};
        state.player = serial;
    }
    return state;
}

// Levels outside 28 to 34 give "?", so API level 35 is described as "Android OS ? / API-35".
const char* AndroidVersionFor(int level) {
    switch (level) {
        case 34:
            return "14";
        case 33:
            return "13";
        case 32:
            return "12L";
        case 31:
            return "12";
        case 30:
            return "11";
        case 29:
            return "10";
        case 28:
            return "9";
        default:
            return "?";
    }
}

}  // namespace

// Matching is exact and case-sensitive. On failure *out is left untouched, so a caller's default
// survives.
bool ParsePermissionState(const std::string& text, PermissionState* out) {
    if (text == "granted") {
        *out = PermissionState::Granted;
    } else if (text == "denied") {
        *out = PermissionState::Denied;
    } else if (text == "never") {
        *out = PermissionState::DeniedForever;
    } else {
        return false;
    }
    return true;
}

const char* ToString(PermissionState state) {
    switch (state) {
        case PermissionState::Granted:
            return "granted";
        case PermissionState::Denied:
            return "denied";
        case PermissionState::DeniedForever:
            return "never";
    }
    return "?";
}

void AndroidPlatform::SetPermission(const std::string& name, PermissionState state) {
    Current().table[name] = state;
}

PermissionState AndroidPlatform::Permission(const std::string& name) {
    // Looked up with find rather than [], which would insert an entry for each name merely asked
    // about.
    const auto& table = Current().table;
    auto it = table.find(name);
    return it == table.end() ? PermissionState::Granted : it->second;
}

bool AndroidPlatform::HasUserAuthorizedPermission(const std::string& name) {
    return Permission(name) == PermissionState::Granted;
}

void AndroidPlatform::SetAnswer(const std::string& name, PermissionState answer) {
    Current().answers[name].push_back(answer);
}

void AndroidPlatform::RequestUserPermission(const std::string& name, PermissionCallbacks callbacks) {
    RequestUserPermissions({name}, std::move(callbacks));
}

void AndroidPlatform::RequestUserPermissions(const std::vector<std::string>& names,
                                             PermissionCallbacks callbacks) {
    State& s = Current();
    // The posted tasks share one set of callbacks, which lives until the last of them is gone.
    auto shared = std::make_shared<PermissionCallbacks>(std::move(callbacks));
    for (const std::string& name : names) {
        ++s.requests[name];
        ++s.totalRequests;
        PermissionState result = Permission(name);
        // Only a plain denial consumes an answer. For a granted or permanently denied permission
        // the queue is left as it is for a later request.
        if (result == PermissionState::Denied) {
            auto& queued = s.answers[name];
            if (!queued.empty()) {
                result = queued.front();
                queued.erase(queued.begin());
            }
            // The answer becomes the new table state. With "denied" then "granted" queued, the
            // first request stays denied, the second is granted, and a third no longer asks.
            s.table[name] = result;
        }
        // The result is captured by value, so changing the table before the task runs does not
        // alter what this request reports.
        engine::MainThread::Post([shared, name, result] {
            const auto& cb = result == PermissionState::Granted  ? shared->PermissionGranted
                             : result == PermissionState::Denied ? shared->PermissionDenied
                                                                 : shared->PermissionDeniedAndDontAskAgain;
            if (cb) cb(name);
        });
    }
}

int AndroidPlatform::RequestCount(const std::string& name) {
    const auto& r = Current().requests;
    auto it = r.find(name);
    return it == r.end() ? 0 : it->second;
}

int AndroidPlatform::RequestCount() {
    return Current().totalRequests;
}

int AndroidPlatform::ApiLevel() {
    return Current().apiLevel;
}
void AndroidPlatform::SetApiLevel(int level) {
    Current().apiLevel = level;
}

std::string AndroidPlatform::OperatingSystem() {
    return std::string("Android OS ") + AndroidVersionFor(ApiLevel()) + " / API-" +
           std::to_string(ApiLevel()) + " (TQ3A.230805.001/10316531)";
}

bool AndroidPlatform::OpenGalleryApp() {
    ++Current().galleryOpens;
    const auto folder = engine::Application::persistentDataPath() / "Gallery";
    engine::Application::OpenURL("file://" + folder.string());
    return true;
}

bool AndroidPlatform::OpenAppSettings() {
    ++Current().settingsOpens;
    const auto file = engine::Application::persistentDataPath() / "settings.json";
    engine::Application::OpenURL("file://" + file.string());
    return true;
}

int AndroidPlatform::galleryOpenCount() {
    return Current().galleryOpens;
}
int AndroidPlatform::settingsOpenCount() {
    return Current().settingsOpens;
}

}  // namespace sdk::android
