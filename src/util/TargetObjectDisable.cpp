/*
 * Deactivates the target's game object from the disable hook, skipping a null target.
 */
#include "util/TargetObjectDisable.h"

#include "engine/core/GameObject.h"

namespace vellora {

void TargetObjectDisable::OnDisable() {
    if (target) target->gameObject()->SetActive(false);
}

}  // namespace vellora
