/*
 * Plays a video file by time: Read turns seconds into a frame number, grabs forward to that frame
 * and converts only that one to pixels. The decoder state lives in Impl, which exists only while
 * the source is open; Open installs it before its trial Read(0), because Read refuses without it.
 * The last decoded frame is cached, so further reads within its time cost only a copy. A step back
 * in time, or a loop, restarts the file from frame 0.
 */
#include "sdk/ar/camera/VideoFileSource.h"

#include <opencv2/videoio.hpp>

#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

#include "sdk/ar/camera/detail/Pixels.h"

namespace sdk::ar {

struct VideoFileSource::Impl {
    cv::VideoCapture capture;
    double fps = 30;
    std::int64_t next = 0;    // file frame number the next grab decodes
    std::int64_t count = -1;  // learnt at the end of the file
    std::int64_t lastFileIndex = -1;
    CameraFrame last;  // the frame decoded last, to hand out again while time stays within it

    // Also serves rewinds and loops, so it resets next and the cached index but keeps count, which
    // still describes the same file.
    bool Start(const std::string& path) {
        capture.release();
        next = 0;
        lastFileIndex = -1;
        try {
            // FFmpeg, else OpenCV's own Motion-JPEG reader. Not the generic probe: it would take printf
            // patterns in names as image sequences and try GStreamer pipelines, loudly.
            if (capture.open(path, cv::CAP_FFMPEG) && capture.isOpened()) return true;
            return capture.open(path, cv::CAP_OPENCV_MJPEG) && capture.isOpened();
        } catch (const cv::Exception&) {
            return false;
        }
    }
};

VideoFileSource::VideoFileSource(std::string path, VideoFileOptions options)
    : path_(std::move(path)), options_(options) {}

VideoFileSource::~VideoFileSource() = default;

Result<CameraInfo> VideoFileSource::Open() {
    using R = Result<CameraInfo>;
    Close();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path_, ec)) return R::Fail("no video file at " + path_);
    auto impl = std::make_unique<Impl>();
    if (!impl->Start(path_)) return R::Fail(path_ + ": not a video this build can decode");
    const double fps = impl->capture.get(cv::CAP_PROP_FPS);
    // A NaN, zero or implausible rate (1000 and up) fails the comparison and gives way to the
    // fallback, then to 30, so Read never divides by zero.
    impl->fps = fps > 0 && fps < 1000 ? fps : (options_.fallbackFps > 0 ? options_.fallbackFps : 30);
    impl_ = std::move(impl);
    // The first frame proves the file decodes and gives the true size (containers may not say).
    auto first = Read(0);
    if (!first) {
        impl_.reset();
        return R::Fail(path_ + ": " + first.error.message);
    }
    info_ = {};
    info_.name = std::filesystem::path(path_).filename().string();
    info_.facing = options_.facing;
    info_.width = first->image.width;
    info_.height = first->image.height;
    info_.intrinsics = IntrinsicsForFieldOfView(info_.width, info_.height, options_.fovDegrees);
    info_.fps = impl_->fps;
    return R::Ok(info_);
}

void VideoFileSource::Close() {
    impl_.reset();
}

bool VideoFileSource::IsOpen() const {
    return impl_ != nullptr;
}

std::int64_t VideoFileSource::frameCount() const {
    return impl_ ? impl_->count : -1;
}

Result<CameraFrame> VideoFileSource::Read(double seconds) {
    using R = Result<CameraFrame>;
    if (!impl_) return R::Fail("video file is not open");
    if (!std::isfinite(seconds)) return R::Fail("time is not a number");
    Impl& v = *impl_;
    // A hair of slack so that exactly k / fps lands on frame k despite rounding.
    const auto index = std::int64_t(std::floor(std::max(0.0, seconds) * v.fps + 1e-6));
    std::int64_t fileIndex = index;
    // With the length known to be 100 frames, index 250 gives file frame 50.
    if (options_.loop && v.count > 0) fileIndex = index % v.count;

    if (fileIndex != v.lastFileIndex) {
        // next is one past the last frame grabbed: after frame 9 it is 10, so a request for frame
        // 3 reopens the file and grabs 0 to 3.
        if (fileIndex < v.next && !v.Start(path_)) return R::Fail(path_ + ": cannot reopen to rewind");
        while (v.next <= fileIndex) {
            bool grabbed = false;
            try {
                grabbed = v.capture.grab();
            } catch (const cv::Exception&) {
            }
            if (grabbed) {
                ++v.next;
                continue;
            }
            // A failed grab marks the end, so the frames grabbed so far are the length: index 105
            // in a 100-frame file becomes 5, grabbed anew from frame 0. Should a later pass end
            // sooner, count shrinks each time, at worst to the failure at 0, so the loop
            // terminates.
            v.count = v.next;
            if (v.count == 0) return R::Fail("no decodable frames");
            if (!options_.loop) {
                return R::Fail("end of video after " + std::to_string(v.count) + " frames (" +
                               std::to_string(double(v.count) / v.fps) + " s)");
            }
            fileIndex = index % v.count;
            if (!v.Start(path_)) return R::Fail(path_ + ": cannot reopen to loop");
        }
        cv::Mat decoded;
        bool retrieved = false;
        try {
            retrieved = v.capture.retrieve(decoded) && !decoded.empty();
        } catch (const cv::Exception&) {
        }
        if (!retrieved || (decoded.type() != CV_8UC3 && decoded.type() != CV_8UC1)) {
            return R::Fail("cannot decode frame " + std::to_string(fileIndex));
        }
        auto pixels = detail::FromDecoded(decoded.data, decoded.cols, decoded.rows, decoded.step,
                                          decoded.channels(), options_.rgb);
        v.last = {};
        v.last.image = std::move(pixels.gray);
        v.last.rgb = std::move(pixels.rgb);
        v.lastFileIndex = fileIndex;
    }
    // The cache is copied, not moved, and index and time are set on the copy, since one file frame
    // gets a different index in each loop.
    CameraFrame frame = v.last;
    frame.index = index;
    frame.timestamp = double(index) / v.fps;
    return R::Ok(std::move(frame));
}

}  // namespace sdk::ar
