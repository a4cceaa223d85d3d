#pragma once
// PlanarPose: where a flat target is relative to the camera, from its four corners in a frame.
//
// Frames (the engine's, left-handed, Y up):
// - Camera: origin at the optical centre, +Z along the viewing direction, +X towards the right edge of
//   the image, +Y towards the TOP edge of the image (pixel y grows downwards, camera Y upwards).
// - Target: origin at the image's centre, +X towards its right edge, +Y towards its top edge, +Z into
//   the target, away from its printed face. A target seen face-on and upright therefore has the identity
//   rotation, and its position is (0, 0, distance) when centred.
// Units: the target's physical width sets them (scene units in, scene units out).
// Thread safety: pure function, any thread.

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "sdk/ar/Geometry.h"

namespace sdk::ar {

struct CameraIntrinsics {
    float fx = 0, fy = 0;  // px focal lengths
    float cx = 0, cy = 0;  // px principal point (x from the left, y from the top)
};

struct PlanarPose {
    engine::Vector3 position;     // target centre in camera space
    engine::Quaternion rotation;  // target axes in camera space
    float reprojectionError = 0;  // px, RMS over the corners
};

// Fails for non-positive sizes or focal lengths, or corners no plane can explain.
Result<PlanarPose> EstimatePlanarPose(const Quad& corners, const CameraIntrinsics& camera, float targetWidth,
                                      float targetHeight);

}  // namespace sdk::ar
