#pragma once
// Real photographs for the tracker suites: OpenCV's sample data (Debian's opencv-doc).

#include <filesystem>

#include "engine/io/Files.h"
#include "engine/rendering/Texture2D.h"
#include "sdk/ar/GrayImage.h"

namespace sdk::ar::testing {

inline const std::filesystem::path kPhotos = "/usr/share/doc/opencv-doc/examples/data";

// The photo in grey; empty when it is missing or does not decode.
inline GrayImage ReadImage(const std::filesystem::path& file) {
    const auto bytes = engine::ReadFileBytes(file);
    engine::Texture2D texture(0, 0);
    if (!bytes || !texture.LoadImage(*bytes)) return {};
    return GrayImage::FromTexture(texture);
}

}  // namespace sdk::ar::testing
