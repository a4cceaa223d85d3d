#pragma once
// SampleMovement: a demonstration mover. It starts 10 units in front of the main camera, drifts along a
// random direction of its own axes while visible, and jumps back in front of the camera when it leaves
// the view (a new speed and direction when it comes back into view).
//
// Threads: main thread only. Ownership: owned by its game object; the camera is borrowed.

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Vector3.h"
#include "engine/rendering/Camera.h"

namespace vellora {

class SampleMovement : public engine::MonoBehaviour {
public:
    float RandomSpeed = 5.0f;
    engine::Vector3 RandomDirection;
    engine::Ref<engine::Camera> thisCamera;

    void Start() override;
    void Update() override;
    void OnBecameVisible() override;
    void OnBecameInvisible() override;

private:
    void ResetPosition();
};

}  // namespace vellora
