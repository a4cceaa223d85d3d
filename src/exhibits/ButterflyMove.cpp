/*
 * Scales the object before the path starts, so the flight begins at its small size.
 */
#include "exhibits/ButterflyMove.h"

#include "engine/core/Transform.h"

namespace vellora {

void ButterflyMove::OnEnable() {
    transform()->SetLocalScale({0.03f, 0.03f, 0.03f});
    if (path) path->DoMovePath(transform());
}

}  // namespace vellora
