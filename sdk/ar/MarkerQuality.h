#pragma once
// MarkerQuality: how well an image will work as a marker, from what the tracker itself uses: its ORB
// features as a target gets them, how they spread over the image, how many are distinct enough to pass the
// ratio test against the image's own other features, how much of it has texture for the photometric
// check, and its size. A 0-100 score with advice for whoever picks the picture.
//
// Thread safety: a pure function of its arguments.

#include <string>
#include <vector>

#include "sdk/ar/GrayImage.h"
#include "sdk/ar/TrackingOptions.h"

namespace sdk::ar {

struct MarkerQuality {
    int score = 0;       // 0 (will not be found) to 100
    int features = 0;    // as a target would keep them
    float spread = 0;    // share of the image's grid cells (8 x 8) holding a feature
    float distinct = 0;  // share of features whose nearest look-alike in the image fails the ratio test
    float textured = 0;  // share of the image's cells with texture (what the photometric check can judge)
    int width = 0, height = 0;
    std::vector<std::string> advice;  // empty when nothing stands out
};

MarkerQuality AssessMarker(const GrayImage& image, const TrackingOptions& options = {});

}  // namespace sdk::ar
