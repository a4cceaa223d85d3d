/*
 * Plays the images of a folder as if they were a video of fixed rate. Open lists and sorts the
 * files and decodes the first, whose size every later image must share. Read turns a time into a
 * running frame number and that into a file. The last decoded image is cached in last_, with
 * lastFile_ naming its file, so repeated reads of one frame do not touch the disk.
 */
#include "sdk/ar/camera/ImageFolderSource.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "sdk/ar/camera/detail/Pixels.h"

namespace sdk::ar {
namespace {

bool IsImageName(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // tolower is undefined for negative values, hence the unsigned char.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

}  // namespace

ImageFolderSource::ImageFolderSource(std::string folder, ImageFolderOptions options)
    : folder_(std::move(folder)), options_(options) {}

ImageFolderSource::~ImageFolderSource() = default;

Result<CameraInfo> ImageFolderSource::Open() {
    using R = Result<CameraInfo>;
    // Closing first means that a failed reopen leaves the source closed.
    Close();
    if (!(options_.fps > 0) || !std::isfinite(options_.fps))
        return R::Fail("image folder rate must be positive");
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder_, ec)) return R::Fail("no image folder at " + folder_);
    std::vector<fs::path> names;
    // Listing errors land in ec and end the loop, to be reported below, instead of throwing.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate code, so one entry whose type cannot be read is skipped without ending the
        // listing.
        std::error_code typeError;
        if (it->is_regular_file(typeError) && IsImageName(it->path())) names.push_back(it->path());
    }
    if (ec) return R::Fail(folder_ + ": cannot list (" + ec.message() + ")");
    if (names.empty()) return R::Fail(folder_ + ": no .png or .jpg images");
    // Directory order is unspecified. Names compare as text, so "10.png" comes before "2.png";
    // zero-padded numbers play in order.
    std::sort(names.begin(), names.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    files_.clear();
    for (const auto& n : names) files_.push_back(n.string());

    auto first = detail::ReadImageFile(files_.front(), options_.rgb);
    if (!first) {
        files_.clear();
        return R::Fail(first.error);
    }
    info_ = {};
    info_.name = fs::path(folder_).filename().string();
    // With a trailing slash, as in "shots/", the filename part is empty and the parent path yields
    // "shots".
    if (info_.name.empty()) info_.name = fs::path(folder_).parent_path().filename().string();
    info_.facing = options_.facing;
    info_.width = first->gray.width;
    info_.height = first->gray.height;
    info_.intrinsics = IntrinsicsForFieldOfView(info_.width, info_.height, options_.fovDegrees);
    info_.fps = options_.fps;
    last_ = {};
    last_.image = std::move(first.value->gray);
    last_.rgb = std::move(first.value->rgb);
    // Marks the image just decoded as cached, so a read at time 0 needs no second decode.
    lastFile_ = 0;
    open_ = true;
    return R::Ok(info_);
}

void ImageFolderSource::Close() {
    open_ = false;
    lastFile_ = -1;
    last_ = {};
}

Result<CameraFrame> ImageFolderSource::Read(double seconds) {
    using R = Result<CameraFrame>;
    if (!open_) return R::Fail("image folder is not open");
    if (!std::isfinite(seconds)) return R::Fail("time is not a number");
    const auto count = std::int64_t(files_.size());
    // The small addend absorbs rounding: 0.29 s at 100 fps multiplies to just under 29 and would
    // otherwise show frame 28. Negative times count as 0.
    const auto index = std::int64_t(std::floor(std::max(0.0, seconds) * options_.fps + 1e-6));
    if (index >= count && !options_.loop) {
        return R::Fail("end of folder after " + std::to_string(count) + " images (" +
                       std::to_string(double(count) / options_.fps) + " s)");
    }
    // When looping over 3 files, index 7 shows file 1, while the frame keeps the number 7.
    const std::int64_t file = index % count;
    if (file != lastFile_) {
        const std::string& path = files_[std::size_t(file)];
        auto image = detail::ReadImageFile(path, options_.rgb);
        if (!image) return R::Fail(image.error);
        if (image->gray.width != info_.width || image->gray.height != info_.height) {
            return R::Fail(path + ": " + std::to_string(image->gray.width) + "x" +
                           std::to_string(image->gray.height) + ", the folder's images are " +
                           std::to_string(info_.width) + "x" + std::to_string(info_.height));
        }
        // Replaced only after the decode and size check passed, so a failed read leaves last_ and
        // lastFile_ in step.
        last_ = {};
        last_.image = std::move(image.value->gray);
        last_.rgb = std::move(image.value->rgb);
        lastFile_ = file;
    }
    // A copy, so the cache survives the caller's use of the frame.
    CameraFrame frame = last_;
    frame.index = index;
    // The frame's own start, not the time asked for: 0.25 s at 10 fps gives index 2 and 0.2 s.
    frame.timestamp = double(index) / options_.fps;
    return R::Ok(std::move(frame));
}

}  // namespace sdk::ar
