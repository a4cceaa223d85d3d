/*
 * Moves the object by a step scaled with the frame time, using a speed and direction that the
 * visibility callbacks set. Start must find a camera first, since the return point is worked out
 * from its current position and forward axis.
 */
#include "exhibits/SampleMovement.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/services/Random.h"

namespace vellora {

void SampleMovement::Start() {
    thisCamera = engine::Camera::main();
    if (!thisCamera) {
        SetEnabled(false);
        return;
    }
    ResetPosition();
}

void SampleMovement::ResetPosition() {
    if (!thisCamera) return;
    engine::Transform* camera = thisCamera->transform();
    transform()->SetPosition(camera->position() + camera->forward() * 10.0f);
}

void SampleMovement::Update() {
    transform()->Translate(RandomDirection * RandomSpeed * engine::Time::deltaTime(), engine::Space::Self);
}

void SampleMovement::OnBecameVisible() {
    RandomSpeed = engine::Random::Range(5.0f, 10.0f);
    const engine::Vector2 v = engine::Random::insideUnitCircle();
    const float length = v.magnitude();
    // Scales the draw to length 1, so (0.3, 0.4) becomes (0.6, 0.8, 0); a near-zero draw gives no
    // movement.
    RandomDirection =
        length > 0.00001f ? engine::Vector3(v.x / length, v.y / length, 0) : engine::Vector3::zero();
}

void SampleMovement::OnBecameInvisible() {
    ResetPosition();
}

}  // namespace vellora
