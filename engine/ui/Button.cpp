#include "engine/ui/Button.h"

namespace engine::ui {

bool Button::Press() {
    if (!IsInteractable() || !isActiveAndEnabled()) return false;
    onClick.Invoke();
    return true;
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

}  // namespace engine::ui
