#pragma once
// Tracker: follows found targets from frame to frame and finds new ones.
//
// Each frame, for every target being tracked (side by side on OpenCV's threads): its homography is
// predicted from its motion so far, the target's kept image is warped there and aligned to the frame by
// pyramidal optical flow at its keypoints, and the homography is fitted again on the points that agree.
// Aligning to the target itself, not to the previous frame, keeps errors from adding up. Where the kept
// image does not line up (glare, blur, a hand in front), the points are followed from the previous frame
// instead, with a forward-backward check, for a few frames at most (errors add up). An outline that
// correlates poorly with the kept image is aligned again from the last frame's outline and densely, and the
// best kept; now and then each target is also found afresh near its outline (one target a frame). A target
// is lost when too few points agree, its outline stops looking like a real view or like the target, or too
// little of it is left in the frame. The Recognizer runs every frame while nothing is tracked and every
// redetectInterval frames otherwise, for targets not already tracked and outside their outlines. Tunables:
// TrackingOptions (the database's).
//
// Ownership: owned by its user (later the AR session); borrows the database, which must outlive it.
// Thread safety: one thread at a time (the frame thread); within Update, work runs on OpenCV's worker
// threads when it has more than one (cv::setNumThreads).

#include <memory>
#include <string>
#include <vector>

#include "sdk/ar/Geometry.h"
#include "sdk/ar/GrayImage.h"
#include "sdk/ar/Recognizer.h"
#include "sdk/ar/TargetDatabase.h"

namespace sdk::ar {

enum class TrackingState {
    Found,     // recognised in this frame
    Tracking,  // followed from the previous frame
    Lost,      // lost in this frame (reported once; corners and homography are the last known)
};
const char* ToString(TrackingState state);

struct TrackedTarget {
    int targetId = 0;
    std::string name;
    TrackingState state = TrackingState::Found;
    Quad corners;
    Homography homography{};
    int points = 0;       // agreeing feature points behind this frame's homography
    float agreement = 0;  // share of the target's cells in view matching the frame, when last checked
};

class Tracker {
public:
    explicit Tracker(const TargetDatabase& database);
    ~Tracker();
    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    // One camera frame (all of the same size; a new size starts over). Every target found, tracked or
    // lost in this frame. An invalid frame loses everything.
    std::vector<TrackedTarget> Update(const GrayImage& frame);
    void Reset();  // forget all tracked targets without reporting them lost
    int trackedCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sdk::ar
