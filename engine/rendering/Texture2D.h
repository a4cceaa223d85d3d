#pragma once
// Texture2D: an image asset held in memory as 8-bit RGBA or RGB pixels, decoded from and encoded to
// PNG and JPEG.
//
// Pixel layout: row-major, TOP row first, no padding between rows. Pixel (x, y) has x counted from the
// left edge and y from the TOP edge, and starts at byte (y * width + x) * bytesPerPixel; channels are in
// R, G, B(, A) order. This is the order image files store, so decoded bytes need no flip.
//
// Ownership: an asset, owned by whoever made it (the caller, a download, a bundle), usually through a
// std::shared_ptr so sprites can share it. Thread safety: main thread only; a texture may be built on a
// worker and handed over, as long as only one thread touches it at a time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"

namespace engine {

enum class TextureFormat {
    RGBA32,  // 4 bytes a pixel: R, G, B, A
    RGB24,   // 3 bytes a pixel: R, G, B (reads as opaque)
};

int BytesPerPixel(TextureFormat format);
const char* ToString(TextureFormat format);

class Texture2D : public Object {
public:
    static constexpr int kMaxSize = 16384;  // per side, like the engine's largest texture

    // Sizes outside [0, kMaxSize] become 0. Pixels start transparent black (RGB24: black).
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, std::string name = {});
    Texture2D(const Texture2D& other) = default;  // a new asset with the same pixels

    int width() const { return width_; }
    int height() const { return height_; }
    TextureFormat format() const { return format_; }
    int bytesPerPixel() const { return BytesPerPixel(format_); }

    // Decodes a PNG or JPEG; size and format follow the image (RGBA32 when it has alpha, else RGB24).
    // Returns false, leaving the texture as it was, for anything else or a damaged or truncated file.
    bool LoadImage(std::string_view bytes);
    // Empty when the texture is empty or encoding fails. PNG keeps alpha; JPEG drops it.
    std::string EncodeToPNG() const;
    std::string EncodeToJPG(int quality = 75) const;  // quality clamped to [1, 100]

    // (x, y) from the top-left corner; out-of-range coordinates are clamped to the edge. Clear on an empty
    // texture.
    Color32 GetPixel(int x, int y) const;
    // Out-of-range coordinates are ignored. RGB24 drops the alpha.
    void SetPixel(int x, int y, Color32 color);
    // All pixels in the layout above.
    std::vector<Color32> GetPixels32() const;
    // False (and nothing changes) unless there is exactly one colour per pixel.
    bool SetPixels32(const std::vector<Color32>& colors);

    // The bytes in the layout above; valid until the texture changes size or format.
    const std::vector<std::uint8_t>& GetRawTextureData() const { return pixels_; }
    // False (and nothing changes) unless the size is width * height * bytesPerPixel.
    bool LoadRawTextureData(std::vector<std::uint8_t> bytes);

    // New size (and format); the pixels are reset as in the constructor. False for sizes out of range.
    bool Reinitialize(int width, int height, TextureFormat format);
    bool Reinitialize(int width, int height) { return Reinitialize(width, height, format_); }
    bool Resize(int width, int height) { return Reinitialize(width, height); }
    bool Resize(int width, int height, TextureFormat format) { return Reinitialize(width, height, format); }

    // Marks the CPU copy as final: the renderer uploads it again before its next use.
    void Apply() { ++revision_; }
    // Bumped by every change of the pixels; the renderer re-uploads when it moves.
    std::uint64_t revision() const { return revision_; }

    // Copies width x height pixels of what was last drawn into RenderTexture::active (the screen when none
    // is active) from (x, y), counted from that target's top-left corner, to (destX, destY) here. False
    // (nothing changes) when nothing draws or the rectangle leaves either image.
    bool ReadPixels(int x, int y, int width, int height, int destX, int destY);

private:
    std::size_t Offset(int x, int y) const;

    std::uint64_t revision_ = 0;
    int width_ = 0;
    int height_ = 0;
    TextureFormat format_ = TextureFormat::RGBA32;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace engine
