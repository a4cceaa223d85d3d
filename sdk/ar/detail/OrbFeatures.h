#pragma once
// ORB extraction and alignment to a target's kept image, for sdk/ar (OpenCV inside; include from sdk/ar
// .cpp files only).

#include <opencv2/core.hpp>

#include "sdk/ar/GrayImage.h"
#include "sdk/ar/detail/TargetStore.h"

namespace sdk::ar::detail {

inline cv::Mat AsMat(const GrayImage& image) {  // borrows the bytes
    return cv::Mat(image.height, image.width, CV_8UC1, const_cast<std::uint8_t*>(image.bytes.data()));
}

// Pixel coordinates across a resize by scale (new size over old): pixel centres stay in place.
inline engine::Vector2 Unscale(engine::Vector2 p, double scale) {
    return {float((p.x + 0.5) / scale - 0.5), float((p.y + 0.5) / scale - 0.5)};
}

// Up to maxFeatures keypoints, spread over grid x grid cells (strongest first in each cell, cells in turn);
// only where mask (if not empty) is non-zero; none nearer than edge px to the border of its level.
Features ExtractOrb(const cv::Mat& gray, int maxFeatures, int levels, float scaleFactor, int grid,
                    const cv::Mat& mask = cv::Mat(), int edge = 31);

struct AlignParams {
    int window = 21;         // px, side of the optical flow window
    int levels = 2;          // flow pyramid levels above the base
    int maxPoints = 150;     // target points followed, the first usable ones in the order given
    int minPoints = 15;      // fewer agreeing and the alignment fails
    double threshold = 1.0;  // px (of the scale aligned at), reprojection, for the refit
    int iterations = 10;     // optical flow, per level
    double epsilon = 0.03;   // px, optical flow step small enough to stop
    float maxZoom = 2.5f;    // frame px per kept image px beyond which a coarser scale of the frame is used
};

// The target's kept image, decoded; empty if it has none.
cv::Mat KeptImage(const Target& target);

// Aligns h (target px -> frame px) to the frame: the target's kept image (KeptImage), warped through h onto
// the part of the frame it covers and matched to the frame's brightness there, is followed to the frame by
// optical flow at the given target points, and h is refitted on the points that agree. False (h unchanged)
// when fewer than minPoints, or than half of those followed, agree.
bool AlignToTarget(const Target& target, const cv::Mat& kept, const std::vector<engine::Vector2>& points,
                   const cv::Mat& frame, const AlignParams& params, Homography& h, int* agreeing = nullptr);

}  // namespace sdk::ar::detail
