/*
 * Precomputes a path once, in the constructor, and then answers lookups from a table of distances.
 * The constructor pads the way points with extra controls, walks each segment in short chords and
 * records the running length after each chord. PointAt turns a fraction of the total into a
 * distance, finds its chord by binary search and hands SegmentPoint the matching segment and local
 * parameter. Lookups only read what the constructor stored.
 */
#include "engine/tween/CatmullRomPath.h"

#include <algorithm>
#include <cmath>

namespace engine::tween {

// closed_ reads points_ rather than the moved-from parameter, so points_ must stay declared before
// it. Fewer than three points stay open. One sample per linear segment is exact.
CatmullRomPath::CatmullRomPath(std::vector<Vector3> points, PathType type, bool closed, int resolution)
    : points_(std::move(points)),
      type_(type),
      closed_(closed && points_.size() > 2),
      resolution_(type == PathType::Linear ? 1 : std::max(1, resolution)) {
    const std::size_t n = points_.size();
    if (n == 0) return;
    // Points A, B, C become C, A, B, C, A, B, so the last segment, C to A, finds B, C, A, B.
    if (closed_) {
        controls_.push_back(points_[n - 1]);
        controls_.insert(controls_.end(), points_.begin(), points_.end());
        controls_.push_back(points_[0]);
        controls_.push_back(points_[1]);
    } else {
        const Vector3 before = n > 1 ? points_[0] * 2.0f - points_[1] : points_[0];
        const Vector3 after = n > 1 ? points_[n - 1] * 2.0f - points_[n - 2] : points_[n - 1];
        controls_.push_back(before);
        controls_.insert(controls_.end(), points_.begin(), points_.end());
        controls_.push_back(after);
    }
    // The leading zero makes entry i the length after i chords.
    cumulative_.push_back(0.0f);
    Vector3 last = points_[0];
    for (int s = 0; s < segmentCount(); ++s) {
        for (int k = 1; k <= resolution_; ++k) {
            const Vector3 p = SegmentPoint(s, static_cast<float>(k) / static_cast<float>(resolution_));
            length_ += Vector3::Distance(last, p);
            cumulative_.push_back(length_);
            last = p;
        }
    }
}

int CatmullRomPath::segmentCount() const {
    const int n = static_cast<int>(points_.size());
    if (n < 2) return 0;
    return closed_ ? n : n - 1;
}

const Vector3& CatmullRomPath::Control(int index) const {
    return controls_[static_cast<std::size_t>(index)];
}

// At t = 0 the cubic reduces to p1 and at t = 1 to p2, so neighbouring segments meet at the way
// points.
Vector3 CatmullRomPath::SegmentPoint(int segment, float t) const {
    const Vector3& p0 = Control(segment);
    const Vector3& p1 = Control(segment + 1);
    const Vector3& p2 = Control(segment + 2);
    const Vector3& p3 = Control(segment + 3);
    if (type_ == PathType::Linear) return Vector3::LerpUnclamped(p1, p2, t);
    const float t2 = t * t;
    const float t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

Vector3 CatmullRomPath::PointAt(float percent) const {
    if (points_.empty()) return Vector3::zero();
    if (segmentCount() == 0 || length_ <= 0.0f) return points_[0];
    if (closed_) {
        // Wraps -0.25 to 0.75, and exactly 1 to 0, the same place on a loop.
        percent -= std::floor(percent);
    } else {
        percent = std::clamp(percent, 0.0f, 1.0f);
    }
    const float distance = percent * length_;
    // With resolution 2 and table 0, 1, 3, distance 2 gives index 2, within 0.5 and sample 1:
    // segment 0 at t = 0.75.
    auto it = std::lower_bound(cumulative_.begin(), cumulative_.end(), distance);
    std::size_t index = static_cast<std::size_t>(it - cumulative_.begin());
    if (index == 0) return points_[0];
    if (index >= cumulative_.size()) index = cumulative_.size() - 1;
    const float before = cumulative_[index - 1];
    const float span = cumulative_[index] - before;
    const float within = span > 0.0f ? (distance - before) / span : 1.0f;
    const std::size_t sample = index - 1;  // sample steps from 0
    const int segment = static_cast<int>(sample / static_cast<std::size_t>(resolution_));
    const float step = static_cast<float>(sample % static_cast<std::size_t>(resolution_));
    return SegmentPoint(segment, (step + within) / static_cast<float>(resolution_));
}

}  // namespace engine::tween
