#pragma once
// VirtualCamera: films a VirtualScene along a CameraPath through a pinhole camera, spoils the frames with
// the scheduled FrameEffects and reports what it filmed (CameraFrame::truth). A frame is a pure function of
// the scene, path, effects, options (seed included) and time, so tests and benches replay exactly.
//
// Drawing: the background wall, then each target facing the camera (farthest first) warped through its
// homography from a pyramid level near its size on screen, its occluders, then blur, exposure and noise.
// Targets behind the camera, seen from the back or edge-on are neither drawn nor reported; parts behind the
// camera are clipped.
//
// Ownership: owned by whoever reads it (the AR session, a test); shares the scene read-only. Thread
// safety: one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sdk/ar/camera/CameraPath.h"
#include "sdk/ar/camera/FrameEffects.h"
#include "sdk/ar/camera/FrameSource.h"
#include "sdk/ar/camera/VirtualScene.h"

namespace sdk::ar {

struct VirtualCameraOptions {
    std::string name = "Virtual camera";
    CameraFacing facing = CameraFacing::Back;
    int width = 640;
    int height = 480;
    float fovDegrees = kDefaultFieldOfViewDegrees;  // horizontal
    double fps = 30;            // frames a second it films (a phone camera's); 0: a frame whenever it is read
    bool rgb = true;            // fill CameraFrame::rgb; off renders grey only, about three times faster
    std::uint64_t seed = 1;     // noise and occluder clutter (the background has the scene's own seed)
    bool loop = false;          // time wraps at the path's duration; otherwise the last pose holds
    float maxTiltDegrees = 88;  // more oblique targets count as edge-on
    float nearPlane = 0.01f;    // scene units
};

class VirtualCamera : public FrameSource {
public:
    VirtualCamera(std::shared_ptr<const VirtualScene> scene, CameraPath path, EffectSchedule effects = {},
                  VirtualCameraOptions options = {});
    VirtualCamera(VirtualScene scene, CameraPath path, EffectSchedule effects = {},
                  VirtualCameraOptions options = {});
    ~VirtualCamera() override;
    VirtualCamera(const VirtualCamera&) = delete;
    VirtualCamera& operator=(const VirtualCamera&) = delete;

    // Prepares the image pyramids and the background. Fails for a size or field of view out of range or a
    // missing scene.
    Result<CameraInfo> Open() override;
    void Close() override;
    bool IsOpen() const override;
    const CameraInfo& info() const override { return info_; }
    // index counts the reads since Open; timestamp is `seconds`. Truth lists every target at least partly
    // in the field of view (visibleFraction 0 when all of it is hidden), farthest first.
    Result<CameraFrame> Read(double seconds) override;

    // Without opening or drawing: where the camera is and what a frame at `seconds` would report.
    WorldPose PoseAt(double seconds) const;
    std::vector<TargetTruth> TruthAt(double seconds) const;

    const VirtualScene& scene() const { return *scene_; }
    const CameraPath& path() const { return path_; }
    const EffectSchedule& effects() const { return effects_; }
    const VirtualCameraOptions& options() const { return options_; }
    const CameraIntrinsics& intrinsics() const { return intrinsics_; }  // valid from construction

private:
    struct Impl;
    double PathTime(double seconds) const;

    std::shared_ptr<const VirtualScene> scene_;
    CameraPath path_;
    EffectSchedule effects_;
    VirtualCameraOptions options_;
    CameraIntrinsics intrinsics_;
    CameraInfo info_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sdk::ar
