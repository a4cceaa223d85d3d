#pragma once
// Recognizer: finds targets of a TargetDatabase in one frame. Retrieval by votes of the frame's
// descriptors through the database's index, then geometric verification of the few best candidates:
// ratio-tested matches against that target alone, a robust homography, inlier thresholds and a
// plausibility test of the warped outline.
//
// Ownership: owned by its user (the Tracker holds one); borrows the database, which must outlive it.
// Thread safety: one thread at a time per Recognizer; several Recognizers may share a database across
// threads. Within a call, voting and verification run on OpenCV's worker threads when it has more than
// one (cv::setNumThreads).

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/ar/Geometry.h"
#include "sdk/ar/GrayImage.h"
#include "sdk/ar/TargetDatabase.h"

namespace sdk::ar {

struct Detection {
    int targetId = 0;
    std::string name;
    Quad corners;             // frame px, target's TL, TR, BR, BL
    Homography homography{};  // target px -> frame px
    int inliers = 0;
    int matches = 0;                                  // ratio-tested matches the homography was fitted to
    std::vector<engine::Vector2> inlierTargetPoints;  // target px of the inlier features
    float agreement = 0;  // share of the target's cells in view matching the frame (photometric check)
    float coverage = 0;   // the inliers' convex hull over the target's area
};

struct RecognitionStats {
    int frameFeatures = 0;
    int candidates = 0;                   // targets that reached verification
    std::vector<std::string> rejections;  // why each rejected candidate failed, "name: reason"
    // Per search (the frame, then the enlarged frame if it ran), every target with a vote: id and votes,
    // most votes first. For finding out why a target was not among the candidates.
    std::vector<std::vector<std::pair<int, int>>> votes;
};

class Recognizer {
public:
    explicit Recognizer(const TargetDatabase& database);
    ~Recognizer();
    Recognizer(const Recognizer&) = delete;
    Recognizer& operator=(const Recognizer&) = delete;

    // Verified detections, most inliers first. Targets in skipIds are neither voted for nor verified.
    // An invalid frame gives none.
    std::vector<Detection> Recognize(const GrayImage& frame, const std::vector<int>& skipIds = {},
                                     RecognitionStats* stats = nullptr);
    // The same, looking only outside the given quads (frame px; targets already followed, say), so that the
    // frame's features all go to the rest of the view.
    std::vector<Detection> Recognize(const GrayImage& frame, const std::vector<int>& skipIds,
                                     const std::vector<Quad>& ignore, RecognitionStats* stats = nullptr);

    // One target only, looked for near `around` (frame px; its outline as tracked, say): no retrieval, the
    // features of that part of the frame verified against it as a find would be.
    std::optional<Detection> Find(const GrayImage& frame, int targetId, const Quad& around);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sdk::ar
