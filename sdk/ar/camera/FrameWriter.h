#pragma once
// FrameWriter: records frames as a video file (Motion-JPEG in .avi, which every OpenCV build writes) or as
// single image files, to replay a run later through VideoFileSource or ImageFolderSource.
//
// Ownership: owned by whoever records; holds the file while open. Thread safety: one thread at a time.

#include <memory>
#include <string>

#include "sdk/ar/camera/FrameSource.h"

namespace sdk::ar {

class FrameWriter {
public:
    FrameWriter();
    ~FrameWriter();  // closes the video
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Each returns an empty string on success, else the reason.
    std::string OpenVideo(const std::string& path, int width, int height, double fps);
    std::string Write(const CameraFrame& frame);  // in colour when it has rgb; must have the video's size
    void Close();
    bool IsOpen() const;
    int framesWritten() const { return frames_; }

    // One frame as a .png or .jpg, by the path's extension.
    static std::string WriteImage(const std::string& path, const CameraFrame& frame);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int frames_ = 0;
};

}  // namespace sdk::ar
