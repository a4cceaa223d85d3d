#pragma once
// Plane geometry shared by the recognizer, the tracker and the pose: quads in frame pixels, homographies
// from target pixels to frame pixels, and the sanity test a detected quad must pass.
//
// Pixels: x right, y down, pixel centres at integer coordinates (OpenCV's); a target of W x H pixels spans
// the rectangle (0, 0)-(W, H) in its own coordinates.
// Thread safety: plain values and pure functions, usable from any thread.

#include <array>
#include <string>

#include "engine/core/Result.h"
#include "engine/math/Vector2.h"

namespace sdk::ar {

// Target corners in frame pixels, in the order of the target image's own corners:
// top-left, top-right, bottom-right, bottom-left.
using Quad = std::array<engine::Vector2, 4>;
// Row-major 3x3, mapping target image pixels (x, y, 1) to frame pixels (up to scale).
using Homography = std::array<double, 9>;

engine::Vector2 Apply(const Homography& h, engine::Vector2 p);  // (NaN, NaN) for points at infinity
// The target rectangle [0, width] x [0, height] through h.
Quad ProjectRect(const Homography& h, float width, float height);

struct QuadLimits {
    float minArea = 400.0f;        // px^2
    float minSide = 10.0f;         // px, every side
    float maxSideRatio = 5.0f;     // longest opposite side over shortest, each pair
    float maxAspectChange = 4.0f;  // quad's mean width/height over the target's, either way
};
// Empty when the quad could be a real view of a rectangle: convex, in the target's winding (not mirrored,
// which also rules out self-intersection), big enough and not too thin. Otherwise the reason.
std::string CheckQuad(const Quad& quad, float targetAspect, const QuadLimits& limits);

// The engine's value-or-error, under the name the AR code has always used.
using engine::Result;

}  // namespace sdk::ar
