#pragma once
// The geometry of one virtual-camera frame, without pixels: which scene targets a camera pose sees, their
// homographies, visible outlines and ground truth. VirtualCamera draws with it; TruthAt needs only this.
// Pure functions, any thread.

#include <array>
#include <vector>

#include "engine/math/Vector2.h"
#include "sdk/ar/Geometry.h"
#include "sdk/ar/PlanarPose.h"
#include "sdk/ar/camera/FrameEffects.h"
#include "sdk/ar/camera/FrameSource.h"
#include "sdk/ar/camera/VirtualScene.h"

namespace sdk::ar::detail {

struct ViewSettings {
    int width = 0, height = 0;
    CameraIntrinsics intrinsics;
    float maxTiltDegrees = 88;
    float nearPlane = 0.01f;
};

struct PlacedTarget {
    int index = 0;                         // in the scene
    Homography homography{};               // target px -> frame px
    Homography toCamera{};                 // target px (u, v, 1) -> camera-space point (PlanarPose.h's frame)
    Quad corners;                          // frame px
    std::vector<engine::Vector2> outline;  // frame px, convex: the part in front of the near plane
    float distance = 0;                    // camera to the target's centre
    float tiltDegrees = 0;
    PlanarPose pose;
    bool partlyBehind = false;
    std::vector<std::array<float, 4>> occluders;  // target px rectangles (x0, y0, x1, y1)
};

// Targets facing the camera, not edge-on, at least partly in front of it and near the frame, in drawing
// order: farthest first.
std::vector<PlacedTarget> PlaceTargets(const VirtualScene& scene, const WorldPose& camera,
                                       const ViewSettings& view, const FrameEffects& effects);

// Truth for the placed targets inside the field of view, in drawing order. Visible fractions come from a
// grid of samples over each target: in front, inside the frame, not under its occluders nor under a
// target drawn later.
std::vector<TargetTruth> TruthOf(const VirtualScene& scene, const std::vector<PlacedTarget>& placed,
                                 const ViewSettings& view);

}  // namespace sdk::ar::detail
