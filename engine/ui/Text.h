#pragma once
// Text: a UI label: its string, font size, colour, alignment, wrapping and best fit. Glyphs are shaped
// and drawn by the renderer; the toolkit measures through the installed ITextMeasurer (TextTypes.h).
//
// Best fit (resizeTextForBestFit) picks the largest size from resizeTextMaxSize down to
// resizeTextMinSize at which the text fits its rectangle.
// Ownership: a component of its game object. Thread safety: main thread only.

#include <string>

#include "engine/core/FieldTable.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextTypes.h"

namespace engine::ui {

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }
    Text(const Text& other) = default;

    static const FieldTable& Fields();  // see FieldTable.h

    std::string text;
    std::string font;  // a family name for the renderer; empty: the default UI font
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing = 1.0f;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;

    // The size it is drawn at inside a box of that size (best fit applied).
    int FontSizeFor(Vector2 boxSize) const;

    void Populate(UIDrawList& out, const Rect& screenRect, float alpha) const override;
    std::uint64_t Hash(std::uint64_t h) const override;
};

}  // namespace engine::ui
