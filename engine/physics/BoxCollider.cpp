/*
 * Keeps a collider's place in the component list equal to "enabled and live", and builds the field
 * tables of both classes. Either half can change first: SetEnabled and OnLiveChanged each combine
 * the new value with the other's current one.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/GameObject.h"

namespace engine {

void Collider::SetEnabled(bool enabled) {
    // An unchanged value returns before the list is touched.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    listed_.Set(*this, ComponentListKind<Collider>(), enabled_ && IsLiveNow());
}

void Collider::OnLiveChanged(bool live) {
    listed_.Set(*this, ComponentListKind<Collider>(), live && enabled_);
}

const FieldTable& Collider::Fields() {
    static const FieldTable table =
        FieldTable::Of<Collider>("Collider", nullptr,
                                 {
                                     Field::Property("enabled", &Collider::enabled, &Collider::SetEnabled),
                                     Field::Of("isTrigger", &Collider::isTrigger),
                                 });
    return table;
}

const FieldTable& BoxCollider::Fields() {
    // Built on the first call and chained to Collider's table, which that call therefore builds
    // too.
    static const FieldTable table = FieldTable::Of<BoxCollider>("BoxCollider", &Collider::Fields(),
                                                                {
                                                                    Field::Of("center", &BoxCollider::center),
                                                                    Field::Of("size", &BoxCollider::size),
                                                                });
    return table;
}

}  // namespace engine
