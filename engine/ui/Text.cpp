/*
 * Turns a label into one draw item and picks its font size. Measuring is done in layout units,
 * both for best fit and for line breaks, and just the resulting font size is scaled to screen
 * pixels. The box therefore comes from the RectTransform's layout rectangle, while the item
 * carries the screen rectangle.
 */
#include "engine/ui/Text.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIDrawList.h"

namespace engine::ui {

namespace {
TextMeasureResult MeasureAt(const Text& t, int size, float width) {
    TextMeasureRequest r;
    r.text = t.text;
    r.font = t.font;
    r.fontSize = size;
    // Overflow passes a width of 0, which turns wrapping off.
    r.wrapWidth = t.horizontalOverflow == HorizontalWrapMode::Wrap ? width : 0;
    r.lineSpacing = t.lineSpacing;
    return TextMeasurer().Measure(r);
}
}  // namespace

int Text::FontSizeFor(Vector2 boxSize) const {
    if (!resizeTextForBestFit) return fontSize;
    // Sizes that fit form a prefix of [min, max]: the largest is found by bisection.
    int lo = resizeTextMinSize, hi = resizeTextMaxSize;
    if (hi < lo) return lo;
    while (lo < hi) {
        // Rounds up so that the range shrinks each time: with lo 10 and hi 11, rounding down would
        // give 10 and lo = mid would loop forever. For 10 to 40 where 20 is the largest fit, the
        // sizes tried are 25, 17, 21, 19 and 20.
        const int mid = (lo + hi + 1) / 2;
        const Vector2 size = MeasureAt(*this, mid, boxSize.x).size;
        if (size.x <= boxSize.x && size.y <= boxSize.y) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    // When nothing fits this is the minimum size, which may still overflow the box.
    return lo;
}

void Text::Populate(UIDrawList& out, const Rect& screenRect, float alpha) const {
    // An empty label adds no item at all.
    if (text.empty()) return;
    const RectTransform* rt = rectTransform();
    // Sizes in layout units; the draw list carries them scaled to screen pixels.
    const Rect box = rt ? rt->rect() : Rect{0, 0, screenRect.width, screenRect.height};
    // The scale is taken from the widths alone. Without a RectTransform the box has the screen
    // size, so it is 1.
    const float scale = box.width > 0 ? screenRect.width / box.width : 1.0f;
    UIDrawItem item;
    item.kind = UIDrawItem::Kind::Text;
    item.rect = screenRect;
    item.color = Color(color.r * tint.r, color.g * tint.g, color.b * tint.b, alpha);
    item.source = this;
    item.text = text;
    item.font = font;
    const int size = FontSizeFor(Vector2(box.width, box.height));
    // Adding 0.5 before the cast rounds to the nearest pixel size: 14 at scale 1.25 is 17.5 and
    // becomes 18.
    item.fontSize = static_cast<int>(static_cast<float>(size) * scale + 0.5f);
    item.alignment = alignment;
    item.wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    item.lineSpacing = lineSpacing;
    // Measured with the unscaled size and width, so rounding the pixel size can't shift the line
    // breaks.
    item.lines = MeasureAt(*this, size, box.width).lines;
    out.items.push_back(std::move(item));
}

// Each step feeds the hash so far into the next, starting from the base class's.
std::uint64_t Text::Hash(std::uint64_t h) const {
    h = Graphic::Hash(h);
    h = HashBytes(h, text.data(), text.size());
    h = HashBytes(h, font.data(), font.size());
    h = HashValue(h, fontSize);
    h = HashValue(h, alignment);
    h = HashValue(h, horizontalOverflow);
    h = HashValue(h, resizeTextForBestFit);
    h = HashValue(h, resizeTextMinSize);
    return HashValue(h, resizeTextMaxSize);
}

const FieldTable& Text::Fields() {
    static const FieldTable table = FieldTable::Of<Text>(
        "Text", &Behaviour::Fields(),
        {Field::Of("color", &Text::color), Field::Of("raycastTarget", &Text::raycastTarget),
         Field::Of("text", &Text::text), Field::Of("font", &Text::font),
         Field::Of("fontSize", &Text::fontSize),
         Field::Of("alignment", &Text::alignment,
                   {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
                    "LowerLeft", "LowerCenter", "LowerRight"}),
         Field::Of("horizontalOverflow", &Text::horizontalOverflow, {"Wrap", "Overflow"}),
         Field::Of("verticalOverflow", &Text::verticalOverflow, {"Truncate", "Overflow"}),
         Field::Of("lineSpacing", &Text::lineSpacing),
         Field::Of("resizeTextForBestFit", &Text::resizeTextForBestFit),
         Field::Of("resizeTextMinSize", &Text::resizeTextMinSize),
         Field::Of("resizeTextMaxSize", &Text::resizeTextMaxSize)});
    return table;
}

}  // namespace engine::ui
