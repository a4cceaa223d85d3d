#pragma once
// MarkerImagePainter: a marker picture from a seed: a noisy background under layers of rectangles,
// discs, rings and strokes in many grey levels and colours, inside a dark frame. Dense, high-contrast
// corners give the feature tracker plenty to hold on to, and distinct seeds give distinct images.
//
// Ownership: returns a texture the caller owns. Thread safety: any thread.

#include <cstdint>

#include "engine/rendering/Texture2D.h"

namespace vellora::content {

// An RGB24 image of the given size; the same seed and size give the same pixels.
engine::Texture2D PaintMarkerImage(std::uint32_t seed, int width = 480, int height = 360);

}  // namespace vellora::content
