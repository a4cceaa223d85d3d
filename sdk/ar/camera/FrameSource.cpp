/*
 * Derives pinhole intrinsics from a frame size and an angle.
 */
#include "sdk/ar/camera/FrameSource.h"

#include <cmath>

namespace sdk::ar {

CameraIntrinsics IntrinsicsForFieldOfView(int width, int height, float horizontalFovDegrees) {
    if (width <= 0 || height <= 0 || !(horizontalFovDegrees > 0) || !(horizontalFovDegrees < 180)) return {};
    const double halfAngle = double(horizontalFovDegrees) * M_PI / 360.0;
    // For 640 px at 60 degrees: 320 / tan(30), about 554 px.
    const float f = float(width / 2.0 / std::tan(halfAngle));
    return {f, f, float(width) / 2, float(height) / 2};
}

}  // namespace sdk::ar
