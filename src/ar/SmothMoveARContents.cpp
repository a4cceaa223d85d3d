#include "ar/SmothMoveARContents.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"

namespace vellora {

void SmothMoveARContents::OnEnable() {
    // A node shown again starts from where tracking put it, not from where it was last seen.
    preViousPosition = transform()->position();
    preViousRotation = transform()->rotation();
}

void SmothMoveARContents::LateUpdate() {
    engine::Transform* node = transform();
    const float dt = engine::Time::deltaTime();
    if (isPositionLerp) {
        const float t = engine::Mathf::Clamp01(PositionSmoothing * smoothingRate * dt);
        node->SetPosition(preViousPosition + (node->position() - preViousPosition) * t);
    }
    if (isRotationSlerp) {
        const float t = engine::Mathf::Clamp01(RotationSmoothing * smoothingRate * dt);
        node->SetRotation(engine::Quaternion::Slerp(preViousRotation, node->rotation(), t));
    }
    preViousPosition = node->position();
    preViousRotation = node->rotation();
}

}  // namespace vellora
