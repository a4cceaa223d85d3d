#pragma once
// UiCommand: one thing the UI pass draws over the cameras: a quad (coloured, or a texture's rectangle,
// possibly filled in part) or a text run laid out by engine/text. In screen pixels, origin bottom-left.
// Where commands come from is the UI toolkit's business (SceneRenderer::SetUiSource).
// Thread safety: plain values.

#include <functional>
#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/text/TextLayout.h"

namespace engine {
class Texture2D;
}

namespace engine::render {

struct UiCommand {
    enum class Kind { Quad, Text };
    Kind kind = Kind::Quad;
    float x = 0, y = 0, width = 0, height = 0;
    Color color = Color::white();
    std::shared_ptr<Texture2D> texture;    // null: plain colour
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // texture rectangle, v from the top row
    float fillAmount = 1;                  // share of the width drawn, from the left
    text::TextSettings text;               // rectSize is taken from width x height
    const void* owner = nullptr;           // keys the text cache: the same owner re-shapes only on change
};

// Appends this frame's commands in drawing order (bottom first).
using UiSource = std::function<void(std::vector<UiCommand>&)>;

}  // namespace engine::render
