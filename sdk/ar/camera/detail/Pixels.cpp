/*
 * Converts decoded pixels to a packed grey image and, on request, packed RGB. ReadImageFile checks
 * and decodes a file, then passes the pixels to FromDecoded, which copies them, so the result does
 * not depend on the source buffer afterwards.
 */
#include "sdk/ar/camera/detail/Pixels.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <system_error>

namespace sdk::ar::detail {

DecodedImage FromDecoded(const std::uint8_t* pixels, int width, int height, std::size_t step, int channels,
                         bool withRgb) {
    DecodedImage out;
    // Unusable input, including 4-channel pixels, gives an empty image rather than an error.
    if (width <= 0 || height <= 0 || pixels == nullptr || (channels != 1 && channels != 3)) return out;
    // OpenCV only reads through this header; the pixels are not written.
    const cv::Mat in(height, width, channels == 1 ? CV_8UC1 : CV_8UC3, const_cast<std::uint8_t*>(pixels),
                     step);
    out.gray = GrayImage(width, height);
    // This header wraps the output's own bytes. The conversions below write in place only because
    // size and type already match; otherwise OpenCV would allocate a new buffer and leave the
    // output unfilled.
    cv::Mat gray(height, width, CV_8UC1, out.gray.bytes.data());
    if (channels == 1) {
        in.copyTo(gray);
    } else {
        cv::cvtColor(in, gray, cv::COLOR_BGR2GRAY);
    }
    if (withRgb) {
        out.rgb.resize(std::size_t(width) * std::size_t(height) * 3);
        cv::Mat rgb(height, width, CV_8UC3, out.rgb.data());
        cv::cvtColor(in, rgb, channels == 1 ? cv::COLOR_GRAY2RGB : cv::COLOR_BGR2RGB);
    }
    return out;
}

Result<DecodedImage> ReadImageFile(const std::string& path, bool withRgb) {
    using R = Result<DecodedImage>;
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return R::Fail(path + ": no such image file");
    cv::Mat decoded;
    try {
        // Always decoded in colour, so the grey image does not depend on whether rgb is wanted.
        decoded = cv::imread(path, cv::IMREAD_COLOR);
    } catch (const cv::Exception& e) {
        return R::Fail(path + ": cannot decode (" + e.what() + ")");
    }
    if (decoded.empty()) return R::Fail(path + ": not a readable PNG or JPEG image");
    return R::Ok(
        FromDecoded(decoded.data, decoded.cols, decoded.rows, decoded.step, decoded.channels(), withRgb));
}

}  // namespace sdk::ar::detail
