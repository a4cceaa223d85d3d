/*
 * Holds an on/off flag whose real changes reach subclasses through a hook, and offers it to
 * cloning as a property.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/GameObject.h"
#include "engine/core/detail/Lifecycle.h"

namespace engine {

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Stored before the hook runs, so the hook already reads the new value.
    enabled_ = enabled;
    OnEnabledChanged();
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && IsAlive() && gameObject() && Lifecycle::IsLive(*gameObject());
}

const FieldTable& Behaviour::Fields() {
    static const FieldTable table = FieldTable::Of<Behaviour>(
        "Behaviour", nullptr, {Field::Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled)});
    return table;
}

}  // namespace engine
