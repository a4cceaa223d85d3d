#pragma once
// ImageFolderSource: a folder of still images (.png, .jpg, .jpeg, any case) played as a video at a fixed
// rate, in the order of their file names. Every image must have the size of the first.
//
// Ownership: owned by whoever reads it (the AR session, a test). Thread safety: one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sdk/ar/camera/FrameSource.h"

namespace sdk::ar {

struct ImageFolderOptions {
    double fps = 30;                                // image k is shown from k / fps on
    bool loop = false;                              // start over after the last image instead of failing
    bool rgb = true;                                // fill CameraFrame::rgb
    float fovDegrees = kDefaultFieldOfViewDegrees;  // for the intrinsics reported
    CameraFacing facing = CameraFacing::Back;
};

class ImageFolderSource : public FrameSource {
public:
    explicit ImageFolderSource(std::string folder, ImageFolderOptions options = {});
    ~ImageFolderSource() override;

    // Lists the folder and decodes the first image. Fails for a missing folder, one without images, or a
    // first image that does not decode.
    Result<CameraInfo> Open() override;
    void Close() override;
    bool IsOpen() const override { return open_; }
    const CameraInfo& info() const override { return info_; }
    // Fails naming the file when an image does not decode or has another size; past the last image,
    // fails ("end of folder ...") unless looping. index counts on across loops.
    Result<CameraFrame> Read(double seconds) override;

    const std::vector<std::string>& files() const { return files_; }  // full paths, valid after Open

private:
    std::string folder_;
    ImageFolderOptions options_;
    CameraInfo info_;
    bool open_ = false;
    std::vector<std::string> files_;
    std::int64_t lastFile_ = -1;  // the image decoded last, kept for reads within its time
    CameraFrame last_;
};

}  // namespace sdk::ar
