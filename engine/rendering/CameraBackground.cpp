/*
 * Stores an incoming video frame in the background's texture, making a new texture only when the
 * size or format differs.
 */
#include "engine/rendering/CameraBackground.h"

#include <cstring>

namespace engine {

void CameraBackground::SetFrame(const std::uint8_t* rgb, int width, int height, std::int64_t index) {
    if (!image || image->width() != width || image->height() != height ||
        image->format() != TextureFormat::RGB24) {
        image = std::make_shared<Texture2D>(width, height, TextureFormat::RGB24, "CameraFrame");
    }
    // Widening before the multiplication keeps the byte count out of int arithmetic.
    std::vector<std::uint8_t> bytes(rgb, rgb + static_cast<std::size_t>(width) * height * 3);
    image->LoadRawTextureData(std::move(bytes));
    frameIndex = index;
}

}  // namespace engine
