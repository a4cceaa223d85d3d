#pragma once
// VideoFileSource: the frames of a video file (whatever the system's OpenCV/FFmpeg decodes), at the file's
// own rate: the frame for `seconds` is the latest whose timestamp (frame number / fps) is not after it.
// Decodes forward only; asking for an earlier time reopens the file and decodes up to it again.
//
// Ownership: owned by whoever reads it (the AR session, a test). Thread safety: one thread at a time.

#include <cstdint>
#include <memory>
#include <string>

#include "sdk/ar/camera/FrameSource.h"

namespace sdk::ar {

struct VideoFileOptions {
    bool loop = false;                              // start over at the end instead of failing
    bool rgb = true;                                // fill CameraFrame::rgb
    double fallbackFps = 30;                        // when the file does not tell its rate
    float fovDegrees = kDefaultFieldOfViewDegrees;  // for the intrinsics reported, for want of calibration
    CameraFacing facing = CameraFacing::Back;
};

class VideoFileSource : public FrameSource {
public:
    explicit VideoFileSource(std::string path, VideoFileOptions options = {});
    ~VideoFileSource() override;
    VideoFileSource(const VideoFileSource&) = delete;
    VideoFileSource& operator=(const VideoFileSource&) = delete;

    // Fails for a missing file, one no decoder opens, or one without a single decodable frame.
    Result<CameraInfo> Open() override;
    void Close() override;
    bool IsOpen() const override;
    const CameraInfo& info() const override { return info_; }
    // Past the last frame: fails ("end of video ...") or, looping, starts over; the frame's index counts
    // on across loops and its timestamp is index / fps.
    Result<CameraFrame> Read(double seconds) override;

    const std::string& path() const { return path_; }
    std::int64_t frameCount() const;  // frames in the file once its end has been reached, else -1

private:
    struct Impl;
    std::string path_;
    VideoFileOptions options_;
    CameraInfo info_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sdk::ar
