#pragma once
// FrameSource: where camera frames come from. One interface for a video file, a folder of images, a live
// camera (/dev/videoN) and the virtual camera that films a known scene and reports ground truth.
//
// Time: a source is read at a time in seconds since it was opened (the AR session passes the player's
// clock, so simulated time drives recorded and virtual sources alike); a live camera ignores the time
// and returns its newest frame.
// Ownership: owned by the AR session (or a test/bench). Thread safety: one thread at a time; the session
// reads on its recognition worker.
//
// Sources: VideoFileSource, ImageFolderSource, LiveCameraSource, VirtualCamera; FrameSourceFactory.h picks
// one from the command line's camera argument, CameraRig switches among several.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sdk/ar/Geometry.h"
#include "sdk/ar/GrayImage.h"
#include "sdk/ar/PlanarPose.h"

namespace sdk::ar {

enum class CameraFacing { Back, Front };

// What the virtual camera knows about one target in a frame it rendered.
struct TargetTruth {
    std::string name{};
    Quad corners{};             // frame px, target's TL, TR, BR, BL (may lie partly outside the frame)
    float visibleFraction = 0;  // share of the target's area inside the frame and not occluded, 0..1
    float tiltDegrees = 0;      // angle between the view ray and the target's normal
    PlanarPose pose{};          // target in camera space, the frames of PlanarPose.h
    bool partlyBehind = false;  // part of it lies behind the camera: corners are then not its outline
};

struct CameraFrame {
    GrayImage image{};                // what the tracker sees
    std::vector<std::uint8_t> rgb{};  // packed RGB of the same size, top row first; empty for grey sources
    double timestamp = 0;             // seconds since the source opened (a file's: the frame's own time)
    // 0, 1, 2 ... in reading order. Files and folders give their own frame number, counted on across
    // loops, so a frame read twice (reading faster than the source's rate) keeps its number.
    std::int64_t index = 0;
    bool hasTruth = false;             // only the virtual camera knows what it filmed
    std::vector<TargetTruth> truth{};  // every target at least partly in the field of view, farthest first
};

struct CameraInfo {
    std::string name{};  // as shown to the user
    CameraFacing facing = CameraFacing::Back;
    int width = 0, height = 0;
    CameraIntrinsics intrinsics{};  // estimated (60 degrees across) when the source does not know better
    double fps = 0;                 // frames a second the source delivers; 0 when unknown (live)
};

inline constexpr float kDefaultFieldOfViewDegrees = 60.0f;

class FrameSource {
public:
    virtual ~FrameSource() = default;

    virtual Result<CameraInfo> Open() = 0;  // fails with a readable reason; a second Open reopens
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual const CameraInfo& info() const = 0;  // valid after a successful Open

    // The frame to show at `seconds` after opening. Fails at the end of a file or folder (unless it loops),
    // when the device stops, or when not open.
    virtual Result<CameraFrame> Read(double seconds) = 0;

    // For a source with a rate (info().fps > 0): the number of its frame at `seconds`, counted from 0, so
    // that a reader reads again only when a new frame is there; -1 for a source of unknown rate, whose
    // every read may bring a new frame. Valid after a successful Open.
    virtual std::int64_t FrameNumberAt(double seconds) const;
    // When frame `number` was filmed, for a source with a rate.
    double FrameTime(std::int64_t number) const;
};

// Intrinsics of a pinhole camera with the given horizontal field of view, square pixels, principal point
// at (width / 2, height / 2). All zero for a size or angle (0..180 exclusive) out of range.
CameraIntrinsics IntrinsicsForFieldOfView(int width, int height,
                                          float horizontalFovDegrees = kDefaultFieldOfViewDegrees);

}  // namespace sdk::ar
