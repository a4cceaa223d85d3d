#include "sdk/ar/Tracker.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <mutex>

#include "sdk/ar/detail/OrbFeatures.h"
#include "sdk/ar/detail/Photometric.h"

namespace sdk::ar {

const char* ToString(TrackingState state) {
    switch (state) {
        case TrackingState::Found:
            return "Found";
        case TrackingState::Tracking:
            return "Tracking";
        case TrackingState::Lost:
            return "Lost";
    }
    // Reached only for a value outside the enumerators; the switch has no default.
    return "?";
}

namespace {

struct Track {
    TrackedTarget target;
    float imageWidth = 0, imageHeight = 0;
    Homography before{};  // the frame before's homography, once there is one: the motion between frames
    bool moving = false;
    cv::Mat kept;                               // the target's kept image, decoded once
    int checkFailures = 0;                      // frames in a row failing the photometric check
    int flowFrames = 0;                         // frames in a row followed from the previous frame only
    int recheckInterval = 0, untilRecheck = 0;  // frames between finds near the outline, and to the next
};

// The lower bound is inclusive and the upper one exclusive: with width 640 and margin 10.5, x may
// run from 10.5 to just under 629.5. A NaN coordinate fails the comparisons and counts as outside.
bool Inside(engine::Vector2 p, const cv::Size& size, float margin) {
    return p.x >= margin && p.y >= margin && p.x < float(size.width) - margin &&
           p.y < float(size.height) - margin;
}

// Row by row, the order in which Predict hands the same arrays to cv::Matx33d; both directions
// must agree.
Homography FromMatx(const cv::Matx33d& m) {
    Homography h{};
    for (int i = 0; i < 9; ++i) h[std::size_t(i)] = m(i / 3, i % 3);
    return h;
}

// Where the target will be if it moves on as it did between the last two frames: H (H_before^-1 H).
Homography Predict(const Track& t) {
    // A track found in the last frame has no earlier homography yet, so it is expected to stay
    // where it is.
    if (!t.moving) return t.target.homography;
    const cv::Matx33d now(t.target.homography.data()), before(t.before.data());
    bool invertible = false;
    const cv::Matx33d back = before.inv(cv::DECOMP_LU, &invertible);
    if (!invertible) return t.target.homography;
    // now * back carries a point of the frame before to its place in the last frame; applying it
    // to now repeats that motion once more. For a plain shift in x of 100 px before and 110 px
    // now, the prediction is 110 - 100 + 110 = 120 px.
    return FromMatx(now * back * now);
}

}  // namespace

struct Tracker::Impl {
    const TargetDatabase& database;
    Recognizer recognizer;
    std::vector<Track> tracks;
    cv::Mat previous;  // the last frame, while something is tracked
    // Counts valid frames since the recognizer last ran. It keeps growing while the track list is
    // full, so a search that is overdue starts as soon as a place is free.
    int framesSinceRecognition = 0;

    explicit Impl(const TargetDatabase& db) : database(db), recognizer(db) {}

    // Fallback when the target's image no longer lines up with the view (glare, blur, a hand in front):
    // its points followed from the previous frame, with a forward-backward check.
    bool FollowFlow(const std::vector<engine::Vector2>& points, const cv::Mat& frame, Homography& h,
                    int& agreeing) const {
        // On entry h must map the target into the previous frame, as the flow starts from the
        // points it projects there. h and agreeing are written only on success.
        const TrackingOptions& o = database.options();
        if (previous.empty()) return false;
        std::vector<cv::Point2f> targetPoints, from;
        for (const auto& p : points) {
            // targetPoints and from grow together, so an index names the same point in both, and
            // later in next and back. Half a flow window is kept clear of the border so that the
            // window around a starting point lies within the frame.
            if (static_cast<int>(from.size()) >= o.maxTrackPoints) break;
            const auto q = Apply(h, p);
            if (!Inside(q, frame.size(), float(o.lkWindow) / 2)) continue;
            targetPoints.emplace_back(p.x, p.y);
            from.emplace_back(q.x, q.y);
        }
        if (static_cast<int>(from.size()) < o.minTrackPoints) return false;
        const cv::Size window(o.lkWindow, o.lkWindow);
        const cv::TermCriteria term(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, o.lkIterations,
                                    o.lkEpsilon);
        std::vector<cv::Point2f> next, back;
        std::vector<unsigned char> status, backStatus;
        std::vector<float> error;
        cv::calcOpticalFlowPyrLK(previous, frame, from, next, status, error, window, o.lkLevels, term);
        if (o.lkMaxBackError > 0)
            cv::calcOpticalFlowPyrLK(frame, previous, next, back, backStatus, error, window, o.lkLevels,
                                     term);
        std::vector<cv::Point2f> src, dst;
        for (std::size_t i = 0; i < next.size(); ++i) {
            if (!status[i] || !Inside({next[i].x, next[i].y}, frame.size(), 1)) continue;
            // A point followed forward and then back must land within lkMaxBackError of its start.
            // With that check off, backStatus and back stay empty, so the option has to be tested
            // before they are indexed.
            if (o.lkMaxBackError > 0 && (!backStatus[i] || cv::norm(back[i] - from[i]) > o.lkMaxBackError))
                continue;
            src.push_back(targetPoints[i]);
            dst.push_back(next[i]);
        }
        if (static_cast<int>(src.size()) < o.minTrackPoints) return false;
        std::vector<unsigned char> mask;
        const cv::Mat fit =
            cv::findHomography(src, dst, cv::RANSAC, o.trackRansacThreshold, mask, 2000, 0.995);
        if (fit.empty()) return false;
        const int count = static_cast<int>(std::count(mask.begin(), mask.end(), 1));
        // Both limits apply, with minTrackPoints at 12: of 40 points that survived the flow at
        // least 20 must agree, while of 18 the floor of 12 decides, not the half of 9.
        if (count < o.minTrackPoints || count < 0.5 * double(src.size())) return false;
        h = FromMatx(cv::Matx33d(fit));
        agreeing = count;
        return true;
    }

    // False when the track is lost. Safe to run for several tracks at once.
    bool Follow(Track& track, const cv::Mat& frame) const {
        const TrackingOptions& o = database.options();
        const auto& store = database.store();
        std::shared_lock lock(store.mutex);
        const auto it = store.slotOfId.find(track.target.targetId);
        if (it == store.slotOfId.end()) return false;
        const detail::Target& target = *store.slots[it->second];

        Homography h = Predict(track);
        if (!CheckQuad(ProjectRect(h, track.imageWidth, track.imageHeight),
                       track.imageWidth / track.imageHeight, o.quad)
                 .empty())
            h = track.target.homography;
        // Lost once too little of it is left in view.
        const auto& keypoints = target.features.points;
        std::vector<engine::Vector2> visible;
        for (const auto& p : keypoints) {
            if (Inside(Apply(h, p), frame.size(), float(o.lkWindow) / 2)) visible.push_back(p);
        }
        if (static_cast<int>(visible.size()) < o.minTrackPoints ||
            float(visible.size()) < o.minVisibleFraction * float(keypoints.size()))
            return false;

        int agreeing = 0;
        const detail::AlignParams align{.window = o.lkWindow,
                                        .levels = o.alignLevels,
                                        .maxPoints = o.maxTrackPoints,
                                        .minPoints = o.minTrackPoints,
                                        .threshold = o.trackRansacThreshold,
                                        .iterations = o.lkIterations,
                                        .epsilon = o.lkEpsilon,
                                        .maxZoom = o.alignMaxZoom};
        bool flowOnly = false;
        if (!detail::AlignToTarget(target, track.kept, visible, frame, align, h, &agreeing)) {
            h = track.target.homography;
            if (!FollowFlow(visible, frame, h, agreeing)) return false;
            flowOnly = true;
        }
        const float aspect = track.imageWidth / track.imageHeight;
        Quad quad = ProjectRect(h, track.imageWidth, track.imageHeight);
        if (!CheckQuad(quad, aspect, o.quad).empty()) return false;
        // A wrong outline is not carried on: a few frames in a row that do not look like the target and it
        // is dropped (one alone may be a passing hand or glare).
        if (o.photometricCheck && !track.kept.empty()) {
            const auto params = detail::CheckParams(o, o.trackMinAgreeing, o.trackCheckSide);
            auto check = detail::CheckPhotometric(target, track.kept, h, frame, params);
            // Correlating less than it does when it lines up is how an outline that slid off shows (on a
            // weakly textured target, in one frame: the flow settles on a wrong fit from a start the hand's
            // shake made wrong). Then it is aligned again, from where it was rather than where it was
            // heading, and densely on the kept image; the outline that correlates best is kept.
            const auto better = [](const detail::PhotometricResult& a, const detail::PhotometricResult& b) {
                return a.share() + a.meanNcc > b.share() + b.meanNcc;
            };
            // Not where what disagrees is all of one piece: a hand in front explains that, and aligning again
            // onto the hand would pull the outline off.
            const auto poor = [&](const detail::PhotometricResult& c) {
                return !c.occluded && (c.share() < o.checkMinAgreeing || c.meanNcc < o.trackRealignBelowNcc);
            };
            const auto consider = [&](const Homography& other) {
                const Quad corners = ProjectRect(other, track.imageWidth, track.imageHeight);
                if (!CheckQuad(corners, aspect, o.quad).empty()) return false;
                const auto again = detail::CheckPhotometric(target, track.kept, other, frame, params);
                if (!better(again, check)) return false;
                h = other;
                quad = corners;
                check = again;
                return true;
            };
            if (poor(check) && !flowOnly && track.moving) {
                Homography still = track.target.homography;
                int stillAgreeing = 0;
                if (detail::AlignToTarget(target, track.kept, visible, frame, align, still, &stillAgreeing) &&
                    consider(still))
                    agreeing = stillAgreeing;
            }
            if (poor(check) && o.denseRefine && o.trackDenseSide > 0) {
                Homography dense = h;
                if (detail::AlignDense(target, track.kept, frame, o.trackDenseSide, o.denseIterations,
                                       dense)) {
                    // Dense alignment counts every pixel, a hand's too: the features it brings into line have
                    // the last word.
                    int denseAgreeing = agreeing;
                    detail::AlignToTarget(target, track.kept, visible, frame, align, dense, &denseAgreeing);
                    if (consider(dense)) {
                        agreeing = denseAgreeing;
                        flowOnly = false;  // lined up with its own image after all
                    }
                }
            }
            track.checkFailures = check.passed ? 0 : track.checkFailures + 1;
            if (track.checkFailures >= std::max(1, o.trackCheckFailures)) return false;
            track.target.agreement = check.share();
        }
        // Followed from frame to frame, errors add up: a while, not for good (unless there is no kept image
        // to line up with at all).
        track.flowFrames = flowOnly ? track.flowFrames + 1 : 0;
        if (!track.kept.empty() && track.flowFrames > std::max(0, o.trackMaxFlowFrames)) return false;
        track.before = track.target.homography;
        track.moving = true;
        track.target.homography = h;
        track.target.corners = quad;
        track.target.points = agreeing;
        track.target.state = TrackingState::Tracking;
        return true;
    }
};

Tracker::Tracker(const TargetDatabase& database) : impl_(std::make_unique<Impl>(database)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
Tracker::~Tracker() = default;

void Tracker::Reset() {
    impl_->tracks.clear();
    impl_->previous.release();
    impl_->framesSinceRecognition = 0;
}

int Tracker::trackedCount() const {
    return static_cast<int>(impl_->tracks.size());
}

std::vector<TrackedTarget> Tracker::Update(const GrayImage& frame) {
    Impl& m = *impl_;
    const TrackingOptions& o = m.database.options();
    std::vector<TrackedTarget> out;
    const auto loseAll = [&] {
        for (auto& t : m.tracks) {
            t.target.state = TrackingState::Lost;
            out.push_back(t.target);
        }
        m.tracks.clear();
        m.previous.release();
    };
    if (!frame.valid()) {
        loseAll();
        return out;
    }
    const cv::Mat current = detail::AsMat(frame);
    if (!m.previous.empty() && m.previous.size() != current.size()) loseAll();

    // Each target on its own: they run side by side on OpenCV's threads when it has more than one.
    std::vector<char> followed(m.tracks.size(), 0);
    cv::parallel_for_(cv::Range(0, int(m.tracks.size())), [&](const cv::Range& r) {
        for (int i = r.start; i < r.end; ++i)
            followed[std::size_t(i)] = m.Follow(m.tracks[std::size_t(i)], current);
    });
    std::vector<Track> kept;
    for (std::size_t i = 0; i < m.tracks.size(); ++i) {
        if (!followed[i]) m.tracks[i].target.state = TrackingState::Lost;
        out.push_back(m.tracks[i].target);
        if (followed[i]) kept.push_back(std::move(m.tracks[i]));
    }
    m.tracks = std::move(kept);

    ++m.framesSinceRecognition;
    // Now and then each tracked target is found afresh where it is followed: an outline that has slid off
    // the target while still looking enough like it is put back where a find puts it.
    // A find costs several frames' tracking, so one target at most a frame, and less often for a target
    // whose finds keep agreeing with its outline.
    if (o.trackRecheckInterval > 0) {
        Track* due = nullptr;
        for (auto& t : m.tracks) {
            --t.untilRecheck;
            if (t.untilRecheck <= 0 && (!due || t.untilRecheck < due->untilRecheck)) due = &t;
        }
        if (due) {
            Track& t = *due;
            const auto found = m.recognizer.Find(frame, t.target.targetId, t.target.corners);
            float moved = 0;
            if (found) {
                for (std::size_t k = 0; k < 4; ++k)
                    moved = std::max(moved, (found->corners[k] - t.target.corners[k]).magnitude());
            }
            if (found && found->agreement >= t.target.agreement && moved > o.trackRecheckMinShift) {
                t.target.homography = found->homography;
                t.target.corners = found->corners;
                t.target.agreement = found->agreement;
                t.moving = false;  // the motion so far was the drift's
                t.recheckInterval = o.trackRecheckInterval;
            } else {
                t.recheckInterval = std::min(2 * t.recheckInterval,
                                             std::max(o.trackRecheckInterval, o.trackRecheckMaxInterval));
            }
            t.untilRecheck = t.recheckInterval;
        }
    }
    const int tracked = static_cast<int>(m.tracks.size());
    if (tracked < o.maxTrackedTargets && (tracked == 0 || m.framesSinceRecognition >= o.redetectInterval)) {
        m.framesSinceRecognition = 0;
        // Targets already followed are skipped, and so is the frame where they are: its features go to the
        // rest of the view.
        std::vector<int> skip;
        std::vector<Quad> ignore;
        for (const auto& t : m.tracks) {
            skip.push_back(t.target.targetId);
            ignore.push_back(t.target.corners);
        }
        for (auto& d : m.recognizer.Recognize(frame, skip, ignore)) {
            if (static_cast<int>(m.tracks.size()) >= o.maxTrackedTargets) break;
            const auto info = m.database.Find(d.targetId);
            if (!info) continue;
            Track track;
            track.target = {d.targetId,   d.name,    TrackingState::Found, d.corners,
                            d.homography, d.inliers, d.agreement};
            track.imageWidth = float(info->imageWidth);
            track.imageHeight = float(info->imageHeight);
            track.recheckInterval = track.untilRecheck = o.trackRecheckInterval;
            {
                const auto& store = m.database.store();
                std::shared_lock lock(store.mutex);
                if (auto it = store.slotOfId.find(d.targetId); it != store.slotOfId.end())
                    track.kept = detail::KeptImage(*store.slots[it->second]);
            }
            out.push_back(track.target);
            m.tracks.push_back(std::move(track));
        }
    }
    if (m.tracks.empty()) {
        m.previous.release();
    } else {
        current.copyTo(m.previous);
    }
    return out;
}

}  // namespace sdk::ar
