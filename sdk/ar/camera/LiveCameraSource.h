#pragma once
// LiveCameraSource: a V4L2 camera (/dev/videoN) through OpenCV. Read ignores the time asked for and returns
// the newest frame the device has delivered.
//
// Ownership: owned by whoever reads it (the AR session); holds the device while open. Thread safety: one
// thread at a time.

#include <cstdint>
#include <memory>
#include <string>

#include "sdk/ar/camera/FrameSource.h"

namespace sdk::ar {

struct LiveCameraOptions {
    int width = 640;  // asked of the driver; the frames have whatever size it grants
    int height = 480;
    double fps = 30;
    bool rgb = true;                                // fill CameraFrame::rgb
    float fovDegrees = kDefaultFieldOfViewDegrees;  // for the intrinsics reported, for want of calibration
    CameraFacing facing = CameraFacing::Back;
    std::string name;  // shown to the user; the device path when empty
};

class LiveCameraSource : public FrameSource {
public:
    explicit LiveCameraSource(std::string device, LiveCameraOptions options = {});  // "/dev/video0"
    ~LiveCameraSource() override;
    LiveCameraSource(const LiveCameraSource&) = delete;
    LiveCameraSource& operator=(const LiveCameraSource&) = delete;

    // Fails when the device does not exist, is not a V4L2 capture device, is busy, or delivers no frame.
    Result<CameraInfo> Open() override;
    void Close() override;
    bool IsOpen() const override;
    const CameraInfo& info() const override { return info_; }
    // The newest frame, timestamped `seconds`; index counts the frames read since Open.
    Result<CameraFrame> Read(double seconds) override;

    const std::string& device() const { return device_; }

private:
    struct Impl;
    std::string device_;
    LiveCameraOptions options_;
    CameraInfo info_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sdk::ar
