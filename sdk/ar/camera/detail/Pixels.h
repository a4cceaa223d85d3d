#pragma once
// Decoded pixels into the sdk's image forms, shared by the camera sources and the virtual scene. Keeps
// OpenCV inside Pixels.cpp. Pure functions, any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sdk/ar/Geometry.h"
#include "sdk/ar/GrayImage.h"

namespace sdk::ar::detail {

struct DecodedImage {
    GrayImage gray;
    std::vector<std::uint8_t> rgb;  // packed RGB, top row first; empty unless asked for
};

// From pixels as OpenCV decodes them: BGR (3 channels) or grey (1), rows `step` bytes apart. Grey pixels
// asked for in colour give equal channels.
DecodedImage FromDecoded(const std::uint8_t* pixels, int width, int height, std::size_t step, int channels,
                         bool withRgb);

// A .png or .jpg from disk; fails naming the path and why.
Result<DecodedImage> ReadImageFile(const std::string& path, bool withRgb);

}  // namespace sdk::ar::detail
