#pragma once
// TargetObjectDisable: hides another object whenever this component is disabled, which includes its own
// object being hidden. Showing its object again does not bring the target back.
//
// A tracked-object helper kept beside the other generic helpers (util/), since exhibit set-ups add it.
// Threads: main thread only. Ownership: owned by its game object; `target` is borrowed and may go null.

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace vellora {

class TargetObjectDisable : public engine::MonoBehaviour {
public:
    engine::Ref<engine::Transform> target;

    void SetTarget(engine::Transform* newTarget) { target = newTarget; }

    void OnDisable() override;

protected:
    void OnCloned(const engine::CloneMap& map) override { map.RemapInPlace(target); }
};

}  // namespace vellora
