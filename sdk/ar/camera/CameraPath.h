#pragma once
// CameraPath: where the virtual camera is when: keyframes of a camera pose, position interpolated linearly
// and rotation spherically between them. Builders for the common shots: LookAt (a view of one target)
// and PathPastTargets (a visitor walking from target to target).
//
// Camera frame: PlanarPose.h's (+Z the viewing direction, +Y the top of the image), placed in the world by
// a WorldPose. Ownership: a plain value. Thread safety: none of its own; const use from any thread.

#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "sdk/ar/Geometry.h"
#include "sdk/ar/camera/FrameSource.h"
#include "sdk/ar/camera/VirtualScene.h"

namespace sdk::ar {

struct CameraKeyframe {
    double time = 0;  // seconds
    WorldPose pose{};
};

// When a walk sees one target (seconds along the path).
struct TargetVisit {
    std::string name{};
    double enter = 0;       // the camera starts to raise towards it
    double dwellStart = 0;  // from here to dwellEnd it faces the target, whole in view
    double dwellEnd = 0;
    double leave = 0;  // the camera points away again: nothing in view until the next enter
};

class CameraPath {
public:
    CameraPath() = default;  // still at the origin, looking along +Z
    explicit CameraPath(std::vector<CameraKeyframe> keyframes);
    static CameraPath Still(const WorldPose& pose);

    void Add(double time, const WorldPose& pose);  // keeps time order; a tie goes after the earlier key

    // Lerp/slerp between the keyframes around `seconds`; the first pose before them, the last after.
    WorldPose PoseAt(double seconds) const;
    double duration() const;  // time of the last keyframe, 0 without
    const std::vector<CameraKeyframe>& keyframes() const { return keyframes_; }

    std::vector<TargetVisit> visits;  // filled by PathPastTargets

private:
    std::vector<CameraKeyframe> keyframes_;
};

// A camera aimed at a target's centre.
struct ViewPoint {
    float distance = 1;       // scene units from the target's centre, along the camera's axis
    float yawDegrees = 0;     // camera turned to its right: it stands off the target's left edge
    float pitchDegrees = 0;   // camera looking down: it stands above the target
    float rollDegrees = 0;    // about the camera's axis
    engine::Vector2 shift{};  // then moved along its own right and up, scene units (the target moves the
                              // other way in the frame)
};
// With all angles and the shift zero the camera faces the target squarely and upright: the target's
// camera-space pose is the identity rotation at (0, 0, distance).
WorldPose LookAt(const VirtualTarget& target, const ViewPoint& view);

// Distance at which a target of width `width` spans `fill` of the frame width, facing the camera squarely.
float DistanceToFill(float width, float fill, float horizontalFovDegrees = kDefaultFieldOfViewDegrees);

struct WalkOptions {
    double secondsPerTarget = 4;
    float fill = 0.5f;                              // share of the frame width a target spans while dwelling
    float fovDegrees = kDefaultFieldOfViewDegrees;  // of the camera that will film the walk
    float approachYawDegrees = 30;                  // the oblique views on the way in and out
    float approachDistance = 1.4f;                  // times the dwelling distance
    float glanceDownDegrees = 80;  // between targets the camera points at the floor, where nothing hangs
};

// A walk past the named targets in turn, secondsPerTarget each: pointing down, raise the camera to an oblique
// view from the side it comes from, turn to face the target (dwell), turn on to the other side, point down
// again and move on. Target k's visit starts at k * secondsPerTarget; its dwell is the middle fifth of it.
// Suits targets hung on walls near the camera's height. Fails for an unknown name or an empty list.
Result<CameraPath> PathPastTargets(const VirtualScene& scene, const std::vector<std::string>& names,
                                   const WalkOptions& options = {});
Result<CameraPath> PathPastTargets(const VirtualScene& scene, const std::vector<std::string>& names,
                                   double secondsPerTarget);

}  // namespace sdk::ar
