#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>

#include "sdk/ar/detail/OrbFeatures.h"

namespace sdk::ar::detail {

cv::Mat KeptImage(const Target& target) {
    if (target.keptImage.empty()) return {};
    return cv::imdecode(target.keptImage, cv::IMREAD_GRAYSCALE);
}

bool AlignToTarget(const Target& target, const cv::Mat& kept, const std::vector<engine::Vector2>& points,
                   const cv::Mat& frame, const AlignParams& p, Homography& h, int* agreeing) {
    if (kept.empty() || kept.type() != CV_8UC1 || points.size() < 4 || p.window < 3) return false;
    const float width = float(target.info.imageWidth), height = float(target.info.imageHeight);
    const Quad quad = ProjectRect(h, width, height);
    float x0 = float(frame.cols), y0 = float(frame.rows), x1 = 0, y1 = 0;
    for (const auto& c : quad) {
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
        x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
    }
    // Frame px per target px, along the target's edges. The kept image enlarged much more than maxZoom is
    // blurred beside the frame and the flow loses accuracy, so then a coarser scale of the frame is used
    // (which also bounds the work by the kept image's size).
    const auto edge = [](engine::Vector2 a, engine::Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); };
    const float frameScale = std::max(edge(quad[0], quad[1]), edge(quad[3], quad[2])) / width;
    double a = 1;  // working px per frame px
    while (a > 0.125 && frameScale * a > p.maxZoom * target.imageScale) a *= 0.5;

    // Only the part of the frame the target covers, plus room for the flow windows, is warped and searched.
    const double reach = p.window / a;
    const cv::Rect roi = cv::Rect(cv::Point(int(std::floor(x0 - reach)), int(std::floor(y0 - reach))),
                                  cv::Point(int(std::ceil(x1 + reach)), int(std::ceil(y1 + reach)))) &
                         cv::Rect(0, 0, frame.cols, frame.rows);
    if (roi.width * a < p.window || roi.height * a < p.window) return false;
    cv::Mat work;
    if (a < 1) {
        cv::resize(frame(roi), work, cv::Size(), a, a, cv::INTER_AREA);
    } else {
        work = frame(roi);
    }

    // Resizing by s keeps pixel centres in place: q = s p + s/2 - 1/2. Frame px -> working px, and kept
    // image px -> target px, are of that form.
    const double shiftWork = 0.5 * a - 0.5;
    const cv::Matx33d toWork(a, 0, a * -roi.x + shiftWork, 0, a, a * -roi.y + shiftWork, 0, 0, 1);
    const double s = target.imageScale, shiftKept = 0.5 / s - 0.5;
    const cv::Matx33d fromKept(1 / s, 0, shiftKept, 0, 1 / s, shiftKept, 0, 0, 1);
    const cv::Matx33d targetToWork = toWork * cv::Matx33d(h.data());
    cv::Mat warped;
    cv::warpPerspective(kept, warped, cv::Mat(targetToWork * fromKept), work.size(), cv::INTER_LINEAR,
                        cv::BORDER_REPLICATE);

    // Flow windows must stay on the target, or the warped image's border pulls the points.
    const float margin = float(p.window) / 2 + 1;
    const float targetMargin = margin / std::max(1e-3f, frameScale * float(a));
    std::vector<cv::Point2f> from, at;
    for (const auto& t : points) {
        if (static_cast<int>(from.size()) >= p.maxPoints) break;
        if (t.x < targetMargin || t.y < targetMargin || t.x > width - targetMargin ||
            t.y > height - targetMargin)
            continue;
        const cv::Vec3d w = targetToWork * cv::Vec3d(t.x, t.y, 1);
        const float wx = float(w[0] / w[2]), wy = float(w[1] / w[2]);
        if (!(wx >= margin && wy >= margin && wx <= float(work.cols) - margin &&
              wy <= float(work.rows) - margin))
            continue;
        from.emplace_back(t.x, t.y);
        at.emplace_back(wx, wy);
    }
    if (static_cast<int>(from.size()) < p.minPoints) return false;

    // The camera sees the target brighter or darker than its image: match the two, sampled evenly over the
    // part of the target in view.
    double sums[2] = {0, 0}, squares[2] = {0, 0};
    int samples = 0;
    constexpr int kGrid = 24;
    for (int gy = 0; gy < kGrid; ++gy) {
        for (int gx = 0; gx < kGrid; ++gx) {
            const cv::Vec3d w =
                targetToWork * cv::Vec3d(width * (gx + 0.5) / kGrid, height * (gy + 0.5) / kGrid, 1);
            const int x = int(w[0] / w[2]), y = int(w[1] / w[2]);
            if (x < 0 || y < 0 || x >= work.cols || y >= work.rows) continue;
            const double u = warped.at<std::uint8_t>(y, x), v = work.at<std::uint8_t>(y, x);
            sums[0] += u, sums[1] += v, squares[0] += u * u, squares[1] += v * v;
            ++samples;
        }
    }
    if (samples < 16) return false;
    const double warpedMean = sums[0] / samples, workMean = sums[1] / samples;
    const double warpedDev = std::sqrt(std::max(0.0, squares[0] / samples - warpedMean * warpedMean));
    const double workDev = std::sqrt(std::max(0.0, squares[1] / samples - workMean * workMean));
    if (warpedDev > 1 && workDev > 1) {
        const double gain = std::clamp(workDev / warpedDev, 1.0 / 3, 3.0);
        warped.convertTo(warped, CV_8U, gain, workMean - gain * warpedMean);
    }
    std::vector<cv::Point2f> moved;
    std::vector<unsigned char> status;
    std::vector<float> error;
    cv::calcOpticalFlowPyrLK(
        warped, work, at, moved, status, error, cv::Size(p.window, p.window), p.levels,
        cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, p.iterations, p.epsilon));
    std::vector<cv::Point2f> src, dst;
    for (std::size_t i = 0; i < moved.size(); ++i) {
        if (status[i]) {
            src.push_back(from[i]);
            dst.emplace_back(float((moved[i].x + 0.5) / a - 0.5 + roi.x),
                             float((moved[i].y + 0.5) / a - 0.5 + roi.y));
        }
    }
    if (static_cast<int>(src.size()) < p.minPoints) return false;
    std::vector<unsigned char> mask;
    // The threshold is in working px: the flow is as exact there whatever the scale.
    const cv::Mat aligned = cv::findHomography(src, dst, cv::RANSAC, p.threshold / a, mask, 2000, 0.995);
    if (aligned.empty()) return false;
    const int count = static_cast<int>(std::count(mask.begin(), mask.end(), 1));
    if (count < p.minPoints || count < 0.5 * double(src.size())) return false;
    for (int i = 0; i < 9; ++i) h[std::size_t(i)] = aligned.at<double>(i / 3, i % 3);
    if (agreeing) *agreeing = count;
    return true;
}

}  // namespace sdk::ar::detail
