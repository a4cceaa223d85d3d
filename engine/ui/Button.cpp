/*
 * Turns a pointer click into an onClick event through Press, which refuses when the button is not
 * interactable or not active and enabled.
 */
#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"

namespace engine::ui {

bool Button::Press() {
    if (!IsInteractable() || !isActiveAndEnabled()) return false;
    onClick.Invoke();
    return true;
}

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

const FieldTable& Button::Fields() {
    static const FieldTable table = FieldTable::Of<Button>("Button", &Selectable::Fields(), {});
    return table;
}

}  // namespace engine::ui
