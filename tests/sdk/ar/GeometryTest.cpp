// The plausibility test of detected outlines.

#include <gtest/gtest.h>

#include "sdk/ar/Geometry.h"

namespace sdk::ar {
namespace {

// Checks CheckQuad, whose result is empty for an accepted outline, against hand-written quads, and
// ProjectRect against a homography that can be worked out by hand.
TEST(CheckQuad, AcceptsRealViewsAndRejectsImpossibleOutlines) {
    const QuadLimits limits;
    // Corners run top left, top right, bottom right, bottom left with y downwards; the mirrored
    // case is the same rectangle wound the other way.
    struct Case {
        const char* what;
        Quad quad;
        bool plausible;
    } cases[] = {
        {"upright rectangle", {{{100, 100}, {300, 100}, {300, 250}, {100, 250}}}, true},
        {"perspective trapezoid", {{{100, 100}, {300, 130}, {300, 220}, {100, 250}}}, true},
        {"mirrored", {{{300, 100}, {100, 100}, {100, 250}, {300, 250}}}, false},
        {"self-intersecting", {{{100, 100}, {300, 250}, {300, 100}, {100, 250}}}, false},
        {"concave", {{{100, 100}, {300, 100}, {150, 140}, {100, 250}}}, false},
        {"tiny", {{{100, 100}, {112, 100}, {112, 110}, {100, 110}}}, false},
        {"sliver", {{{100, 100}, {500, 100}, {500, 112}, {100, 112}}}, false},
        {"extreme perspective", {{{100, 100}, {300, 190}, {300, 200}, {100, 300}}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckQuad(c.quad, 4.0f / 3.0f, limits).empty(), c.plausible) << c.what;
    }
}

TEST(Homography, ProjectsTheTargetRectangle) {
    // Scale 2 and a shift of (10, 20): the bottom right corner (100, 50) lands on (2*100+10,
    // 2*50+20) = (210, 120).
    const Homography h{2, 0, 10, 0, 2, 20, 0, 0, 1};
    const Quad q = ProjectRect(h, 100, 50);
    EXPECT_FLOAT_EQ(q[2].x, 210);
    EXPECT_FLOAT_EQ(q[2].y, 120);
}

}  // namespace
}  // namespace sdk::ar
