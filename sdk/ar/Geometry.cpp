/*
 * Maps target points into the frame through a homography and judges whether the resulting quad is
 * plausible. ProjectRect builds its corners with Apply, whose NaN result for a vanishing
 * denominator is what CheckQuad's first test turns into a rejection.
 */
#include "sdk/ar/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sdk::ar {

engine::Vector2 Apply(const Homography& h, engine::Vector2 p) {
    const double w = h[6] * p.x + h[7] * p.y + h[8];
    if (std::abs(w) < 1e-12) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan};
    }
    return {static_cast<float>((h[0] * p.x + h[1] * p.y + h[2]) / w),
            static_cast<float>((h[3] * p.x + h[4] * p.y + h[5]) / w)};
}

Quad ProjectRect(const Homography& h, float width, float height) {
    return {Apply(h, {0, 0}), Apply(h, {width, 0}), Apply(h, {width, height}), Apply(h, {0, height})};
}

namespace {
double Cross(engine::Vector2 o, engine::Vector2 a, engine::Vector2 b) {
    return double(a.x - o.x) * (b.y - o.y) - double(a.y - o.y) * (b.x - o.x);
}
double Length(engine::Vector2 a, engine::Vector2 b) {
    return std::hypot(double(a.x - b.x), double(a.y - b.y));
}
}  // namespace

std::string CheckQuad(const Quad& q, float targetAspect, const QuadLimits& limits) {
    for (const auto& p : q) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return "corner at infinity";
    }
    // Target order TL, TR, BR, BL turns clockwise on screen (y down): every cross product positive.
    for (int i = 0; i < 4; ++i) {
        // For corners (0,0), (10,0), (10,10) the product is 10*10 - 0*10 = 100; the mirrored order
        // gives -100. A crossed quad turns both ways and fails at some corner.
        if (Cross(q[i], q[(i + 1) % 4], q[(i + 2) % 4]) <= 0) return "not convex or mirrored";
    }
    // The diagonal from corner 0 to corner 2 splits the quad into two triangles. Adding them is
    // valid because convexity was established above.
    const double area = 0.5 * (Cross(q[0], q[1], q[2]) + Cross(q[0], q[2], q[3]));
    if (area < limits.minArea) return "too small";
    const double top = Length(q[0], q[1]), right = Length(q[1], q[2]);
    const double bottom = Length(q[2], q[3]), left = Length(q[3], q[0]);
    if (std::min({top, right, bottom, left}) < limits.minSide) return "side too short";
    if (std::max(top, bottom) > limits.maxSideRatio * std::min(top, bottom) ||
        std::max(left, right) > limits.maxSideRatio * std::min(left, right)) {
        return "too strong a perspective";
    }
    // A quad 200 wide and 100 high against a square target gives a change of 2, which lies inside
    // the default range of 1/4 to 4.
    const double aspect = (top + bottom) / (left + right);
    const double change = aspect / std::max(1e-6, double(targetAspect));
    if (change > limits.maxAspectChange || change < 1.0 / limits.maxAspectChange)
        return "aspect out of range";
    return {};
}

}  // namespace sdk::ar
