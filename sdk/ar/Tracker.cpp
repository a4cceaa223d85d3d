#include "sdk/ar/Tracker.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <mutex>

#include "sdk/ar/detail/OrbFeatures.h"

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
    return "?";
}

namespace {

struct Track {
    TrackedTarget target;
    float imageWidth = 0, imageHeight = 0;
    std::vector<cv::Point2f> targetPoints;  // target px
    std::vector<cv::Point2f> framePoints;   // where they are in the previous frame
};

cv::Point2f Project(const Homography& h, cv::Point2f p) {
    const auto v = Apply(h, {p.x, p.y});
    return {v.x, v.y};
}

bool Inside(cv::Point2f p, const cv::Size& size, float margin) {
    return p.x >= margin && p.y >= margin && p.x < size.width - margin && p.y < size.height - margin;
}

}  // namespace

struct Tracker::Impl {
    const TargetDatabase& database;
    Recognizer recognizer;
    std::vector<Track> tracks;
    cv::Mat previous;
    int framesSinceRecognition = 0;

    explicit Impl(const TargetDatabase& db) : database(db), recognizer(db) {}

    // Fills a track's points: its detection inliers first, then other keypoints that project into the frame.
    void Seed(Track& track, const std::vector<engine::Vector2>& preferred, const cv::Size& size) {
        const TrackingOptions& o = database.options();
        track.targetPoints.clear();
        for (const auto& p : preferred) track.targetPoints.emplace_back(p.x, p.y);
        {
            auto& store = database.store();
            std::shared_lock lock(store.mutex);
            if (auto it = store.slotOfId.find(track.target.targetId); it != store.slotOfId.end()) {
                for (const auto& p : store.slots[it->second]->features.points) {
                    if (static_cast<int>(track.targetPoints.size()) >= o.maxTrackPoints) break;
                    if (std::none_of(
                            track.targetPoints.begin(), track.targetPoints.end(),
                            [&](cv::Point2f q) { return std::abs(q.x - p.x) + std::abs(q.y - p.y) < 2; })) {
                        track.targetPoints.emplace_back(p.x, p.y);
                    }
                }
            }
        }
        if (static_cast<int>(track.targetPoints.size()) > o.maxTrackPoints) {
            track.targetPoints.resize(std::size_t(o.maxTrackPoints));
        }
        track.framePoints.clear();
        std::vector<cv::Point2f> kept;
        for (const auto& p : track.targetPoints) {
            const cv::Point2f f = Project(track.target.homography, p);
            if (Inside(f, size, float(o.lkWindow) / 2)) {
                kept.push_back(p);
                track.framePoints.push_back(f);
            }
        }
        track.targetPoints = std::move(kept);
    }

    // False when the track is lost.
    bool Follow(Track& track, const cv::Mat& frame) {
        const TrackingOptions& o = database.options();
        if (track.framePoints.size() < std::size_t(std::max(4, o.minTrackPoints))) return false;
        const cv::Size window(o.lkWindow, o.lkWindow);
        const cv::TermCriteria term(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, 0.01);
        std::vector<cv::Point2f> next, back;
        std::vector<unsigned char> status, backStatus;
        std::vector<float> error;
        cv::calcOpticalFlowPyrLK(previous, frame, track.framePoints, next, status, error, window, o.lkLevels,
                                 term);
        if (o.lkMaxBackError > 0) {
            cv::calcOpticalFlowPyrLK(frame, previous, next, back, backStatus, error, window, o.lkLevels,
                                     term);
        }
        std::vector<cv::Point2f> from, to;
        for (std::size_t i = 0; i < next.size(); ++i) {
            if (!status[i] || !Inside(next[i], frame.size(), 1)) continue;
            if (o.lkMaxBackError > 0 &&
                (!backStatus[i] || cv::norm(back[i] - track.framePoints[i]) > o.lkMaxBackError)) {
                continue;
            }
            from.push_back(track.targetPoints[i]);
            to.push_back(next[i]);
        }
        if (static_cast<int>(from.size()) < o.minTrackPoints) return false;
        std::vector<unsigned char> mask;
        const cv::Mat h = cv::findHomography(from, to, cv::RANSAC, o.trackRansacThreshold, mask, 2000, 0.995);
        if (h.empty()) return false;
        Homography homography{};
        for (int i = 0; i < 9; ++i) homography[std::size_t(i)] = h.at<double>(i / 3, i % 3);
        std::vector<cv::Point2f> targetPoints, framePoints;
        for (std::size_t i = 0; i < mask.size(); ++i) {
            if (!mask[i]) continue;
            targetPoints.push_back(from[i]);
            // Held on the plane: a point's own drift cannot build up from frame to frame.
            framePoints.push_back(Project(homography, from[i]));
        }
        if (static_cast<int>(targetPoints.size()) < o.minTrackPoints) return false;
        const Quad quad = ProjectRect(homography, track.imageWidth, track.imageHeight);
        if (!CheckQuad(quad, track.imageWidth / track.imageHeight, o.quad).empty()) return false;

        track.target.homography = homography;
        track.target.corners = quad;
        track.target.points = static_cast<int>(targetPoints.size());
        track.target.state = TrackingState::Tracking;
        track.targetPoints = std::move(targetPoints);
        track.framePoints = std::move(framePoints);
        // Points thin out as parts leave the view or fail; top up from the target's keypoints while enough
        // of it is still visible, otherwise let it go.
        if (track.target.points < o.maxTrackPoints / 2) {
            std::vector<engine::Vector2> current;
            for (const auto& p : track.targetPoints) current.push_back({p.x, p.y});
            const std::size_t before = track.targetPoints.size();
            Seed(track, current, frame.size());
            const auto& store = database.store();
            std::shared_lock lock(store.mutex);
            const auto it = store.slotOfId.find(track.target.targetId);
            const std::size_t total =
                it == store.slotOfId.end() ? before : store.slots[it->second]->features.points.size();
            if (track.targetPoints.size() <
                o.minVisibleFraction * float(std::min<std::size_t>(total, std::size_t(o.maxTrackPoints)))) {
                return false;
            }
        }
        return true;
    }
};

Tracker::Tracker(const TargetDatabase& database) : impl_(std::make_unique<Impl>(database)) {}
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
    const cv::Mat current = detail::AsMat(frame).clone();
    if (!m.previous.empty() && m.previous.size() != current.size()) loseAll();

    for (auto it = m.tracks.begin(); it != m.tracks.end();) {
        if (m.Follow(*it, current)) {
            out.push_back(it->target);
            ++it;
        } else {
            it->target.state = TrackingState::Lost;
            out.push_back(it->target);
            it = m.tracks.erase(it);
        }
    }

    ++m.framesSinceRecognition;
    const int tracked = static_cast<int>(m.tracks.size());
    if (tracked < o.maxTrackedTargets && (tracked == 0 || m.framesSinceRecognition >= o.redetectInterval)) {
        m.framesSinceRecognition = 0;
        std::vector<int> skip;
        for (const auto& t : m.tracks) skip.push_back(t.target.targetId);
        for (auto& d : m.recognizer.Recognize(frame, skip)) {
            if (static_cast<int>(m.tracks.size()) >= o.maxTrackedTargets) break;
            const auto info = m.database.Find(d.targetId);
            if (!info) continue;
            Track track;
            track.target = {d.targetId, d.name, TrackingState::Found, d.corners, d.homography, d.inliers};
            track.imageWidth = float(info->imageWidth);
            track.imageHeight = float(info->imageHeight);
            m.Seed(track, d.inlierTargetPoints, current.size());
            out.push_back(track.target);
            m.tracks.push_back(std::move(track));
        }
    }
    m.previous = current;
    return out;
}

}  // namespace sdk::ar
