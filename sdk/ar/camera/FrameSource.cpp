#include "sdk/ar/camera/FrameSource.h"

#include <algorithm>
#include <cmath>

namespace sdk::ar {

std::int64_t FrameSource::FrameNumberAt(double seconds) const {
    const double fps = info().fps;
    if (!(fps > 0) || !std::isfinite(seconds)) return -1;
    // Slack (a thousandth of a frame) so that k / fps lands on frame k despite rounding, the AR session's
    // clock to whole microseconds included.
    return static_cast<std::int64_t>(std::floor(std::max(0.0, seconds) * fps + 1e-3));
}

double FrameSource::FrameTime(std::int64_t number) const {
    const double fps = info().fps;
    return fps > 0 ? static_cast<double>(number) / fps : 0;
}

CameraIntrinsics IntrinsicsForFieldOfView(int width, int height, float horizontalFovDegrees) {
    if (width <= 0 || height <= 0 || !(horizontalFovDegrees > 0) || !(horizontalFovDegrees < 180)) return {};
    const double halfAngle = double(horizontalFovDegrees) * M_PI / 360.0;
    // For 640 px at 60 degrees: 320 / tan(30), about 554 px.
    const float f = float(width / 2.0 / std::tan(halfAngle));
    return {f, f, float(width) / 2, float(height) / 2};
}

}  // namespace sdk::ar
