/*
 * Answers a component's questions through its game object, falling back to null, false or its own
 * state while gameObject_ is null.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/Lifecycle.h"

namespace engine {

Component::~Component() = default;

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

const std::string& Component::name() const {
    return gameObject_ ? gameObject_->name() : Object::name();
}

// An attached component must go through its game object, which owns it; only an unattached one
// marks itself destroyed.
void Component::DestroyNow() {
    if (gameObject_) {
        gameObject_->RemoveComponentNow(this);
    } else {
        MarkDestroyed();
    }
}

bool Component::IsLiveNow() const {
    return IsAlive() && gameObject_ && Lifecycle::IsLive(*gameObject_);
}

bool Component::CompareTag(const std::string& tag) const {
    return gameObject_ && gameObject_->CompareTag(tag);
}

}  // namespace engine
