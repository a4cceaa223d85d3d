#pragma once
// Rect: an axis-aligned rectangle in screen pixels (origin bottom-left, y up) or layout units.
// Thread safety: a plain value.

#include "engine/math/Vector2.h"

namespace engine::ui {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace engine::ui
