#pragma once
// Text layout: shaping (HarfBuzz), font fallback per script (fontconfig: Noto Sans CJK for Korean, Chinese
// and Japanese, a Thai font, a Latin UI font), wrapping, alignment in a rectangle, best fit, line spacing,
// and the glyph atlas the glyphs are rasterised into (FreeType). UI code measures with Measure(); the
// renderer draws Layout()'s quads.
//
// Ownership: TextEngine::Shared() is process-wide and owns the fonts and the atlas.
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/text/TextAlignment.h"

namespace engine {
class Texture2D;
}

namespace engine::text {

struct TextSettings {
    std::string text;  // UTF-8; '\n' breaks lines
    float fontSize = 14;
    float lineSpacing = 1;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool bestFit = false;  // largest size in [minSize, maxSize] whose text fits the rectangle
    int minSize = 10;
    int maxSize = 40;
    Vector2 rectSize{160, 30};  // the box to lay out in, in pixels
    // "ko", "ja", "zh-Hans", "zh-Hant", "th", "en"...: picks the Han glyph style; empty guesses from the
    // text.
    std::string language;
    // A font family asked for by name ("Material Icons"): its glyphs first, the fallback chain for the
    // characters it lacks; empty: the default UI font.
    std::string family;

    bool operator==(const TextSettings&) const = default;
};

// One glyph's quad, in pixels from the rectangle's top-left corner (y grows downwards), and its atlas
// rectangle in [0, 1] texture coordinates (v from the atlas's top row).
struct PlacedGlyph {
    float x = 0, y = 0, width = 0, height = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

struct TextLayoutResult {
    std::vector<PlacedGlyph> glyphs;  // visible ones (no quads for spaces)
    int shapedGlyphCount = 0;         // glyphs HarfBuzz produced, spaces and marks included
    int codepointCount = 0;
    float fontSize = 0;  // the size used (best fit may shrink it)
    Vector2 size;        // the laid-out text's extent
    int lineCount = 0;
    std::vector<std::string> lines;  // the text of each line kept, as broken (UTF-8, no line feeds)
    bool missingGlyphs = false;      // some character had no glyph in any font
};

class TextEngine {
public:
    static TextEngine& Shared();
    ~TextEngine();

    TextLayoutResult Layout(const TextSettings& settings);
    // The size the text wants: its width unwrapped (or wrapped to rectSize.x when wrapping) and its height.
    Vector2 Measure(const TextSettings& settings);
    // Glyph coverage in every channel; grows as glyphs are added (its revision moves).
    const std::shared_ptr<Texture2D>& atlas() const;
    // Font files in use, by language tag, as fontconfig found them (for logs).
    std::vector<std::string> FontDescriptions() const;
    std::uint64_t shapeCount() const;  // strings shaped since start
    bool ready() const;                // fonts were found

    struct Impl;

private:
    TextEngine();
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::text
