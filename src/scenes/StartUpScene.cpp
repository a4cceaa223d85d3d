#include "scenes/StartUpScene.h"

#include "cloud/GoogleFirebaseDataGet.h"
#include "core/AutoConnectionCheck.h"
#include "core/DataManager.h"
#include "core/LocalizationEventSetting.h"
#include "core/SceneLoading.h"
#include "core/UserSettingController.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "scenes/BootBanner.h"
#include "core/SceneNames.h"

namespace vellora::scenes {

void BuildStartUpScene(engine::Scene&) {
    using engine::GameObject;

    GameObject::Create("Boot")->AddComponent<BootBanner>();
    GameObject::Create("DataManager")->AddComponent<DataManager>();
    GameObject::Create("UserSettingController")->AddComponent<UserSettingController>();

    // Before the reader: its first-frame connectivity check then finds the loader's callback set and the
    // minimum wait starts at once rather than at the first poll.
    auto* loading = GameObject::Create("SceneLoading")->AddComponent<SceneLoading>();
    loading->loadingSceneName = kMain;
    loading->waitSeconds = 2;

    // The notice is hidden until the reader's connectivity check finds the device offline.
    auto* canvas = GameObject::Create("Canvas");
    auto* notice = GameObject::Create("InternetLostPanel", canvas->transform());
    notice->SetActive(false);
    auto* confirm =
        GameObject::Create("ConfirmButton", notice->transform())->AddComponent<engine::ui::Button>();
    auto* autoCheck = notice->AddComponent<AutoConnectionCheck>();
    autoCheck->confirmButton = confirm;

    auto* reader = GameObject::Create("GoogleFirebaseDataGet")->AddComponent<GoogleFirebaseDataGet>();
    reader->objInternetLost = notice;
    confirm->onClick.Add([reader = engine::Ref<GoogleFirebaseDataGet>(reader)] {
        if (reader) reader->CheckConnection();
    });

    GameObject::Create("LocalizationEventSetting")->AddComponent<LocalizationEventSetting>();
}

}  // namespace vellora::scenes
