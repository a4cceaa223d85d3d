#pragma once
// PasswordPanelController: the access code panel that opens the developer transform editor. The code
// is a setting of the scene (accessCode, by default kDefaultAccessCode); it is never logged or shown.
// A wrong code clears the input and shows the error text; typing clears the error.
// Threads: main thread only. Ownership: a component of the panel's object.

#include <string>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"

namespace engine::ui {
class InputField;
class Text;
}  // namespace engine::ui

namespace vellora {

class PasswordPanelController : public engine::MonoBehaviour {
public:
    static constexpr const char* kDefaultAccessCode = "9071";
    static constexpr const char* kWrongCode = "비밀번호가 다릅니다.";

    engine::Ref<engine::ui::InputField> passwordInputField;
    engine::Ref<engine::ui::Text> passwordErrorMessage;
    std::string accessCode = kDefaultAccessCode;

    void PasswordCheck();
    bool CheckPassword(const std::string& password) const;

    void OnEnable() override;

private:
    bool isInit = false;
};

}  // namespace vellora
