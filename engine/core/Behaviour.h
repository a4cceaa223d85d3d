#pragma once
// Behaviour: a component that can be enabled and disabled.
//
// Ownership and threading as Component. Disabling a behaviour runs OnDisable (for MonoBehaviours) but
// leaves its frame routines running; only deactivating the game object stops those.

#include "engine/core/Component.h"

namespace engine {

class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, and its game object active in a live scene.
    bool isActiveAndEnabled() const;

    static const FieldTable& Fields();  // see FieldTable.h

protected:
    Behaviour() = default;
    Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_) {}

    // The lifecycle's reaction to a change of the flag; MonoBehaviour runs its hooks here.
    virtual void OnEnabledChanged() {}

private:
    bool enabled_ = true;
};

}  // namespace engine
