/*
 * Draws repeatable pictures from a seed and renders them as a camera would see them. A pose and
 * the camera intrinsics give a homography, and Render warps the target through it onto a
 * background, with optional blur and noise. The resulting view carries the homography and the
 * projected corners as ground truth, which MaxCornerError can compare with another quad.
 */
#include "SyntheticView.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace sdk::ar::testing {
namespace {

using Rng = std::mt19937;

int Uniform(Rng& rng, int lo, int hi) {
    // The standard fixes the engine's sequence but not how the distribution maps it, so a seed
    // repeats its picture within one standard library, not across different ones.
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// x1 and y1 are exclusive. Clipping lets callers pass rectangles that hang over the edge.
void FillRect(GrayImage& im, int x0, int y0, int x1, int y1, std::uint8_t v) {
    for (int y = std::max(0, y0); y < std::min(im.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(im.width, x1); ++x) im.at(x, y) = v;
}

// The radius is inclusive: 0 paints one pixel and 1 paints a cross of five.
void FillDisc(GrayImage& im, int cx, int cy, int r, std::uint8_t v) {
    for (int y = std::max(0, cy - r); y < std::min(im.height, cy + r + 1); ++y)
        for (int x = std::max(0, cx - r); x < std::min(im.width, cx + r + 1); ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) im.at(x, y) = v;
}

void Stroke(GrayImage& im, float x0, float y0, float x1, float y1, int thickness, std::uint8_t v) {
    // The added one keeps steps above zero when both ends coincide, and keeps the discs less than
    // a pixel apart. A length of 5 gives 6 steps and 7 discs.
    const int steps = int(std::hypot(x1 - x0, y1 - y0)) + 1;
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        FillDisc(im, int(x0 + (x1 - x0) * t), int(y0 + (y1 - y0) * t), thickness / 2, v);
    }
}

// Every draw advances the same generator, so adding, removing or reordering one changes the shapes
// that follow.
GrayImage Shapes(Rng& rng, int width, int height, int count) {
    GrayImage im(width, height);
    const int a = Uniform(rng, 40, 215), b = Uniform(rng, 40, 215);
    // A diagonal ramp from a towards b. It stays between the two, so the narrowing cannot
    // overflow.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) im.at(x, y) = std::uint8_t(a + (b - a) * (x + y) / (width + height));
    // Shape sizes follow the shorter side: 300 gives rectangle sides of 6 to 60 and radii of 3 to
    // 30. It must be at least 30, or the ranges below would be reversed.
    const int scale = std::min(width, height);
    for (int i = 0; i < count; ++i) {
        const auto v = std::uint8_t(Uniform(rng, 0, 255));
        switch (Uniform(rng, 0, 2)) {
            case 0: {
                const int x = Uniform(rng, -10, width), y = Uniform(rng, -10, height);
                FillRect(im, x, y, x + Uniform(rng, 6, scale / 5), y + Uniform(rng, 6, scale / 5), v);
                break;
            }
            case 1:
                FillDisc(im, Uniform(rng, 0, width), Uniform(rng, 0, height), Uniform(rng, 3, scale / 10), v);
                break;
            default: {
                // Short text-like runs of strokes.
                float x = float(Uniform(rng, 0, width)), y = float(Uniform(rng, 0, height));
                // The length of the run is drawn once, and each stroke starts where the last one
                // ended.
                for (int s = Uniform(rng, 2, 5); s > 0; --s) {
                    const float nx = x + float(Uniform(rng, -15, 15)), ny = y + float(Uniform(rng, -15, 15));
                    Stroke(im, x, y, nx, ny, Uniform(rng, 2, 4), v);
                    x = nx;
                    y = ny;
                }
            }
        }
    }
    return im;
}

}  // namespace

GrayImage MakeTargetImage(std::uint32_t seed, int width, int height) {
    // Uses other constants than MakeBackground, so equal seeds start different sequences: seed 1
    // becomes 7936 here and 204720 there.
    Rng rng(seed * 7919u + 17u);
    return Shapes(rng, width, height, 260);
}

GrayImage MakeBackground(std::uint32_t seed, int width, int height) {
    Rng rng(seed * 104729u + 99991u);
    return Shapes(rng, width, height, 180);
}

Homography ViewHomography(const ViewPose& pose, const CameraIntrinsics& c, int tw, int th) {
    // Plane point of target pixel (u, v): ((u - tw/2) s, (v - th/2) s, 0), s = 1 / tw; camera y down.
    const double yaw = pose.yawDegrees * M_PI / 180, pitch = pose.pitchDegrees * M_PI / 180;
    const double cyw = std::cos(yaw), syw = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    // R = Rx(pitch) * Ry(yaw); only its first two columns matter for a plane.
    const double r[3][3] = {{cyw, 0, syw}, {sp * syw, cp, -sp * cyw}, {-cp * syw, sp, cp * cyw}};
    const double t[3] = {pose.offsetX, pose.offsetY, pose.distance};
    // The target is one unit wide, so the pose's offsets and distance are measured in target
    // widths.
    const double s = 1.0 / tw;
    // M = [r1 r2 t] * A, A = [[s, 0, -s tw/2], [0, s, -s th/2], [0, 0, 1]]
    double m[3][3];
    for (int i = 0; i < 3; ++i) {
        m[i][0] = r[i][0] * s;
        m[i][1] = r[i][1] * s;
        m[i][2] = -r[i][0] * s * tw / 2 - r[i][1] * s * th / 2 + t[i];
    }
    // Multiplies the camera matrix by M. With no rotation or offset, distance 1, focal length 500
    // and centre (320, 240), the corner (0, 0) of a 400 by 300 target lands at (70, 52.5).
    Homography h{};
    for (int j = 0; j < 3; ++j) {
        h[std::size_t(j)] = c.fx * m[0][j] + c.cx * m[2][j];
        h[std::size_t(3 + j)] = c.fy * m[1][j] + c.cy * m[2][j];
        h[std::size_t(6 + j)] = m[2][j];
    }
    return h;
}

View Render(const GrayImage& target, const GrayImage& background, const Homography& h,
            std::uint32_t noiseSeed, float noiseSigma, bool blur) {
    // Inverse of h by cofactors.
    const double a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7], l = h[8];
    // The determinant is not divided out, because a homography is defined only up to scale.
    const Homography inv{e * l - f * k, c * k - b * l, b * f - c * e, f * g - d * l, a * l - c * g,
                         c * d - a * f, d * k - e * g, b * g - a * k, a * e - b * d};
    View view;
    // Pixels that the target does not cover keep the background, which also sets the frame size.
    view.frame = background;
    view.homography = h;
    view.corners = ProjectRect(h, float(target.width), float(target.height));
    GrayImage& out = view.frame;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Maps each frame pixel back into the target, which leaves no holes where the target
            // is magnified.
            const auto p = Apply(inv, {float(x), float(y)});
            // Written as a negated test so that NaN coordinates are skipped too.
            if (!(p.x >= 0 && p.y >= 0 && p.x <= target.width - 1 && p.y <= target.height - 1)) continue;
            // Capped so that x0 + 1 and y0 + 1 stay inside the target. At width 400, p.x = 399
            // gives x0 = 398 and fx = 1, which is the last column alone.
            const int x0 = std::min(int(p.x), target.width - 2), y0 = std::min(int(p.y), target.height - 2);
            const float fx = p.x - float(x0), fy = p.y - float(y0);
            const float v = (1 - fy) * ((1 - fx) * target.at(x0, y0) + fx * target.at(x0 + 1, y0)) +
                            fy * ((1 - fx) * target.at(x0, y0 + 1) + fx * target.at(x0 + 1, y0 + 1));
            out.at(x, y) = std::uint8_t(std::lround(v));
        }
    }
    if (blur) {
        // Reads from a copy, since blurring in place would mix in neighbours already blurred. The
        // one-pixel border is left as it is.
        const GrayImage src = out;
        for (int y = 1; y + 1 < out.height; ++y)
            for (int x = 1; x + 1 < out.width; ++x) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) sum += src.at(x + dx, y + dy);
                // Adding 4 rounds to the nearest value: a sum of 13 gives 1 and 14 gives 2.
                out.at(x, y) = std::uint8_t((sum + 4) / 9);
            }
    }
    // Noise comes after the blur so that it is not smoothed away.
    if (noiseSigma > 0) {
        std::mt19937 rng(noiseSeed);
        std::normal_distribution<float> noise(0, noiseSigma);
        // Clamped before narrowing, or 258 would wrap round to 2.
        for (auto& v : out.bytes) v = std::uint8_t(std::clamp(std::lround(float(v) + noise(rng)), 0L, 255L));
    }
    return view;
}

// Corners are compared index by index, so both quads must list them in the same order.
float MaxCornerError(const Quad& a, const Quad& b) {
    float worst = 0;
    for (std::size_t i = 0; i < 4; ++i) worst = std::max(worst, std::hypot(a[i].x - b[i].x, a[i].y - b[i].y));
    return worst;
}

}  // namespace sdk::ar::testing
