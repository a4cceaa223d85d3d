#include "engine/ui/Button.h"

namespace engine::ui {

bool Button::Press() {
    if (!interactable_ || !isActiveAndEnabled()) return false;
    onClick.Invoke();
    return true;
}

}  // namespace engine::ui
