/*
 * Holds the slot for the installed text measurer and the built-in estimate used while the slot is
 * empty. The estimate decodes UTF-8, adds up a rough width for each code point and wraps greedily,
 * at the last space where it can and between characters otherwise.
 */
#include "engine/ui/TextTypes.h"

#include <algorithm>

namespace engine::ui {

namespace {

// Width of one code point in ems: narrow for ASCII, full for the wide scripts.
float Advance(char32_t c) {
    if (c < 0x80) return c == ' ' ? 0.3f : 0.55f;
    if (c >= 0x0E00 && c <= 0x0E7F) return 0.6f;  // Thai
    return 1.0f;
}

// Splits UTF-8 into code points (invalid bytes count as one each).
std::vector<std::pair<char32_t, std::string_view>> CodePoints(std::string_view s) {
    std::vector<std::pair<char32_t, std::string_view>> out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        // A sequence cut off by the end of the string is read as a single byte, which keeps the
        // loop below inside the view.
        if (i + n > s.size()) n = 1;
        // The mask keeps the lead byte's payload bits, 0x1F for two bytes. C3 A9 gives 3, then 3
        // << 6 | 0x29, which is 0xE9.
        char32_t c = n == 1 ? b : (b & (0x7F >> n));
        for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.emplace_back(c, s.substr(i, n));
        i += n;
    }
    return out;
}

class EstimatingMeasurer : public ITextMeasurer {
public:
    TextMeasureResult Measure(const TextMeasureRequest& r) override {
        TextMeasureResult result;
        const float em = static_cast<float>(r.fontSize);
        std::string line;
        float lineWidth = 0, widest = 0;
        std::size_t lastSpace = std::string::npos;
        float widthAtSpace = 0;
        // Also runs after the last character, so empty text still yields one line. lastSpace is
        // reset because it indexes the line just cleared.
        auto endLine = [&] {
            widest = std::max(widest, lineWidth);
            result.lines.push_back(line);
            line.clear();
            lineWidth = 0;
            lastSpace = std::string::npos;
        };
        for (const auto& [c, bytes] : CodePoints(r.text)) {
            if (c == '\n') {
                endLine();
                continue;
            }
            const float w = Advance(c) * em;
            // A character wider than the wrap width stays on a line of its own; the empty check
            // avoids a blank line before it.
            if (r.wrapWidth > 0 && lineWidth + w > r.wrapWidth && !line.empty()) {
                if (lastSpace != std::string::npos && c != ' ') {
                    // Break at the last space: the rest of the word moves down.
                    std::string rest = line.substr(lastSpace + 1);
                    // At size 10 and width 20, "ab cd" overflows at d: "ab" ends with width 11,
                    // "c" moves down with 5.5, and d makes it 11.
                    const float restWidth = lineWidth - widthAtSpace;
                    line.resize(lastSpace);
                    lineWidth = widthAtSpace - Advance(' ') * em;
                    endLine();
                    line = std::move(rest);
                    lineWidth = restWidth;
                } else {
                    endLine();
                }
                // A space that would overflow is dropped, so the new line does not begin with it.
                if (c == ' ') continue;
            }
            if (c == ' ') {
                // A byte offset taken before the append, so it points at the space itself, while
                // widthAtSpace includes the space.
                lastSpace = line.size();
                widthAtSpace = lineWidth + w;
            }
            line.append(bytes);
            lineWidth += w;
        }
        endLine();
        result.size = Vector2(widest, static_cast<float>(result.lines.size()) * em * 1.2f * r.lineSpacing);
        return result;
    }
};

std::shared_ptr<ITextMeasurer>& Installed() {
    static std::shared_ptr<ITextMeasurer> measurer;
    return measurer;
}

}  // namespace

void SetTextMeasurer(std::shared_ptr<ITextMeasurer> measurer) {
    Installed() = std::move(measurer);
}

// Don't keep the reference across SetTextMeasurer, which may release the measurer behind it.
ITextMeasurer& TextMeasurer() {
    static EstimatingMeasurer estimate;
    return Installed() ? *Installed() : estimate;
}

}  // namespace engine::ui
