#pragma once
// DevelopLogEnableButton: switches the app's debug log on or off, shows the state on the button and
// stores it as the preference "DebugLog" (1 on, 0 off) that the next start applies.
// Threads: main thread only. Ownership: a component of the button's object.

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"

namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

namespace vellora {

class DevelopLogEnableButton : public engine::MonoBehaviour {
public:
    static constexpr const char* LogEnable = "Log\nActive";
    static constexpr const char* LogDisable = "Log\nUnActive";
    static constexpr engine::Color logEnableColor{0.749f, 0.862f, 1.0f, 1.0f};
    static constexpr engine::Color logDisableColor{1.0f, 0.0f, 0.0f, 1.0f};

    engine::Ref<engine::ui::Button> LogSwitchButton;
    engine::Ref<engine::ui::Text> LogSwitchText;

    void ToogleLogEnable();
    void SwitchButtonState(bool isLogEnable);

    void Awake() override;
    void OnEnable() override;

private:
    engine::Ref<engine::ui::Image> LogSwitchImage;
};

}  // namespace vellora
