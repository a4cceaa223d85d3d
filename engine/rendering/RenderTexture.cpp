/*
 * Holds the active render texture and the pixel reader, and implements Texture2D::ReadPixels() on
 * top of them. A read needs a reader set first; it takes the active texture as its source and
 * writes into the texture it is called on.
 */
#include "engine/rendering/RenderTexture.h"

namespace engine {

namespace {
RenderTexture*& Active() {
    static RenderTexture* active = nullptr;
    return active;
}
PixelReader& Reader() {
    static PixelReader reader;
    return reader;
}
}  // namespace

RenderTexture* RenderTexture::active() {
    return Active();
}
void RenderTexture::SetActive(RenderTexture* texture) {
    Active() = texture;
}
void SetPixelReader(PixelReader reader) {
    Reader() = std::move(reader);
}

bool Texture2D::ReadPixels(int x, int y, int width, int height, int destX, int destY) {
    // Only the destination is checked here; the source rectangle goes to the reader as given.
    if (!Reader() || width <= 0 || height <= 0 || destX < 0 || destY < 0 || destX + width > width_ ||
        destY + height > height_) {
        return false;
    }
    std::vector<Color32> pixels;
    if (!Reader()(PixelReadRequest{RenderTexture::active(), x, y, width, height}, pixels)) return false;
    // A reader that returns the wrong number of pixels fails the call before any pixel is written.
    if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return false;
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            // Rows are packed: at width 4, row 1 and column 2 read element 6.
            SetPixel(destX + col, destY + row, pixels[static_cast<std::size_t>(row * width + col)]);
        }
    }
    return true;
}

}  // namespace engine
