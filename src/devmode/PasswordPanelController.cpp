/*
 * Compares the typed text with accessCode and, on a match, opens the developer panel and hides its
 * own object; each OnEnable starts with an empty field and no error.
 */
#include "devmode/PasswordPanelController.h"

#include "devmode/DevelopModeController.h"
#include "engine/core/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace vellora {

void PasswordPanelController::OnEnable() {
    if (passwordInputField) passwordInputField->SetText("");
    if (passwordErrorMessage) passwordErrorMessage->text.clear();
    // OnEnable runs at every opening, so the flag keeps the listener single. It stays false while
    // there is no field, which lets a later opening attach it.
    if (!isInit && passwordInputField) {
        isInit = true;
        engine::Ref<PasswordPanelController> self(this);
        passwordInputField->onValueChanged += [self](const std::string&) {
            if (self && self->passwordErrorMessage) self->passwordErrorMessage->text.clear();
        };
    }
}

void PasswordPanelController::PasswordCheck() {
    const std::string typed = passwordInputField ? passwordInputField->text() : std::string();
    if (CheckPassword(typed)) {
        if (DevelopModeController* editor = DevelopModeController::instance) editor->ActiveDevelopPanel();
        gameObject()->SetActive(false);
        return;
    }
    // The field is emptied before the error is set, because the change listener clears the error
    // text and could wipe the new message.
    if (passwordInputField) passwordInputField->SetText("");
    if (passwordErrorMessage) passwordErrorMessage->text = kWrongCode;
}

bool PasswordPanelController::CheckPassword(const std::string& password) const {
    return password == accessCode;
}

}  // namespace vellora
