/*
 * Decodes, edits and encodes pixel buffers, with OpenCV doing the file formats. LoadImage checks
 * the signature and the claimed size, decodes, converts to RGB order and only then replaces the
 * texture's state; Encode runs the opposite way for PNG and JPEG. The methods rely on pixels_
 * holding exactly width * height * bytesPerPixel bytes. Mutators raise the revision before their
 * checks, so a refused call moves it too.
 */
#include "engine/rendering/Texture2D.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

namespace engine {

namespace {

// Zero is a valid side, which is what lets the constructor fall back to an empty texture.
bool ValidSize(int width, int height) {
    return width >= 0 && height >= 0 && width <= Texture2D::kMaxSize && height <= Texture2D::kMaxSize;
}

bool LooksLikePng(std::string_view bytes) {
    // substr stops at the end of the data, so input shorter than the signature compares unequal
    // instead of being read past its end.
    return bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
}

bool LooksLikeJpeg(std::string_view bytes) {
    return bytes.substr(0, 3) == std::string_view("\xff\xd8\xff", 3);
}

// libjpeg pads a cut-short file with grey and reports success, so a JPEG must at least carry its end marker.
bool HasJpegEnd(std::string_view bytes) {
    // The marker may stand anywhere, so files with extra bytes after it are accepted.
    return bytes.rfind(std::string_view("\xff\xd9", 2)) != std::string_view::npos;
}

// The caller must make sure that at + size bytes exist. The cast to an unsigned byte keeps values
// from 0x80 up from being sign-extended: bytes 0x01 0x40 give 1 * 256 + 64 = 320.
std::uint32_t BigEndian(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The size a file claims, read before decoding so a small download cannot make us allocate gigabytes.
// Nothing when the header cannot be found.
std::optional<std::pair<std::uint32_t, std::uint32_t>> ClaimedSize(std::string_view bytes, bool png) {
    if (png) {
        // The signature takes 8 bytes and the first chunk's length 4, so its type is at 12, the
        // width at 16 and the height at 20, ending at byte 24.
        if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
        return std::pair{BigEndian(bytes, 16, 4), BigEndian(bytes, 20, 4)};
    }
    // JPEG: walk the marker segments to the first start-of-frame.
    std::size_t at = 2;
    // Starts past the two-byte start marker; each round needs four readable bytes, two for the
    // marker and two for the length.
    while (at + 4 <= bytes.size()) {
        if (static_cast<std::uint8_t>(bytes[at]) != 0xff) return std::nullopt;
        const std::uint8_t marker = static_cast<std::uint8_t>(bytes[at + 1]);
        if (marker == 0xff) {  // fill byte
            ++at;
            continue;
        }
        const std::uint32_t length = BigEndian(bytes, at + 2, 2);
        // The start-of-frame markers are 0xc0 to 0xcf, except 0xc4 (Huffman tables), 0xc8
        // (reserved) and 0xcc (arithmetic coding settings), which carry no image size.
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            // In a frame segment the sample precision is at offset 4, the height at 5 and the
            // width at 7, so nine bytes are needed. The height comes first in the file but second
            // in the returned pair.
            if (at + 9 > bytes.size()) return std::nullopt;
            return std::pair{BigEndian(bytes, at + 7, 2), BigEndian(bytes, at + 5, 2)};
        }
        if (marker == 0xda || length < 2) return std::nullopt;  // image data before any frame header
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // is followed by one at 20.
        at += 2 + length;
    }
    return std::nullopt;
}

// The decoder's output as 8-bit RGB(A) in file order; empty when the layout is not one we hold.
cv::Mat ToRgb8(const cv::Mat& decoded) {
    cv::Mat eight;
    if (decoded.depth() == CV_8U) {
        eight = decoded;
    } else if (decoded.depth() == CV_16U) {
        // 65535 / 257 is exactly 255, so the full 16-bit range maps onto the full 8-bit range.
        decoded.convertTo(eight, CV_8U, 1.0 / 257.0);
    } else {
        return {};
    }
    cv::Mat rgb;
    switch (eight.channels()) {
        case 1:
            cv::cvtColor(eight, rgb, cv::COLOR_GRAY2RGB);
            break;
        case 3:
            cv::cvtColor(eight, rgb, cv::COLOR_BGR2RGB);
            break;
        case 4:
            cv::cvtColor(eight, rgb, cv::COLOR_BGRA2RGBA);
            break;
        default:
            return {};
    }
    return rgb;
}

}  // namespace

int BytesPerPixel(TextureFormat format) {
    return format == TextureFormat::RGB24 ? 3 : 4;
}

const char* ToString(TextureFormat format) {
    return format == TextureFormat::RGB24 ? "RGB24" : "RGBA32";
}

Texture2D::Texture2D(int width, int height, TextureFormat format, std::string name)
    : Object(std::move(name)) {
    // An out-of-range size is refused, and the second call then sets an empty texture that keeps
    // the requested format.
    if (!Reinitialize(width, height, format)) Reinitialize(0, 0, format);
}

bool Texture2D::Reinitialize(int width, int height, TextureFormat format) {
    ++revision_;
    if (!ValidSize(width, height)) return false;
    width_ = width;
    height_ = height;
    format_ = format;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                       static_cast<std::size_t>(BytesPerPixel(format)),
                   0);
    return true;
}

// Does no range check, so callers clamp or test first. In an RGB24 texture 4 wide, pixel (2, 1)
// starts at (1 * 4 + 2) * 3 = 18.
std::size_t Texture2D::Offset(int x, int y) const {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) *
           static_cast<std::size_t>(bytesPerPixel());
}

bool Texture2D::LoadImage(std::string_view bytes) {
    ++revision_;
    const bool png = LooksLikePng(bytes);
    if (!png && !(LooksLikeJpeg(bytes) && HasJpegEnd(bytes))) return false;
    // The byte count becomes an int column count in the Mat below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
    const auto claimed = ClaimedSize(bytes, png);
    if (!claimed || claimed->first == 0 || claimed->second == 0 ||
        claimed->first > static_cast<std::uint32_t>(kMaxSize) ||
        claimed->second > static_cast<std::uint32_t>(kMaxSize)) {
        return false;
    }
    cv::Mat rgb;
    try {
        // imdecode only reads its input; the cast is for its non-const Mat view.
        const cv::Mat encoded(1, static_cast<int>(bytes.size()), CV_8U,
                              const_cast<char*>(bytes.data()));  // NOLINT
        // IMREAD_UNCHANGED keeps alpha and 16-bit samples, which ToRgb8 then sorts out.
        const cv::Mat decoded = cv::imdecode(encoded, cv::IMREAD_UNCHANGED);
        if (decoded.empty() || decoded.dims != 2) return false;
        rgb = ToRgb8(decoded);
    } catch (const std::exception&) {  // cv::Exception, or no memory for the pixels
        return false;
    }
    // The decoded size is checked again, because the earlier test saw only what the header
    // claimed.
    if (rgb.empty() || !ValidSize(rgb.cols, rgb.rows)) return false;
    const TextureFormat format = rgb.channels() == 4 ? TextureFormat::RGBA32 : TextureFormat::RGB24;
    std::vector<std::uint8_t> pixels(rgb.total() * rgb.elemSize());
    const std::size_t rowBytes = static_cast<std::size_t>(rgb.cols) * rgb.elemSize();
    // Copied row by row because Mat rows may be padded, while pixels_ has no gaps.
    for (int y = 0; y < rgb.rows; ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * rowBytes, rgb.ptr(y), rowBytes);
    // The members change only from here on, so each earlier false return leaves size, format and
    // pixels as they were.
    width_ = rgb.cols;
    height_ = rgb.rows;
    format_ = format;
    pixels_ = std::move(pixels);
    return true;
}

namespace {

std::string Encode(const Texture2D& texture, const char* extension, const std::vector<int>& params,
                   bool keepAlpha) {
    if (texture.width() == 0 || texture.height() == 0) return {};
    const bool alpha = texture.format() == TextureFormat::RGBA32;
    // A read-only view of our pixels; cvtColor writes a fresh BGR(A) copy for the encoder.
    const cv::Mat view(texture.height(), texture.width(), alpha ? CV_8UC4 : CV_8UC3,
                       const_cast<std::uint8_t*>(texture.GetRawTextureData().data()));  // NOLINT
    try {
        cv::Mat bgr;
        if (!alpha) {
            cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
        } else {
            // Without keepAlpha the fourth channel is just dropped: colours are not blended with a
            // background, so a transparent red pixel comes out plain red.
            cv::cvtColor(view, bgr, keepAlpha ? cv::COLOR_RGBA2BGRA : cv::COLOR_RGBA2BGR);
        }
        std::vector<std::uint8_t> out;
        if (!cv::imencode(extension, bgr, out, params)) return {};
        return std::string(out.begin(), out.end());
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

std::string Texture2D::EncodeToPNG() const {
    return Encode(*this, ".png", {}, true);
}

std::string Texture2D::EncodeToJPG(int quality) const {
    return Encode(*this, ".jpg", {cv::IMWRITE_JPEG_QUALITY, std::clamp(quality, 1, 100)}, false);
}

Color32 Texture2D::GetPixel(int x, int y) const {
    // Must come before the clamps: with a zero side the upper bound would be -1, below the lower
    // one, which std::clamp does not allow.
    if (width_ == 0 || height_ == 0) return {};
    const std::uint8_t* p =
        pixels_.data() + Offset(std::clamp(x, 0, width_ - 1), std::clamp(y, 0, height_ - 1));
    return {p[0], p[1], p[2], format_ == TextureFormat::RGBA32 ? p[3] : std::uint8_t{255}};
}

void Texture2D::SetPixel(int x, int y, Color32 color) {
    ++revision_;
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = pixels_.data() + Offset(x, y);
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    if (format_ == TextureFormat::RGBA32) p[3] = color.a;
}

std::vector<Color32> Texture2D::GetPixels32() const {
    std::vector<Color32> out;
    out.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) out.push_back(GetPixel(x, y));
    }
    return out;
}

// The count is checked before any pixel is written. Each SetPixel also raises the revision, so
// filling a 2 x 2 texture moves it by 5.
bool Texture2D::SetPixels32(const std::vector<Color32>& colors) {
    ++revision_;
    if (colors.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) return false;
    std::size_t i = 0;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) SetPixel(x, y, colors[i++]);
    }
    return true;
}

// Takes over the caller's buffer; size and format stay, so the bytes must already be in the
// current format.
bool Texture2D::LoadRawTextureData(std::vector<std::uint8_t> bytes) {
    ++revision_;
    if (bytes.size() != pixels_.size()) return false;
    pixels_ = std::move(bytes);
    return true;
}

}  // namespace engine
