#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "sdk/ar/detail/OrbFeatures.h"

namespace sdk::ar::detail {

bool RefineHomography(const Target& target, const std::vector<engine::Vector2>& points, const cv::Mat& frame,
                      const TrackingOptions& o, Homography& h, int* agreeing) {
    if (!target.image.valid() || points.size() < 4) return false;
    const cv::Matx33d current(h.data());
    // Target image px -> frame px.
    const cv::Matx33d fromImage =
        current * cv::Matx33d(1 / target.imageScale, 0, 0, 0, 1 / target.imageScale, 0, 0, 0, 1);
    cv::Mat warped;
    cv::warpPerspective(AsMat(target.image), warped, cv::Mat(fromImage), frame.size(), cv::INTER_LINEAR,
                        cv::BORDER_REPLICATE);
    // Flow windows must stay on the target, or the warped image's border pulls the points.
    const float margin = float(o.lkWindow) / 2 + 1;
    std::vector<cv::Point2f> from, at;
    for (const auto& p : points) {
        if (p.x < margin / 2 || p.y < margin / 2 || p.x > float(target.info.imageWidth) - margin / 2 ||
            p.y > float(target.info.imageHeight) - margin / 2) {
            continue;
        }
        const auto q = Apply(h, p);
        if (q.x < margin || q.y < margin || q.x > float(frame.cols) - margin ||
            q.y > float(frame.rows) - margin)
            continue;
        from.emplace_back(p.x, p.y);
        at.emplace_back(q.x, q.y);
    }
    if (static_cast<int>(from.size()) < o.minInliers) return false;
    std::vector<cv::Point2f> moved;
    std::vector<unsigned char> status;
    std::vector<float> error;
    cv::calcOpticalFlowPyrLK(warped, frame, at, moved, status, error, cv::Size(o.lkWindow, o.lkWindow), 2,
                             cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, 0.01));
    std::vector<cv::Point2f> src, dst;
    for (std::size_t i = 0; i < moved.size(); ++i) {
        if (status[i]) {
            src.push_back(from[i]);
            dst.push_back(moved[i]);
        }
    }
    if (static_cast<int>(src.size()) < o.minInliers) return false;
    std::vector<unsigned char> mask;
    const cv::Mat refined = cv::findHomography(src, dst, cv::RANSAC, o.refineThreshold, mask, 2000, 0.995);
    if (refined.empty()) return false;
    const int count = static_cast<int>(std::count(mask.begin(), mask.end(), 1));
    if (count < o.minInliers || count < 0.5 * double(src.size())) return false;
    for (int i = 0; i < 9; ++i) h[std::size_t(i)] = refined.at<double>(i / 3, i % 3);
    if (agreeing) *agreeing = count;
    return true;
}

}  // namespace sdk::ar::detail
