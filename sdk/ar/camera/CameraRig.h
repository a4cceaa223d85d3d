#pragma once
// CameraRig: the cameras a device offers, one active at a time, for the UI's front/back toggle.
//
// Ownership: shares its sources with whoever reads the active one (the AR session); the rig opens and
// closes them. Thread safety: one thread at a time (the main thread); switching while another thread reads
// the active source is the caller's to prevent.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/ar/camera/FrameSource.h"

namespace sdk::ar {

class CameraRig {
public:
    // The camera's index. facing is how the UI offers it (sources only know theirs once open).
    int Add(std::shared_ptr<FrameSource> source, CameraFacing facing = CameraFacing::Back);

    int cameraCount() const { return int(cameras_.size()); }
    std::shared_ptr<FrameSource> camera(int index) const;   // null out of range
    CameraFacing facing(int index) const;                   // Back out of range
    std::optional<int> IndexOf(CameraFacing facing) const;  // the first camera facing that way

    int activeIndex() const { return active_; }  // -1 until a switch succeeds
    std::shared_ptr<FrameSource> active() const { return camera(active_); }
    std::optional<CameraFacing> activeFacing() const;

    // Opens that camera, then closes the one before. On failure the previous camera stays active and open.
    // Switching to the active camera, still open, only returns its info.
    Result<CameraInfo> Switch(int index);
    Result<CameraInfo> Switch(CameraFacing facing);
    Result<CameraInfo> Toggle();  // to the first camera facing the other way; fails when there is none

    Result<CameraFrame> Read(double seconds);  // from the active camera
    void Close();                              // closes the active camera; none is active afterwards

private:
    struct Entry {
        std::shared_ptr<FrameSource> source;
        CameraFacing facing;
    };
    std::vector<Entry> cameras_;
    int active_ = -1;
};

}  // namespace sdk::ar
