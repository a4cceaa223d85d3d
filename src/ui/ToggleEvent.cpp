/*
 * Sets label colours in two ways: ToggleEvent subscribes to its own toggle in Awake and recolours
 * one label on each change, while DropDownEvent repaints a whole list on request, starting from
 * the selected object's parent.
 */
#include "ui/ToggleEvent.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace vellora {

void ToggleEvent::Awake() {
    m_Tog = engine::Ref(gameObject()->GetComponent<engine::ui::Toggle>());
    if (!m_Tog) return;
    engine::Ref<ToggleEvent> self(this);
    m_Tog->onValueChanged += [self](bool on) {
        // The Ref lets a change that arrives after this component is gone pass without effect.
        if (self && self->m_Text) self->m_Text->color = self->m_Col[on ? 0 : 1];
    };
}

void ToggleEvent::OnCloned(const engine::CloneMap& map) {
    map.RemapInPlace(m_Text);
    // The copied reference is the original's toggle; Awake looks up the clone's own.
    m_Tog.Reset();
}

void DropDownEvent::OnUpdateList() {
    engine::ui::EventSystem* events = engine::ui::EventSystem::current();
    engine::GameObject* selected = events ? events->currentSelectedGameObject() : nullptr;
    if (!selected || !selected->transform()->parent()) return;
    engine::Transform* parent = selected->transform()->parent();
    for (engine::ui::Toggle* toggle : parent->gameObject()->GetComponentsInChildren<engine::ui::Toggle>()) {
        auto* label = toggle->GetComponentInChildren<engine::ui::Text>();
        if (!label) continue;
        // Matched by name, so items that share the selected one's name turn white together.
        label->color = toggle->gameObject()->name() == selected->name() ? engine::Color(1, 1, 1, 1)
                                                                        : engine::Color(1, 0.094f, 0.094f, 1);
    }
}

}  // namespace vellora
