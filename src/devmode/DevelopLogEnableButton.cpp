/*
 * Keeps the button's label, its colour and the stored preference in step with the engine's log
 * switch. OnEnable passes the current state to SwitchButtonState, while ToogleLogEnable flips the
 * switch first and then passes on the value read back.
 */
#include "devmode/DevelopLogEnableButton.h"

#include "core/SceneLoading.h"
#include "engine/core/GameObject.h"
#include "engine/services/Debug.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace vellora {

void DevelopLogEnableButton::Awake() {
    if (LogSwitchButton) LogSwitchImage = engine::Ref(LogSwitchButton->GetComponent<engine::ui::Image>());
}

void DevelopLogEnableButton::OnEnable() {
    SwitchButtonState(engine::Debug::logEnabled());
}

void DevelopLogEnableButton::ToogleLogEnable() {
    engine::Debug::SetLogEnabled(!engine::Debug::logEnabled());
    SwitchButtonState(engine::Debug::logEnabled());
}

void DevelopLogEnableButton::SwitchButtonState(bool isLogEnable) {
    // The label names the opposite state, the one a toggle leads to, while the colour shows the
    // current one.
    if (LogSwitchText) LogSwitchText->text = isLogEnable ? LogDisable : LogEnable;
    if (LogSwitchImage) LogSwitchImage->color = isLogEnable ? logEnableColor : logDisableColor;
    engine::PlayerPrefs::SetInt(SceneLoading::LogEnableKey, isLogEnable ? 1 : 0);
}

}  // namespace vellora
