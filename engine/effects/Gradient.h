#pragma once
// Gradient: colour and alpha keys over [0, 1]. Plain value; any thread.

#include <vector>

#include "engine/math/Color.h"

namespace engine {

struct GradientColorKey {
    Color color;
    float time = 0.0f;
};

struct GradientAlphaKey {
    float alpha = 0.0f;
    float time = 0.0f;
};

struct Gradient {
    // White and opaque from start to end, as a new gradient in the engine.
    std::vector<GradientColorKey> colorKeys{{Color::white(), 0.0f}, {Color::white(), 1.0f}};
    std::vector<GradientAlphaKey> alphaKeys{{1.0f, 0.0f}, {1.0f, 1.0f}};

    void SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
        colorKeys = std::move(colors);
        alphaKeys = std::move(alphas);
    }
    // Linear between keys, clamped at the ends.
    Color Evaluate(float time) const;
};

}  // namespace engine
