/*
 * Captures frames from a V4L2 device through OpenCV and turns each one into a CameraFrame. Open
 * configures the capture, then calls Read once to learn the size the driver really grants, and
 * fills info_ from that frame. impl_ doubles as the open flag: it is null while closed, and Read
 * refuses to run without it. Later frames are held to the size found at Open.
 */
#include "sdk/ar/camera/LiveCameraSource.h"

#include <opencv2/videoio.hpp>

#include <filesystem>
#include <system_error>

#include "sdk/ar/camera/detail/Pixels.h"

namespace sdk::ar {

struct LiveCameraSource::Impl {
    cv::VideoCapture capture;
    std::int64_t frames = 0;
};

LiveCameraSource::LiveCameraSource(std::string device, LiveCameraOptions options)
    : device_(std::move(device)), options_(std::move(options)) {}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
LiveCameraSource::~LiveCameraSource() = default;

Result<CameraInfo> LiveCameraSource::Open() {
    using R = Result<CameraInfo>;
    Close();
    namespace fs = std::filesystem;
    std::error_code ec;
    // Checked first: OpenCV would try, print its own warnings and only then give up.
    if (!fs::exists(device_, ec)) return R::Fail("no camera at " + device_);
    if (!fs::is_character_file(device_, ec)) return R::Fail(device_ + " is not a camera device");
    auto impl = std::make_unique<Impl>();
    try {
        if (!impl->capture.open(device_, cv::CAP_V4L2) || !impl->capture.isOpened()) {
            return R::Fail(device_ + ": cannot open the camera (busy, or not a V4L2 capture device)");
        }
        impl->capture.set(cv::CAP_PROP_FRAME_WIDTH, options_.width);
        impl->capture.set(cv::CAP_PROP_FRAME_HEIGHT, options_.height);
        if (options_.fps > 0) impl->capture.set(cv::CAP_PROP_FPS, options_.fps);
        // One buffer: a read then waits for the next frame instead of returning a stale one.
        impl->capture.set(cv::CAP_PROP_BUFFERSIZE, 1);
    } catch (const cv::Exception& e) {
        return R::Fail(device_ + ": " + e.what());
    }
    // Read compares a frame with info_ only when info_.width is above 0. The size of an earlier
    // session must be cleared before the trial read, or a camera that now grants another size
    // could not be reopened.
    info_ = {};
    // Read works through impl_, so it is installed before the trial read and dropped again if that
    // fails.
    impl_ = std::move(impl);
    auto first = Read(0);
    if (!first) {
        impl_.reset();
        return R::Fail(first.error);
    }
    // The trial frame took number 0; counting restarts so that the caller's first frame gets index
    // 0.
    impl_->frames = 0;
    info_.name = options_.name.empty() ? device_ : options_.name;
    info_.facing = options_.facing;
    info_.width = first->image.width;
    info_.height = first->image.height;
    info_.intrinsics = IntrinsicsForFieldOfView(info_.width, info_.height, options_.fovDegrees);
    return R::Ok(info_);
}

void LiveCameraSource::Close() {
    impl_.reset();
}

bool LiveCameraSource::IsOpen() const {
    return impl_ != nullptr;
}

Result<CameraFrame> LiveCameraSource::Read(double seconds) {
    using R = Result<CameraFrame>;
    if (!impl_) return R::Fail("camera is not open");
    cv::Mat decoded;
    bool read = false;
    try {
        read = impl_->capture.read(decoded) && !decoded.empty();
    } catch (const cv::Exception& e) {
        return R::Fail(device_ + ": " + e.what());
    }
    if (!read) return R::Fail(device_ + ": the camera delivered no frame");
    if (decoded.type() != CV_8UC3 && decoded.type() != CV_8UC1) {
        return R::Fail(device_ + ": unexpected pixel format");
    }
    if (info_.width > 0 && (decoded.cols != info_.width || decoded.rows != info_.height)) {
        return R::Fail(device_ + ": the frame size changed");
    }
    auto pixels = detail::FromDecoded(decoded.data, decoded.cols, decoded.rows, decoded.step,
                                      decoded.channels(), options_.rgb);
    CameraFrame frame;
    frame.image = std::move(pixels.gray);
    frame.rgb = std::move(pixels.rgb);
    frame.timestamp = seconds;
    // Reached only by a delivered frame, so failed reads leave no gaps in the numbering.
    frame.index = impl_->frames++;
    return R::Ok(std::move(frame));
}

}  // namespace sdk::ar
