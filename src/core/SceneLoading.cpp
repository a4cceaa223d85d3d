/*
 * Runs the start-up scene along one of two paths chosen in Start. With a localization object, the
 * connection callback starts the table load and a timed wait that ends in the scene change, while
 * a polling loop cancels that wait when the connection drops. Without one, the scene change is
 * requested on a timer alone.
 */
#include "core/SceneLoading.h"

#include "core/IConnectionWatch.h"
#include "core/LocalizationEventSetting.h"
#include "engine/core/Player.h"
#include "engine/core/SceneManager.h"
#include "engine/services/Debug.h"
#include "engine/services/PlayerPrefs.h"

namespace vellora {

namespace {
constexpr double kConnectionPollSeconds = 3.0;
}

void SceneLoading::Awake() {
    // Only a stored 1 turns the log on; a missing preference reads as 0 and leaves it off.
    engine::Debug::SetLogEnabled(engine::PlayerPrefs::GetInt(LogEnableKey, 0) == 1);
}

void SceneLoading::Start() {
    language = engine::FindObjectOfType<LocalizationEventSetting>();
    if (language) {
        StartCoroutine("CheckInternetStatus", CheckInternetStatus());
    } else {
        StartCoroutine("ChangeNextScene", ChangeNextScene());
    }
}

engine::Routine SceneLoading::CheckInternetStatus() {
    if (auto* reader = engine::FindObjectOfType<UtilModule::Network::IConnectionWatch>()) {
        reader->SetConnectCallback([self = engine::Ref<SceneLoading>(this)] {
            if (self) self->StartWaitLoading();
        });
    }
    while (true) {
        if (!language || language->LoadedCompleted()) co_return;
        co_await engine::WaitForSeconds{kConnectionPollSeconds};
        auto* reader = engine::FindObjectOfType<UtilModule::Network::IConnectionWatch>();
        if (reader && !reader->CheckConnectionStatus()) {
            StopCoroutine("WaitLoadingComplete");
            // Clearing the handle lets the next connect report get past the check in
            // StartWaitLoading and begin a new wait.
            waitRoutine = {};
        }
    }
}

void SceneLoading::StartWaitLoading() {
    if (waitRoutine) return;
    StopCoroutine("WaitLoadingComplete");
    waitRoutine = StartCoroutine("WaitLoadingComplete", WaitLoadingComplete());
    if (language) language->Initialize();
}

engine::Routine SceneLoading::WaitLoadingComplete() {
    co_await engine::WaitForSeconds{static_cast<double>(waitSeconds)};
    // Both conditions must hold: a table ready after 1 s still waits out the default 2 s.
    co_await engine::WaitUntil{[this] { return language && language->LoadedCompleted(); }};
    engine::SceneManager::LoadSceneAsync(loadingSceneName);
}

engine::Routine SceneLoading::ChangeNextScene() {
    co_await engine::WaitForSeconds{static_cast<double>(waitSeconds)};
    while (true) {
        engine::SceneManager::LoadSceneAsync(loadingSceneName);
        co_await engine::WaitForSeconds{static_cast<double>(waitSeconds)};
    }
}

}  // namespace vellora
