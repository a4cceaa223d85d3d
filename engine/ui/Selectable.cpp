/*
 * Derives the tint of a control's target graphic from its state: disabled wins over pressed, and
 * pressed over normal. Presses and changes of the flag update the state first and then work the
 * tint out afresh, so no step has to restore an earlier colour.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

void Selectable::SetInteractable(bool interactable) {
    interactable_ = interactable;
    ApplyTint();
}

bool Selectable::IsInteractable() const {
    return interactable_ && CanvasGroup::InteractableAt(transform());
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pressed_ = true;
    ApplyTint();
}

// Not gated by IsInteractable(), so a control disabled while held still drops its press on
// release.
void Selectable::OnPointerUp(PointerEventData&) {
    pressed_ = false;
    ApplyTint();
}

void Selectable::ApplyTint() {
    Graphic* g = targetGraphic.get();
    if (!g) return;
    g->tint = !IsInteractable() ? colors.disabledColor : pressed_ ? colors.pressedColor : colors.normalColor;
}

const FieldTable& Selectable::Fields() {
    static const FieldTable table = FieldTable::Of<Selectable>(
        "Selectable", &Behaviour::Fields(),
        {Field::Property("interactable", &Selectable::interactable, &Selectable::SetInteractable),
         Field::Of("targetGraphic", &Selectable::targetGraphic),
         Field::Runtime<Selectable>(
             "colors", [](const Selectable& from, Selectable& to) { to.colors = from.colors; })});
    return table;
}

}  // namespace engine::ui
