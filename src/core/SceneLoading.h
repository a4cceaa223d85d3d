#pragma once
// SceneLoading: the start-up scene's controller. Applies the stored log switch, polls connectivity until
// the localization table has loaded, and loads the next scene once the table is ready and a minimum
// wait has passed.

#include <string>

#include "engine/core/MonoBehaviour.h"
#include "engine/routines/Routine.h"

namespace vellora {

class ILocalizeLanguage;
class LocalizationEventSetting;

class SceneLoading : public engine::MonoBehaviour {
public:
    static constexpr const char* LogEnableKey = "DebugLog";

    std::string loadingSceneName;  // set by the scene
    int waitSeconds = 2;           // minimum wait before the next scene is loaded

    engine::Routine CheckInternetStatus();

    void Awake() override;
    void Start() override;

private:
    void StartWaitLoading();
    engine::Routine ChangeNextScene();
    engine::Routine WaitLoadingComplete();

    engine::Ref<LocalizationEventSetting> language;
    engine::Coroutine waitRoutine;
};

}  // namespace vellora
