#pragma once
// CatmullRomPath: a smooth curve through way points (uniform Catmull-Rom, or straight segments), walked
// at constant speed: PointAt(0.5) is half-way along the curve's length. The ends of an open path get
// mirrored phantom points, so the curve leaves the first point heading to the second.
// Thread safety: a value; any thread.

#include <vector>

#include "engine/math/Vector3.h"

namespace engine::tween {

enum class PathType { Linear, CatmullRom };

class CatmullRomPath {
public:
    // resolution: samples per segment for the length table (at least 1).
    CatmullRomPath(std::vector<Vector3> points, PathType type, bool closed, int resolution);

    Vector3 PointAt(float percent) const;  // 0..1 of the length; clamped (wraps when closed)
    float length() const { return length_; }
    int segmentCount() const;
    const std::vector<Vector3>& points() const { return points_; }

private:
    Vector3 SegmentPoint(int segment, float t) const;
    const Vector3& Control(int index) const;

    std::vector<Vector3> points_;
    std::vector<Vector3> controls_;  // phantom, points..., phantom
    PathType type_;
    bool closed_;
    int resolution_;
    std::vector<float> cumulative_;  // length at each sample, segment-major
    float length_ = 0;
};

}  // namespace engine::tween
