#pragma once
// UIDrawList: what one canvas layer draws, as plain data the renderer turns into vertices: coloured or
// textured quads and text runs, in drawing order, in screen pixels (origin bottom-left).
// Thread safety: a plain value.

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/ui/Rect.h"
#include "engine/ui/TextTypes.h"

namespace engine {
class Texture2D;
}

namespace engine::ui {

class Graphic;

struct UIDrawItem {
    enum class Kind { Quad, Text };
    Kind kind = Kind::Quad;
    Rect rect;
    Color color;  // alpha already includes groups, tint and cross-fade
    const Graphic* source = nullptr;
    // Quads
    std::shared_ptr<Texture2D> texture;  // null: a plain colour
    bool filled = false;                 // drawn in part: fillAmount of its width from the left
    float fillAmount = 1.0f;
    // Text
    std::string text;
    std::string font;
    int fontSize = 0;  // after best fit
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.0f;
    std::vector<std::string> lines;  // the text broken into lines by the measurer
};

struct UIDrawList {
    int sortingOrder = 0;
    std::vector<UIDrawItem> items;
    std::uint64_t generation = 0;  // bumps on every rebuild, so a renderer can keep its vertex buffers
};

}  // namespace engine::ui
