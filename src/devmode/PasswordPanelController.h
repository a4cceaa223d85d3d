#pragma once
// PasswordPanelController: the access code panel that opens the developer transform editor. The code
// is a setting of the scene (accessCode, by default kDefaultAccessCode); it is never logged or shown.
// A wrong code clears the input and shows the error text; typing clears the error. From the third wrong
// code in a row on, each one makes the panel wait before it checks again (kFirstDelaySeconds, doubling
// up to kMaxDelaySeconds); the wait is counted down on the panel, in the player's time, and never logged.
// The right code ends the series. Threads: main thread only. Ownership: a component of the panel's object.

#include <string>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"

namespace engine::ui {
class InputField;
class Text;
}  // namespace engine::ui

namespace vellora {

class DevelopModeController;

class PasswordPanelController : public engine::MonoBehaviour {
public:
    static constexpr const char* kDefaultAccessCode = "9071";
    static constexpr const char* kWrongCode = "비밀번호가 다릅니다.";
    // Shown while waiting, followed by the seconds left and "초".
    static constexpr const char* kWaitBefore = "잠시 후 다시 입력하세요: ";
    static constexpr int kFreeAttempts = 2;
    static constexpr double kFirstDelaySeconds = 5;
    static constexpr double kMaxDelaySeconds = 300;

    engine::Ref<engine::ui::InputField> passwordInputField;
    engine::Ref<engine::ui::Text> passwordErrorMessage;
    std::string accessCode = kDefaultAccessCode;
    engine::Ref<DevelopModeController> editor;  // the one the right code opens, given by the scene

    void PasswordCheck();
    // False without looking at the code while a wait runs; a wrong code counts towards the next wait.
    bool CheckPassword(const std::string& password);
    // Seconds left before a code is checked again (0: none).
    double SecondsToWait() const;

    void OnEnable() override;
    void Update() override;

private:
    void ShowWait();

    bool isInit = false;
    int wrongInARow_ = 0;
    double waitUntil_ = 0;
};

}  // namespace vellora
