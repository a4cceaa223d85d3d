/*
 * Works out where each scene target lands in a frame and how much of it can be seen. PlaceTargets
 * moves targets into camera space, drops those that cannot show, clips the rest at the near plane
 * and sorts them farthest first. TruthOf then samples each placed target and tests the samples
 * against its occluders and the targets after it in that list. It therefore needs PlaceTargets'
 * order unchanged, and the same scene and view, because the entries hold indices into the scene.
 */
#include "sdk/ar/camera/detail/SceneView.h"

#include <algorithm>
#include <cmath>

namespace sdk::ar::detail {
namespace {

constexpr int kTruthGrid = 32;  // samples per side for visible fractions (1/1024 resolution)

struct Vec3d {
    double x, y, z;
};

// Multiplies the row-major matrix by (u, v, 1) without dividing by the third component. With
// toCamera, the result is the camera-space point itself and z is its depth.
Vec3d Mul(const Homography& m, double u, double v) {
    return {m[0] * u + m[1] * v + m[2], m[3] * u + m[4] * v + m[5], m[6] * u + m[7] * v + m[8]};
}

// Needs p.z above zero, which callers ensure through the near plane. Camera y points up and pixel
// y down, hence the minus: with fy = 500 and cy = 240, the point (0, 1, 5) lands at y = 140.
engine::Vector2 Project(const CameraIntrinsics& k, const Vec3d& p) {
    return {float(k.cx + k.fx * p.x / p.z), float(k.cy - k.fy * p.y / p.z)};
}

float Cross(engine::Vector2 o, engine::Vector2 a, engine::Vector2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Either winding.
bool InsideConvex(const std::vector<engine::Vector2>& polygon, engine::Vector2 p) {
    if (polygon.size() < 3) return false;
    bool positive = false, negative = false;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        // The sign tells on which side of the edge p lies. Zero counts for neither side, so a
        // point on the outline is inside.
        const float c = Cross(polygon[i], polygon[(i + 1) % polygon.size()], p);
        positive = positive || c > 0;
        negative = negative || c < 0;
        if (positive && negative) return false;
    }
    return true;
}

std::array<float, 4> OccluderRect(const Occlusion& o, float w, float h) {
    const float share = std::clamp(o.share, 0.0f, 1.0f);
    switch (o.from) {
        case OcclusionSide::Left:
            return {0, 0, share * w, h};
        case OcclusionSide::Right:
            return {(1 - share) * w, 0, w, h};
        case OcclusionSide::Top:
            return {0, 0, w, share * h};
        case OcclusionSide::Bottom:
            return {0, (1 - share) * h, w, h};
        case OcclusionSide::Centre:
            break;
    }
    // The share is one of area, so each side scales by its root: a share of 0.25 on a target 100
    // px wide covers x from 25 to 75, and likewise half the height.
    const float k = std::sqrt(share);
    return {(1 - k) * w / 2, (1 - k) * h / 2, (1 + k) * w / 2, (1 + k) * h / 2};
}

}  // namespace

std::vector<PlacedTarget> PlaceTargets(const VirtualScene& scene, const WorldPose& camera,
                                       const ViewSettings& view, const FrameEffects& effects) {
    std::vector<PlacedTarget> placed;
    const CameraIntrinsics& k = view.intrinsics;
    if (view.width <= 0 || view.height <= 0 || !(k.fx > 0) || !(k.fy > 0)) return placed;
    const engine::Quaternion toCameraRotation = engine::Quaternion::Inverse(camera.rotation.normalized());
    // The floor keeps later divisions by depth away from zero even if the setting is zero or
    // negative. TruthOf derives the same value and must stay in step.
    const double nearPlane = std::max(1e-6, double(view.nearPlane));

    for (int i = 0; i < scene.size(); ++i) {
        const VirtualTarget& target = scene.targets()[std::size_t(i)];
        PlacedTarget p;
        p.index = i;
        const engine::Quaternion r = (toCameraRotation * target.pose.rotation).normalized();
        const engine::Vector3 t = toCameraRotation * (target.pose.position - camera.position);
        p.distance = t.magnitude();
        // With the camera at the target's centre there is no view direction to measure a tilt
        // from.
        if (!(p.distance > 1e-6f)) continue;
        // The camera sees the face when it stands on the target's -Z side: the view ray and +Z agree.
        const engine::Vector3 intoTarget = r * engine::Vector3::forward();
        p.tiltDegrees = engine::Vector3::Angle(t, intoTarget);
        // Head-on is 0 degrees and a view from behind is over 90. The 89.9 cap keeps out edge-on
        // and back faces however large the setting is, and the negated test also drops a NaN
        // angle.
        if (!(p.tiltDegrees < std::min(view.maxTiltDegrees, 89.9f))) continue;

        // Target px (u, v) lies at ((u - W/2) s, (H/2 - v) s, 0) in its own frame (y up), s = width / W.
        const double s = double(target.width) / double(target.image.width);
        const double iw = target.image.width, ih = target.image.height;
        const engine::Vector3 r0 = r * engine::Vector3::right(), r1 = r * engine::Vector3::up();
        const double c0[3] = {s * r0.x, s * r0.y, s * r0.z};
        // Negated because v grows downwards while the target's Y axis points up.
        const double c1[3] = {-s * r1.x, -s * r1.y, -s * r1.z};
        const double tv[3] = {t.x, t.y, t.z};
        for (int row = 0; row < 3; ++row) {
            p.toCamera[std::size_t(3 * row)] = c0[row];
            p.toCamera[std::size_t(3 * row + 1)] = c1[row];
            // The third column is the camera-space position of pixel (0, 0), half the image back
            // from the centre along both axes, so that (W/2, H/2) maps exactly to t.
            p.toCamera[std::size_t(3 * row + 2)] = tv[row] - c0[row] * iw / 2 - c1[row] * ih / 2;
        }
        // Pixels: x = cx + fx X / Z, y = cy - fy Y / Z (camera y up, pixel y down).
        for (int col = 0; col < 3; ++col) {
            const auto c = std::size_t(col);
            p.homography[c] = k.fx * p.toCamera[c] + k.cx * p.toCamera[6 + c];
            p.homography[3 + c] = -k.fy * p.toCamera[3 + c] + k.cy * p.toCamera[6 + c];
            // The depth row is carried over unchanged, so the homography's divisor is the
            // camera-space depth.
            p.homography[6 + c] = p.toCamera[6 + c];
        }

        // Clip the target's rectangle against the near plane (the depth is affine in u, v).
        const std::array<engine::Vector2, 4> rect{
            {{0, 0}, {float(iw), 0}, {float(iw), float(ih)}, {0, float(ih)}}};
        std::vector<engine::Vector2> front;
        int behind = 0;
        // Walks the edges in order, keeping each start corner in front and adding a point where an
        // edge crosses the plane. One corner behind therefore gives five points: three corners and
        // two crossings.
        for (std::size_t a = 0; a < 4; ++a) {
            const engine::Vector2 ua = rect[a], ub = rect[(a + 1) % 4];
            const double za = Mul(p.toCamera, ua.x, ua.y).z, zb = Mul(p.toCamera, ub.x, ub.y).z;
            if (za > nearPlane) {
                front.push_back(ua);
            } else {
                ++behind;
            }
            if ((za > nearPlane) != (zb > nearPlane)) {
                // The ends lie on opposite sides, so the divisor is not zero. With the plane at 1,
                // za = 3 and zb = -1, f is 0.5.
                const float f = float((nearPlane - za) / (zb - za));
                front.push_back({ua.x + (ub.x - ua.x) * f, ua.y + (ub.y - ua.y) * f});
            }
        }
        if (behind == 4 || front.size() < 3) continue;
        p.partlyBehind = behind > 0;
        float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
        for (const auto& uv : front) {
            Vec3d c = Mul(p.toCamera, uv.x, uv.y);
            // A crossing point rounded to float can fall just short of the plane, so its depth is
            // pulled back to it before the division.
            c.z = std::max(c.z, nearPlane);
            const engine::Vector2 q = Project(k, c);
            p.outline.push_back(q);
            minX = std::min(minX, q.x);
            minY = std::min(minY, q.y);
            maxX = std::max(maxX, q.x);
            maxY = std::max(maxY, q.y);
        }
        // Only a bounding box test, so a target just outside the frame may pass; TruthOf leaves it
        // out when no sample lands in view.
        if (maxX < 0 || maxY < 0 || minX > float(view.width) || minY > float(view.height)) continue;
        // These are the full rectangle's corners, not the clipped outline; partlyBehind tells when
        // some of them are not in front of the near plane.
        p.corners = ProjectRect(p.homography, float(iw), float(ih));
        p.pose.position = t;
        p.pose.rotation = r;
        for (const auto& o : effects.occlusions) {
            // An occlusion without a target name applies to every target.
            if (!o.target.empty() && o.target != target.name) continue;
            const auto box = OccluderRect(o, float(iw), float(ih));
            if (box[2] > box[0] && box[3] > box[1]) p.occluders.push_back(box);
        }
        placed.push_back(std::move(p));
    }
    // Being stable, the sort keeps scene order at equal distance, so the target added later is
    // drawn on top.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const PlacedTarget& a, const PlacedTarget& b) { return a.distance > b.distance; });
    return placed;
}

std::vector<TargetTruth> TruthOf(const VirtualScene& scene, const std::vector<PlacedTarget>& placed,
                                 const ViewSettings& view) {
    std::vector<TargetTruth> truths;
    const double nearPlane = std::max(1e-6, double(view.nearPlane));
    for (std::size_t j = 0; j < placed.size(); ++j) {
        const PlacedTarget& p = placed[j];
        const VirtualTarget& target = scene.targets()[std::size_t(p.index)];
        int inView = 0, visible = 0;
        for (int gy = 0; gy < kTruthGrid; ++gy) {
            for (int gx = 0; gx < kTruthGrid; ++gx) {
                // Samples sit at cell centres: for an image 320 px wide, u runs from 5 to 315 in
                // steps of 10.
                const float u = (float(gx) + 0.5f) / kTruthGrid * float(target.image.width);
                const float v = (float(gy) + 0.5f) / kTruthGrid * float(target.image.height);
                const Vec3d c = Mul(p.toCamera, u, v);
                if (!(c.z > nearPlane)) continue;
                const engine::Vector2 q = Project(view.intrinsics, c);
                if (!(q.x >= 0 && q.y >= 0 && q.x < float(view.width) && q.y < float(view.height))) continue;
                ++inView;
                bool hidden = false;
                for (const auto& box : p.occluders) {
                    hidden = hidden || (u >= box[0] && u < box[2] && v >= box[1] && v < box[3]);
                }
                // Later entries are drawn over this one. Their clipped outlines are used, as those
                // hold only points in front of the near plane.
                for (std::size_t later = j + 1; !hidden && later < placed.size(); ++later) {
                    hidden = InsideConvex(placed[later].outline, q);
                }
                if (!hidden) ++visible;
            }
        }
        // Counts samples before hiding, so a target in the frame but fully covered is still
        // reported, with a fraction of 0.
        if (inView == 0) continue;
        TargetTruth truth;
        truth.name = target.name;
        truth.corners = p.corners;
        // The divisor is all 1024 samples, not just those in view: an uncovered target with 512
        // samples inside the frame gets 0.5.
        truth.visibleFraction = float(visible) / float(kTruthGrid * kTruthGrid);
        truth.tiltDegrees = p.tiltDegrees;
        truth.pose = p.pose;
        truth.partlyBehind = p.partlyBehind;
        truths.push_back(std::move(truth));
    }
    return truths;
}

}  // namespace sdk::ar::detail
