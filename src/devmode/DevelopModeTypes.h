#pragma once
// The small types of the developer transform editor. They belong to DevelopModeController
// (DevelopModeController::TransformData and ::TransformMode in the editor's own terms) and live here as
// free types so that the records and the editor can share them before the editor exists.

#include <cstdint>
#include <string>

#include "engine/math/Vector3.h"

namespace vellora {

// An image target's pose as the editor's sliders see it; no stored document uses it.
struct TransformData {
    std::string ID;
    engine::Vector3 Position;
    engine::Vector3 Rotation;  // Euler angles in degrees
    float Scale = 0.0f;        // uniform
    std::string AssetBundleName;
};

// Which of the three vectors the editor's sliders change; also the option index of its mode list.
enum class TransformMode : std::int32_t { POSITION = 0, ROTATION = 1, SCALE = 2 };

}  // namespace vellora
