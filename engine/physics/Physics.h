#pragma once
// Physics queries the UI needs of the 3D world: rays against box colliders, and the tap that goes to the
// world (OnMouseDown on the collider a camera ray hits first).
// Thread safety: main thread only.

#include <optional>

#include "engine/math/Ray.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class BoxCollider;
class Camera;

struct RaycastHit {
    BoxCollider* collider = nullptr;
    Vector3 point;
    float distance = 0;
};

class Physics {
public:
    // The nearest enabled, active box collider the ray meets within maxDistance (triggers included).
    static std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = 1e30f);
    // A tap on the world at a screen point: OnMouseDown on every enabled behaviour of the object whose
    // collider the main camera's ray hits first. Returns that object's collider, or null.
    static BoxCollider* SendMouseDown(Vector2 screenPoint);
};

}  // namespace engine
