#pragma once
// SmothMoveARContents: eases a target node towards the pose tracking gives it, so that tracking jitter
// does not shake the content. Works in world space, once per frame in LateUpdate, i.e. after the AR
// session has moved the node in its Update.
//
// Threads: main thread only. Ownership: owned by the target node's game object.

#include "engine/core/MonoBehaviour.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace vellora {

class SmothMoveARContents : public engine::MonoBehaviour {
public:
    bool isPositionLerp = false;
    bool isRotationSlerp = true;
    float smoothingRate = 5.0f;
    float PositionSmoothing = 1.0f;
    float RotationSmoothing = 1.0f;

    void OnEnable() override;
    void LateUpdate() override;

private:
    engine::Vector3 preViousPosition;     // world position left after the last frame
    engine::Quaternion preViousRotation;  // world rotation left after the last frame
};

}  // namespace vellora
