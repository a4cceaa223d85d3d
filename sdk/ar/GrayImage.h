#pragma once
// GrayImage: an 8-bit single-channel image, the form camera frames and target images take in the tracker.
//
// Layout: row-major, TOP row first, no padding: pixel (x, y) is bytes[y * width + x], x from the left and
// y from the top, like engine::Texture2D. Ownership: plain value, owned by whoever holds it. Thread safety:
// none of its own; a const image may be read from many threads.

#include <cstdint>
#include <vector>

namespace engine {
class Texture2D;
}

namespace sdk::ar {

struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;

    GrayImage() = default;
    GrayImage(int width, int height, std::uint8_t fill = 0);

    // False when a side is not positive or bytes does not hold exactly width * height pixels.
    bool valid() const;
    std::uint8_t& at(int x, int y) { return bytes[static_cast<std::size_t>(y) * width + x]; }
    std::uint8_t at(int x, int y) const { return bytes[static_cast<std::size_t>(y) * width + x]; }

    // Luma (ITU-R BT.601 weights, integer), alpha ignored. An empty texture gives an empty image.
    static GrayImage FromTexture(const engine::Texture2D& texture);
    // Packed RGB (3 bytes a pixel) or RGBA (4), top row first; empty when the sizes do not agree.
    static GrayImage FromPixels(int width, int height, int bytesPerPixel, const std::uint8_t* pixels,
                                std::size_t size);
};

}  // namespace sdk::ar
