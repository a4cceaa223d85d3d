/*
 * Builds grayscale images from packed colour pixels, answering input whose sizes disagree with an
 * empty image.
 */
#include "sdk/ar/GrayImage.h"

#include "engine/rendering/Texture2D.h"

namespace sdk::ar {

// One non-positive side zeroes both, so the image is consistently empty. The byte count uses the
// members, which are declared, and so initialised, before bytes.
GrayImage::GrayImage(int w, int h, std::uint8_t fill)
    : width(w > 0 && h > 0 ? w : 0),
      height(w > 0 && h > 0 ? h : 0),
      bytes(static_cast<std::size_t>(width) * height, fill) {}

bool GrayImage::valid() const {
    return width > 0 && height > 0 && bytes.size() == static_cast<std::size_t>(width) * height;
}

GrayImage GrayImage::FromPixels(int w, int h, int bpp, const std::uint8_t* pixels, std::size_t size) {
    if (w <= 0 || h <= 0 || (bpp != 3 && bpp != 4) || pixels == nullptr ||
        size != static_cast<std::size_t>(w) * h * bpp) {
        return {};
    }
    GrayImage out(w, h);
    for (std::size_t i = 0, n = out.bytes.size(); i < n; ++i) {
        const std::uint8_t* p = pixels + i * bpp;
        // The weights add up to 256 and 128 rounds to nearest: white gives (65280 + 128) >> 8 =
        // 255, so the result fits a byte.
        out.bytes[i] = static_cast<std::uint8_t>((77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8);
    }
    return out;
}

GrayImage GrayImage::FromTexture(const engine::Texture2D& texture) {
    const auto& raw = texture.GetRawTextureData();
    return FromPixels(texture.width(), texture.height(), texture.bytesPerPixel(), raw.data(), raw.size());
}

}  // namespace sdk::ar
