#pragma once
// Seeded clutter (rectangles, discs and strokes in random colours on a gradient) for the virtual camera's
// background wall and occluders. Pure function, any thread.

#include <cstdint>

#include "sdk/ar/camera/detail/Pixels.h"

namespace sdk::ar::detail {

// Tiles seamlessly: the right edge runs on into the left and the bottom into the top.
DecodedImage MakeClutter(std::uint32_t seed, int width, int height, bool withRgb);

}  // namespace sdk::ar::detail
