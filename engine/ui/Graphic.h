#pragma once
// Graphic: the base of what a canvas draws (Image, Text): a colour, whether it takes pointer hits, and
// the tint and alpha its controls cross-fade it with (a toggle's check mark, a button's colour tint).
//
// A graphic is drawn and hit through the RectTransform of its object, on the nearest enclosing canvas.
// Ownership: a component of its game object. Thread safety: main thread only.

#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/ui/Rect.h"

namespace engine::ui {

class Canvas;
class RectTransform;
struct UIDrawList;

class Graphic : public Behaviour {
public:
    Color color = Color::white();
    bool raycastTarget = true;
    Color tint = Color::white();  // set by the controls' colour transitions, multiplies color
    float crossFadeAlpha = 1.0f;  // set by controls that show and hide a graphic (toggle check marks)

    RectTransform* rectTransform() const;
    // The canvas it is drawn on: the nearest Canvas above (or on) its object; null if none.
    Canvas* canvas() const;
    // Opacity it is drawn with: colour alpha, tint, cross-fade and the canvas groups above it.
    float DrawnAlpha() const;
    // Drawn at all: active, enabled, on a canvas, and not fully transparent.
    bool IsVisible() const;

    // Appends what it draws at rect (screen pixels) with that opacity.
    virtual void Populate(UIDrawList& out, const Rect& screenRect, float alpha) const = 0;
    // Folds everything that changes what it draws into a running hash (FNV-1a).
    virtual std::uint64_t Hash(std::uint64_t h) const;

protected:
    Graphic() = default;
    Graphic(const Graphic& other) = default;
};

// FNV-1a over raw bytes, for the canvases' change signatures.
std::uint64_t HashBytes(std::uint64_t h, const void* data, std::size_t size);
template <typename T>
std::uint64_t HashValue(std::uint64_t h, const T& value) {
    return HashBytes(h, &value, sizeof value);
}

}  // namespace engine::ui
