#include "devmode/DevelopModeActiveButton.h"

#include "devmode/DevelopModeController.h"
#include "engine/ui/Button.h"

namespace vellora {

void DevelopModeActiveButton::OnTouchDevelopModeButton() {
    ++touchCount;
    if (touchCount >= kTapsToOpen) {
        if (editor) editor->ActivePasswordPanel();
        // As a press would: a close button that is disabled (the first run's forced branch menu) or
        // hidden does not close anything.
        if (engine::ui::Button* close = exitMuseumSelectPanelButton.get();
            close && close->IsInteractable() && close->isActiveAndEnabled())
            close->onClick.Invoke();
        touchCount = 0;
        return;
    }
    if (countResetTimer.isRunning()) StopCoroutine(countResetTimer);
    countResetTimer = StartCoroutine(CoCountReset());
}

engine::Routine DevelopModeActiveButton::CoCountReset() {
    co_await engine::WaitForSeconds{touchCountResetTime};
    touchCount = 0;
}

}  // namespace vellora
