/*
 * Paints a repeatable random picture that can be laid edge to edge. A periodic gradient is filled
 * in first, then random shapes are drawn over it with copies that wrap round the edges, and
 * FromDecoded turns the result into grey and optional RGB. All random values come from one
 * generator in sequence, so adding, dropping or moving a draw changes what follows it for the same
 * seed.
 */
#include "sdk/ar/camera/detail/Clutter.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <random>

namespace sdk::ar::detail {

DecodedImage MakeClutter(std::uint32_t seed, int width, int height, bool withRgb) {
    if (width <= 0 || height <= 0) return {};
    std::mt19937 rng(seed * 2654435761u + 12345u);
    const auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const auto colour = [&] { return cv::Scalar(uniform(0, 255), uniform(0, 255), uniform(0, 255)); };

    cv::Mat image(height, width, CV_8UC3);
    // A gentle gradient that is itself periodic (a triangle wave), so the tile has no seam.
    const cv::Vec3b a(cv::Vec3b::value_type(uniform(60, 200)), cv::Vec3b::value_type(uniform(60, 200)),
                      cv::Vec3b::value_type(uniform(60, 200)));
    const cv::Vec3b b(cv::Vec3b::value_type(uniform(60, 200)), cv::Vec3b::value_type(uniform(60, 200)),
                      cv::Vec3b::value_type(uniform(60, 200)));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rises from 0 at the left edge to 1 in the middle and falls again: for width 8,
            // columns 1 and 7 both give 0.25, on either side of column 0.
            const float u = 1.0f - std::abs(2.0f * float(x) / float(width) - 1.0f);
            const float v = 1.0f - std::abs(2.0f * float(y) / float(height) - 1.0f);
            const float t = (u + v) / 2;
            cv::Vec3b& p = image.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<std::uint8_t>(a[c] + (b[c] - a[c]) * t);
        }
    }
    const int scale = std::min(width, height);
    // A 100 x 100 tile works out at 5 and is raised to 8; 640 x 480 gives 180.
    const int count = std::max(8, width * height / 1700);
    for (int i = 0; i < count; ++i) {
        const cv::Scalar c = colour();
        const int kind = uniform(0, 2);
        const cv::Point at(uniform(0, width - 1), uniform(0, height - 1));
        // The inner max keeps the upper bound above the lower one on small tiles, as the
        // distribution needs lo <= hi.
        const int r = uniform(3, std::max(4, scale / 10));
        const cv::Size box(uniform(6, std::max(7, scale / 5)), uniform(6, std::max(7, scale / 5)));
        std::vector<cv::Point> stroke{at};
        for (int s = uniform(2, 5); s > 0; --s) {
            stroke.push_back(stroke.back() + cv::Point(uniform(-15, 15), uniform(-15, 15)));
        }
        const int thickness = uniform(2, 4);
        // Drawn nine times, shifted by the tile's size, so shapes crossing an edge come back on the other.
        for (int dy : {-height, 0, height}) {
            for (int dx : {-width, 0, width}) {
                // On a tile 100 wide, a box 20 wide at x = 95 is also drawn at x = -5, which fills
                // columns 0 to 14.
                const cv::Point shift(dx, dy);
                if (kind == 0) {
                    cv::rectangle(image, cv::Rect(at + shift, box), c, cv::FILLED);
                } else if (kind == 1) {
                    cv::circle(image, at + shift, r, c, cv::FILLED, cv::LINE_AA);
                } else {
                    std::vector<cv::Point> moved;
                    for (const auto& p : stroke) moved.push_back(p + shift);
                    cv::polylines(image, moved, false, c, thickness, cv::LINE_AA);
                }
            }
        }
    }
    return FromDecoded(image.data, width, height, image.step, 3, withRgb);
}

}  // namespace sdk::ar::detail
