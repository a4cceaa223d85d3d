/*
 * Checks the typed access code and, when it matches, opens the editor and hides the panel. Wrong
 * codes in a row set a wait, kept as a point on the unscaled clock, so nothing has to count it
 * down: SecondsToWait derives the rest, for both the check and the countdown text. Countdown and
 * wrong-code message share one text field.
 */
#include "devmode/PasswordPanelController.h"

#include <algorithm>
#include <cmath>

#include "devmode/DevelopModeController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace vellora {

namespace {

double Now() {
    return engine::Player::Current().time().unscaledTime;
}

}  // namespace

void PasswordPanelController::OnEnable() {
    if (passwordInputField) passwordInputField->SetText("");
    if (passwordErrorMessage) passwordErrorMessage->text.clear();
    if (!isInit && passwordInputField) {
        isInit = true;
        engine::Ref<PasswordPanelController> self(this);
        passwordInputField->onValueChanged += [self](const std::string&) {
            if (self && self->passwordErrorMessage && self->SecondsToWait() <= 0)
                self->passwordErrorMessage->text.clear();
        };
    }
    ShowWait();
}

void PasswordPanelController::Update() {
    ShowWait();
}

void PasswordPanelController::ShowWait() {
    if (!passwordErrorMessage) return;
    const double left = SecondsToWait();
    if (left > 0) {
        passwordErrorMessage->text = std::string(kWaitBefore) + std::to_string(int(std::ceil(left))) + "초";
    } else if (passwordErrorMessage->text.rfind(kWaitBefore, 0) == 0) {
        // Only a countdown that has run out is cleared here, known by its prefix; the wrong-code
        // message lacks it and stays until the input changes.
        passwordErrorMessage->text.clear();
    }
}

double PasswordPanelController::SecondsToWait() const {
    return std::max(0.0, waitUntil_ - Now());
}

void PasswordPanelController::PasswordCheck() {
    const std::string typed = passwordInputField ? passwordInputField->text() : std::string();
    // Read before the check, because a wrong code can itself start a wait.
    const bool waiting = SecondsToWait() > 0;
    if (CheckPassword(typed)) {
        if (editor) editor->ActiveDevelopPanel();
        gameObject()->SetActive(false);
        return;
    }
    if (passwordInputField) passwordInputField->SetText("");
    if (passwordErrorMessage) passwordErrorMessage->text = waiting ? std::string() : kWrongCode;
    ShowWait();
}

bool PasswordPanelController::CheckPassword(const std::string& password) {
    // Four digits are 10,000 codes: typed one after another without a wait, they are all tried in an hour.
    if (SecondsToWait() > 0) return false;
    if (password == accessCode) {
        wrongInARow_ = 0;
        return true;
    }
    ++wrongInARow_;
    if (wrongInARow_ > kFreeAttempts) {
        // The third wrong code gives 5 * 2^0 = 5 seconds, the fourth 10; the ninth would give 320
        // and is capped at 300.
        const double delay =
            std::min(kMaxDelaySeconds, kFirstDelaySeconds * std::pow(2.0, wrongInARow_ - kFreeAttempts - 1));
        waitUntil_ = Now() + delay;
    }
    return false;
}

}  // namespace vellora
