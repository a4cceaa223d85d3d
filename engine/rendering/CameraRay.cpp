/*
 * Turns a screen pixel into a world ray, with parallel rays for an orthographic camera and rays
 * fanning out from the camera's position otherwise.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/rendering/Camera.h"
#include "engine/services/Screen.h"

namespace engine {

Ray Camera::ScreenPointToRay(Vector2 screenPoint) const {
    // At least 1, so a screen without a size can't cause a division by zero.
    const float w = static_cast<float>(std::max(1, Screen::width()));
    const float h = static_cast<float>(std::max(1, Screen::height()));
    // Maps pixels to -1..1: x = 600 on a width of 800 gives 0.5.
    const float nx = 2.0f * screenPoint.x / w - 1.0f, ny = 2.0f * screenPoint.y / h - 1.0f;
    const Transform* t = transform();
    if (orthographic) {
        const Vector3 local(nx * orthographicSize * w / h, ny * orthographicSize, nearClipPlane);
        return {t->TransformPoint(local), t->forward()};
    }
    // The field of view is vertical; w / h widens x only.
    const float tanHalf = std::tan(fieldOfView * 0.5f * 0.017453292f);
    const Vector3 local(nx * tanHalf * w / h, ny * tanHalf, 1.0f);
    return {t->position(), (t->rotation() * local).normalized()};
}

}  // namespace engine
