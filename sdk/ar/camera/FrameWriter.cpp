/*
 * Writes camera frames through OpenCV, either into one open video or as single images. Both routes
 * convert the frame with ToBgr first. A video needs OpenVideo before Write; impl_ exists only
 * while one is open and remembers the size that frames must have. OpenCV exceptions from opening
 * and writing are caught and returned as text.
 */
#include "sdk/ar/camera/FrameWriter.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <cmath>

namespace sdk::ar {
namespace {

// The frame as OpenCV writes it: BGR, or grey when there is no colour. Empty for an invalid frame.
cv::Mat ToBgr(const CameraFrame& frame) {
    const GrayImage& image = frame.image;
    if (!image.valid()) return {};
    if (frame.rgb.size() == image.bytes.size() * 3) {
        cv::Mat bgr;
        // The Mat constructor wants a non-const pointer; the pixels are only read.
        cv::cvtColor(cv::Mat(image.height, image.width, CV_8UC3, const_cast<std::uint8_t*>(frame.rgb.data())),
                     bgr, cv::COLOR_RGB2BGR);
        return bgr;
    }
    // Cloned so that the result owns its pixels instead of pointing into the frame.
    return cv::Mat(image.height, image.width, CV_8UC1, const_cast<std::uint8_t*>(image.bytes.data())).clone();
}

}  // namespace

struct FrameWriter::Impl {
    cv::VideoWriter video;
    int width = 0, height = 0;
};

FrameWriter::FrameWriter() = default;
// Defined here, where Impl is complete, as unique_ptr needs that to delete it.
FrameWriter::~FrameWriter() = default;

std::string FrameWriter::OpenVideo(const std::string& path, int width, int height, double fps) {
    // Ends any earlier video, even if the arguments are then refused.
    Close();
    if (width <= 0 || height <= 0) return "video size must be positive";
    if (!(fps > 0) || !std::isfinite(fps)) return "video rate must be positive";
    auto impl = std::make_unique<Impl>();
    try {
        if (!impl->video.open(path, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), fps, cv::Size(width, height),
                              true)) {
            return path + ": cannot write a video there";
        }
    } catch (const cv::Exception& e) {
        return path + ": " + e.what();
    }
    impl->width = width;
    impl->height = height;
    // Set only once the file has opened, so after a failure IsOpen is false.
    impl_ = std::move(impl);
    frames_ = 0;
    return {};
}

std::string FrameWriter::Write(const CameraFrame& frame) {
    if (!impl_) return "no video is open";
    if (frame.image.width != impl_->width || frame.image.height != impl_->height) {
        return "frame is " + std::to_string(frame.image.width) + "x" + std::to_string(frame.image.height) +
               ", the video " + std::to_string(impl_->width) + "x" + std::to_string(impl_->height);
    }
    cv::Mat bgr = ToBgr(frame);
    if (bgr.empty()) return "invalid frame";
    // The video was opened for colour, so grey frames are expanded to three channels.
    if (bgr.channels() == 1) cv::cvtColor(bgr, bgr, cv::COLOR_GRAY2BGR);
    try {
        impl_->video.write(bgr);
    } catch (const cv::Exception& e) {
        return e.what();
    }
    ++frames_;
    return {};
}

void FrameWriter::Close() {
    // Destroying the VideoWriter finishes the file. The frame count stays readable until the next
    // successful OpenVideo.
    impl_.reset();
}

bool FrameWriter::IsOpen() const {
    return impl_ != nullptr;
}

std::string FrameWriter::WriteImage(const std::string& path, const CameraFrame& frame) {
    const cv::Mat bgr = ToBgr(frame);
    if (bgr.empty()) return "invalid frame";
    try {
        if (!cv::imwrite(path, bgr)) return path + ": cannot write the image";
    } catch (const cv::Exception& e) {
        return path + ": " + e.what();
    }
    return {};
}

}  // namespace sdk::ar
