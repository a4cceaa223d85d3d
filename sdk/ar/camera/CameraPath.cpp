/*
 * Describes a camera's motion as timed poses and builds such motions for walks past targets in a
 * scene. Keyframes stay sorted by time, both from the constructor and through Add, and PoseAt
 * relies on that order for its binary search. PathPastTargets derives a viewing distance from
 * DistanceToFill, turns it into poses around each target with LookAt, and adds them as keyframes
 * along with the visit times.
 */
#include "sdk/ar/camera/CameraPath.h"

#include <algorithm>
#include <cmath>

namespace sdk::ar {

CameraPath::CameraPath(std::vector<CameraKeyframe> keyframes) : keyframes_(std::move(keyframes)) {
    // A stable sort keeps keys of equal time in the order given, matching Add, which inserts after
    // its equals. Two keys at one time make a jump from the first pose to the second.
    std::stable_sort(keyframes_.begin(), keyframes_.end(),
                     [](const CameraKeyframe& a, const CameraKeyframe& b) { return a.time < b.time; });
}

CameraPath CameraPath::Still(const WorldPose& pose) {
    return CameraPath({CameraKeyframe{0, pose}});
}

void CameraPath::Add(double time, const WorldPose& pose) {
    const auto at = std::upper_bound(keyframes_.begin(), keyframes_.end(), time,
                                     [](double t, const CameraKeyframe& k) { return t < k.time; });
    keyframes_.insert(at, CameraKeyframe{time, pose});
}

WorldPose CameraPath::PoseAt(double seconds) const {
    if (keyframes_.empty()) return {};
    // Before the first key the path holds its pose. Written as a negation so that a NaN time also
    // ends here and not in the search below.
    if (!(seconds > keyframes_.front().time)) return keyframes_.front().pose;
    if (seconds >= keyframes_.back().time) return keyframes_.back().pose;
    // The first key after `seconds`; its predecessor is at or before it.
    const auto next = std::upper_bound(keyframes_.begin(), keyframes_.end(), seconds,
                                       [](double t, const CameraKeyframe& k) { return t < k.time; });
    const auto& b = *next;
    const auto& a = *(next - 1);
    const double span = b.time - a.time;
    // Share of the way from a to b: keys at 2 s and 4 s give u = 0.25 at 2.5 s.
    const float u = span > 0 ? float((seconds - a.time) / span) : 1.0f;
    return {engine::Vector3::Lerp(a.pose.position, b.pose.position, u),
            engine::Quaternion::Slerp(a.pose.rotation, b.pose.rotation, u)};
}

double CameraPath::duration() const {
    // The last key's time, counted from zero and not from the first key.
    return keyframes_.empty() ? 0 : keyframes_.back().time;
}

WorldPose LookAt(const VirtualTarget& target, const ViewPoint& view) {
    // Built in the target's frame, where the squarely facing camera is the identity at (0, 0, -distance).
    const auto local = engine::Quaternion::Euler(view.pitchDegrees, view.yawDegrees, view.rollDegrees);
    const engine::Vector3 forward = local * engine::Vector3::forward();
    engine::Vector3 position = forward * -view.distance;
    // The shift runs along the camera's own axes and does not turn it, so the target moves off the
    // centre of the view. Without a shift the camera looks straight at the target's centre from
    // view.distance away.
    position = position + local * engine::Vector3(view.shift.x, view.shift.y, 0);
    const auto& pose = target.pose;
    return {pose.position + pose.rotation * position, (pose.rotation * local).normalized()};
}

float DistanceToFill(float width, float fill, float horizontalFovDegrees) {
    // Half the field of view in radians, hence 360 and not 180.
    const double halfAngle = double(horizontalFovDegrees) * M_PI / 360.0;
    if (!(fill > 0) || !(halfAngle > 0) || !(halfAngle < M_PI / 2)) return 0;
    // At distance d the view is 2 d tan(halfAngle) wide, and the target is to take up fill of
    // that. A width of 1 with fill 0.5 and 90 degrees gives 1 / (2 * 0.5 * 1) = 1, where the view
    // is 2 wide.
    return float(width / (2.0 * double(fill) * std::tan(halfAngle)));
}

Result<CameraPath> PathPastTargets(const VirtualScene& scene, const std::vector<std::string>& names,
                                   double secondsPerTarget) {
    WalkOptions options;
    options.secondsPerTarget = secondsPerTarget;
    return PathPastTargets(scene, names, options);
}

Result<CameraPath> PathPastTargets(const VirtualScene& scene, const std::vector<std::string>& names,
                                   const WalkOptions& options) {
    using R = Result<CameraPath>;
    if (names.empty()) return R::Fail("a walk needs at least one target");
    if (!(options.secondsPerTarget > 0)) return R::Fail("seconds per target must be positive");
    std::vector<const VirtualTarget*> targets;
    for (const auto& name : names) {
        // Names are resolved before any key is made, so an unknown one fails the whole walk. The
        // pointers lead into scene and are used only within this call.
        const VirtualTarget* t = scene.Find(name);
        if (t == nullptr) return R::Fail("no target " + name + " in the scene");
        targets.push_back(t);
    }
    const float fill = std::clamp(options.fill, 0.05f, 1.0f);
    const double period = options.secondsPerTarget;
    const auto down = engine::Quaternion::Euler(options.glanceDownDegrees, 0, 0);

    CameraPath path;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const VirtualTarget& t = *targets[i];
        const engine::Vector3 right = t.pose.rotation * engine::Vector3::right();
        // Which side of the target the walk comes from, judged by its neighbours along the wall.
        bool fromLeft = true;
        if (i > 0) {
            // The previous target lies to the left when its offset along this target's right axis
            // is negative: at x = -3 against 0 the product is -3. The first target has no
            // predecessor and looks at the next one instead, with the sign reversed; a lone target
            // is approached from the left.
            fromLeft = engine::Vector3::Dot(targets[i - 1]->pose.position - t.pose.position, right) <= 0;
        } else if (i + 1 < targets.size()) {
            fromLeft = engine::Vector3::Dot(targets[i + 1]->pose.position - t.pose.position, right) >= 0;
        }
        const float distance = DistanceToFill(t.width, fill, options.fovDegrees);
        const float yaw = fromLeft ? options.approachYawDegrees : -options.approachYawDegrees;
        const WorldPose approach = LookAt(t, {options.approachDistance * distance, yaw, 0, 0, {}});
        const WorldPose facing = LookAt(t, {distance, 0, 0, 0, {}});
        // The opposite yaw to the approach, so the camera crosses the target's front and leaves on
        // the other side.
        const WorldPose away = LookAt(t, {options.approachDistance * distance, -yaw, 0, 0, {}});
        // Multiplied on the right, the tilt is about the camera's own axis. The position is that
        // of the approach, so between these two keys the camera only turns.
        const WorldPose glanceIn{approach.position, (approach.rotation * down).normalized()};
        const WorldPose glanceOut{away.position, (away.rotation * down).normalized()};

        const double t0 = double(i) * period;
        if (i == 0) path.Add(0, glanceIn);
        // With a period of 10 s the keys fall at 1, 2.5, 4, 6, 7.5 and 9 s. The two equal facing
        // poses hold the view from 4 to 6 s, and the stretch from 9 s to the next target's first
        // key at 11 s is the move between targets.
        path.Add(t0 + 0.10 * period, glanceIn);
        path.Add(t0 + 0.25 * period, approach);
        path.Add(t0 + 0.40 * period, facing);
        path.Add(t0 + 0.60 * period, facing);
        path.Add(t0 + 0.75 * period, away);
        path.Add(t0 + 0.90 * period, glanceOut);
        // Together with the key at 0 this makes the path last exactly one period per target: three
        // targets at 10 s give 30 s.
        if (i + 1 == targets.size()) path.Add(t0 + period, glanceOut);
        // The same four fractions as the keys above; they must change together, or the visits no
        // longer match the motion.
        path.visits.push_back(
            {t.name, t0 + 0.10 * period, t0 + 0.40 * period, t0 + 0.60 * period, t0 + 0.90 * period});
    }
    return R::Ok(std::move(path));
}

}  // namespace sdk::ar
