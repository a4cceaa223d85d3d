#pragma once
// ORB extraction for sdk/ar (OpenCV inside; include from sdk/ar .cpp files only).

#include <opencv2/core.hpp>

#include "sdk/ar/GrayImage.h"
#include "sdk/ar/detail/TargetStore.h"

namespace sdk::ar::detail {

inline cv::Mat AsMat(const GrayImage& image) {  // borrows the bytes
    return cv::Mat(image.height, image.width, CV_8UC1, const_cast<std::uint8_t*>(image.bytes.data()));
}

// Up to maxFeatures keypoints, spread over grid x grid cells (strongest first in each cell, cells in turn).
Features ExtractOrb(const cv::Mat& gray, int maxFeatures, int levels, float scaleFactor, int grid);

// Sharpens h (target px -> frame px) by optical flow from the target warped through h to the frame, at
// the given target points; refits on the points that agree within refineThreshold. False (h unchanged)
// when too few agree.
bool RefineHomography(const Target& target, const std::vector<engine::Vector2>& points, const cv::Mat& frame,
                      const TrackingOptions& options, Homography& h, int* agreeing = nullptr);

}  // namespace sdk::ar::detail
