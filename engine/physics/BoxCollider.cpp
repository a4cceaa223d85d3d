/*
 * Builds the name-to-member tables of the two collider types, with the box's table pointing at the
 * base collider's as its parent.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/GameObject.h"

namespace engine {

const FieldTable& Collider::Fields() {
    // Built on the first call and kept for the process; enabled goes through its accessors because
    // the member behind it is private.
    static const FieldTable table =
        FieldTable::Of<Collider>("Collider", nullptr,
                                 {
                                     Field::Property("enabled", &Collider::enabled, &Collider::SetEnabled),
                                     Field::Of("isTrigger", &Collider::isTrigger),
                                 });
    return table;
}

const FieldTable& BoxCollider::Fields() {
    // Asking for the parent's table here builds it first.
    static const FieldTable table = FieldTable::Of<BoxCollider>("BoxCollider", &Collider::Fields(),
                                                                {
                                                                    Field::Of("center", &BoxCollider::center),
                                                                    Field::Of("size", &BoxCollider::size),
                                                                });
    return table;
}

}  // namespace engine
