#pragma once
// Alignment and overflow settings of UI text, and the measuring interface the renderer fills in.
//
// The toolkit needs text sizes for best fit and line breaks; the renderer, which shapes glyphs, installs
// a measurer with the real font metrics (SetTextMeasurer). Until then an estimate by character class is
// used (narrow Latin, wide CJK), good enough for layout tests. Thread safety: main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/text/TextAlignment.h"

namespace engine::ui {

using text::HorizontalWrapMode;
using text::TextAnchor;
using text::VerticalWrapMode;

struct TextMeasureRequest {
    std::string_view text;
    std::string_view font;
    int fontSize = 14;
    float wrapWidth = 0;  // <= 0: break only at line feeds
    float lineSpacing = 1.0f;
};

struct TextMeasureResult {
    Vector2 size;                    // of the whole block
    std::vector<std::string> lines;  // after wrapping
};

class ITextMeasurer {
public:
    virtual ~ITextMeasurer() = default;
    virtual TextMeasureResult Measure(const TextMeasureRequest& request) = 0;
};

// The installed measurer, or the estimating one. Null restores the estimate.
void SetTextMeasurer(std::shared_ptr<ITextMeasurer> measurer);
ITextMeasurer& TextMeasurer();

}  // namespace engine::ui
