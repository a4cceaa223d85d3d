#pragma once
// Collider and BoxCollider: the shapes taps and physics queries hit.
// A live, enabled collider is in its player's list (Player::Components<Collider>()).
// Ownership: a component of its game object. Thread safety: main thread only.

#include "engine/core/Component.h"
#include "engine/core/ComponentList.h"
#include "engine/math/Vector3.h"

namespace engine {

class Collider : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isTrigger = false;

    static const FieldTable& Fields();  // see FieldTable.h

protected:
    Collider() = default;
    void OnLiveChanged(bool live) override;

private:
    bool enabled_ = true;
    ListEntry listed_;
};

class BoxCollider : public Collider {
public:
    static const FieldTable& Fields();

    Vector3 center;                 // local
    Vector3 size = Vector3::one();  // local
};

}  // namespace engine
