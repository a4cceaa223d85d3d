#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"

namespace engine::ui {

bool Button::Press() {
    if (!interactable_ || !isActiveAndEnabled()) return false;
    onClick.Invoke();
    return true;
}

const FieldTable& Button::Fields() {
    static const FieldTable table = FieldTable::Of<Button>(
        "Button", &Behaviour::Fields(),
        {Field::Property("interactable", &Button::interactable, &Button::SetInteractable)});
    return table;
}

}  // namespace engine::ui
