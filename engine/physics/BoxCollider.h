#pragma once
// Collider and BoxCollider: the shapes taps and physics queries hit.
// Ownership: a component of its game object. Thread safety: main thread only.

#include "engine/core/Component.h"
#include "engine/math/Vector3.h"

namespace engine {

class Collider : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool isTrigger = false;

    static const FieldTable& Fields();  // see FieldTable.h

protected:
    Collider() = default;

private:
    bool enabled_ = true;
};

class BoxCollider : public Collider {
public:
    static const FieldTable& Fields();

    Vector3 center;                 // local
    Vector3 size = Vector3::one();  // local
};

}  // namespace engine
