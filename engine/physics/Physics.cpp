/*
 * Finds the nearest box a ray meets and delivers taps to the object that owns it. Raycast carries
 * the ray into each box's local space, where HitBox tests it against an axis-aligned box, then
 * measures the hit back in world space. SendMouseDown builds its ray from the main camera and
 * passes the hit on to behaviours.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/rendering/Camera.h"
#include "engine/services/Debug.h"

namespace engine {

namespace {

// Slab test in the box's local space; the entry parameter along the local ray, if it meets the box.
std::optional<float> HitBox(const Vector3& origin, const Vector3& direction, const Vector3& min,
                            const Vector3& max) {
    // Starting at 0 ignores what lies behind the origin, and a ray that starts inside the box
    // enters at 0.
    float enter = 0, exit = 1e30f;
    for (int axis = 0; axis < 3; ++axis) {
        const float o = origin[axis], d = direction[axis];
        if (std::fabs(d) < 1e-12f) {
            if (o < min[axis] || o > max[axis]) return std::nullopt;
            continue;
        }
        // From z = -5 along +1, a box from -0.5 to 0.5 gives 4.5 and 5.5; a negative direction
        // swaps them.
        float t0 = (min[axis] - o) / d, t1 = (max[axis] - o) / d;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
        if (enter > exit) return std::nullopt;
    }
    return enter;
}

}  // namespace

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance) {
    std::optional<RaycastHit> best;
    for (Collider* collider : Player::Current().Components<Collider>().Snapshot<Collider>()) {
        auto* box = dynamic_cast<BoxCollider*>(collider);
        if (!box) continue;
        const Transform* t = box->transform();
        const Matrix4x4 toLocal = t->worldToLocalMatrix();
        const Vector3 origin = toLocal.MultiplyPoint3x4(ray.origin);
        const Vector3 direction = toLocal.MultiplyVector(ray.direction);
        const Vector3 half = box->size * 0.5f;
        const auto param = HitBox(origin, direction, box->center - half, box->center + half);
        if (!param) continue;
        const Vector3 point = t->TransformPoint(origin + direction * *param);
        // Measured in world space, because scale can leave the local direction longer or shorter
        // than 1.
        const float distance = (point - ray.origin).magnitude();
        // On equal distances the collider found first stays.
        if (distance > maxDistance || (best && best->distance <= distance)) continue;
        best = RaycastHit{box, point, distance};
    }
    return best;
}

BoxCollider* Physics::SendMouseDown(Vector2 screenPoint) {
    Camera* camera = Camera::main();
    if (!camera) return nullptr;
    const auto hit = Raycast(camera->ScreenPointToRay(screenPoint), camera->farClipPlane);
    if (!hit) return nullptr;
    GameObject* object = hit->collider->gameObject();
    for (MonoBehaviour* behaviour : object->GetComponents<MonoBehaviour>()) {
        if (!behaviour->isActiveAndEnabled()) continue;
        // One behaviour's exception is logged and the rest still get the tap.
        try {
            behaviour->OnMouseDown();
        } catch (const std::exception& e) {
            Debug::LogError("OnMouseDown of " + object->name() + ": " + e.what());
        }
    }
    return hit->collider;
}

}  // namespace engine
