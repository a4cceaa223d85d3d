// Text in six languages: shaped, laid out in its rectangle, drawn from the glyph atlas.

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>
#include <set>

#include "engine/render/RenderFixture.h"
#include "engine/text/TextLayout.h"

namespace {

using engine::render::UiCommand;
using engine::text::TextEngine;
using engine::text::TextSettings;

// Checks text from two sides: by the pixels and statistics of rendered frames, and by the layout
// data the shared TextEngine returns for a TextSettings. The pixel tests hand a Text command to
// the renderer through SetUiSource, draw a frame and count bright pixels with Coverage. The layout
// tests need no camera: they fill in a TextSettings, call Layout and compare line strings, glyph
// counts, sizes and the missingGlyphs flag. For Thai wrapping, ICU's line boundaries serve as the
// reference.
class TextRenderTest : public render_test::RenderTest {
protected:
    // Pixels brighter than the black background inside and outside the rectangle (screen px, bottom-left).
    std::pair<int, int> Coverage(const engine::Texture2D& shot, const UiCommand& c) {
        int inside = 0, outside = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                // Red alone stands for brightness; the cut at 40 drops the black background and
                // very faint glyph edges.
                if (shot.GetPixel(x, y).r < 40) continue;
                // Image rows run downward while the command's y runs upward, so the row is
                // flipped, and the half samples the pixel's centre. In a shot 64 pixels high, row
                // 0 becomes 63.5 and row 63 becomes 0.5.
                const float sx = x + 0.5f, sy = shot.height() - y - 0.5f;
                const bool in = sx >= c.x && sx <= c.x + c.width && sy >= c.y && sy <= c.y + c.height;
                (in ? inside : outside)++;
            }
        }
        return {inside, outside};
    }
};

TEST_F(TextRenderTest, KoreanAndThaiLabelsCoverPixelsInsideTheirRectAndNoneOutside) {
    ASSERT_TRUE(TextEngine::Shared().ready());
    MakeCamera();
    struct Case {
        const char* name;
        const char* text;
        const char* language;
    };
    const Case cases[] = {{"Korean", "전시 안내", "ko"}, {"Thai", "ยินดีต้อนรับ", "th"}};
    for (const Case& c : cases) {
        UiCommand label;
        label.kind = UiCommand::Kind::Text;
        // The rectangle spans x 6 to 58 and y 20 to 44, which leaves background to the left and
        // below where stray glyph pixels would count as outside.
        label.x = 6;
        label.y = 20;
        label.width = 52;
        label.height = 24;
        label.text.text = c.text;
        label.text.fontSize = 14;
        label.text.language = c.language;
        label.text.alignment = engine::text::TextAnchor::MiddleCenter;
        // The source reads label by reference, so the frame is drawn in the same iteration, while
        // this label is alive.
        renderer_->SetUiSource([&](std::vector<UiCommand>& out) { out.push_back(label); });
        auto shot = Frame();
        const auto [inside, outside] = Coverage(*shot, label);
        EXPECT_GT(inside, 40) << c.name << " draws glyphs";
        EXPECT_EQ(outside, 0) << c.name << " stays in its rectangle";
    }
}

TEST_F(TextRenderTest, ThaiIsShapedNotDrawnCodePointByCodePoint) {
    TextSettings s;
    s.text = "น้ำ";  // NO NU, MAI THO, SARA AM: the vowel splits around the tone mark
    s.language = "th";
    s.rectSize = {200, 40};
    const auto layout = TextEngine::Shared().Layout(s);
    EXPECT_EQ(layout.codepointCount, 3);
    // Three code points go in, so any other glyph count shows that they were not mapped one to
    // one. The exact number is left open.
    EXPECT_NE(layout.shapedGlyphCount, layout.codepointCount);
    EXPECT_FALSE(layout.missingGlyphs);
}

TEST_F(TextRenderTest, EveryLanguageFindsItsGlyphs) {
    for (const auto& [text, language] :
         std::vector<std::pair<std::string, std::string>>{{"Welcome to the museum", "en"},
                                                          {"박물관에 오신 것을 환영합니다", "ko"},
                                                          {"欢迎来到博物馆", "zh-Hans"},
                                                          {"歡迎來到博物館", "zh-Hant"},
                                                          {"博物館へようこそ", "ja"},
                                                          {"ยินดีต้อนรับสู่พิพิธภัณฑ์", "th"},
                                                          {"Mixed 전시 ไทย 中文", ""},
                                                          // in no language's face: any font that has them
                                                          {"≡ ⟲ ⌂ home", "en"}}) {
        TextSettings s;
        s.text = text;
        s.language = language;
        // Wide enough that wrapping plays no part in the glyph check.
        s.rectSize = {2000, 100};
        const auto layout = TextEngine::Shared().Layout(s);
        EXPECT_FALSE(layout.missingGlyphs) << text;
        // An empty layout would also report no missing glyphs; this count rules that out.
        EXPECT_GT(layout.glyphs.size(), 3u) << text;
    }
}

TEST_F(TextRenderTest, WrapsToItsWidthAndBestFitShrinksToFit) {
    TextSettings s;
    s.text = "The quick brown fox jumps over the lazy dog";
    s.fontSize = 20;
    s.rectSize = {120, 400};
    const auto wrapped = TextEngine::Shared().Layout(s);
    EXPECT_GT(wrapped.lineCount, 2);
    // The half pixel allows for rounding in the measured width.
    EXPECT_LE(wrapped.size.x, 120.5f);
    ASSERT_EQ(wrapped.lines.size(), static_cast<std::size_t>(wrapped.lineCount));
    std::string joined;
    // The lines come back without the space they broke at, so one space between them must restore
    // the text. A break inside a word would add a space and fail the comparison.
    for (const auto& line : wrapped.lines) joined += (joined.empty() ? "" : " ") + line;
    EXPECT_EQ(joined, s.text) << "lines break at spaces and keep every word";
    s.horizontalOverflow = engine::text::HorizontalWrapMode::Overflow;
    EXPECT_EQ(TextEngine::Shared().Layout(s).lineCount, 1);
    // Best fit is tried with wrapping on again, since on a single line the text would be limited
    // by its width instead.
    s.horizontalOverflow = engine::text::HorizontalWrapMode::Wrap;
    s.bestFit = true;
    s.minSize = 6;
    s.maxSize = 40;
    s.rectSize = {120, 40};
    const auto fitted = TextEngine::Shared().Layout(s);
    // At size 20 the text took at least three lines, too tall for 40 pixels, so the fitted size
    // has to drop below 20 although maxSize allows 40.
    EXPECT_LT(fitted.fontSize, 20.0f);
    EXPECT_LE(fitted.size.y, 40.5f);
}

// Where ICU's line break iterator allows a line to end, in bytes of the UTF-8 text.
std::set<std::size_t> IcuLineBoundaries(const std::string& utf8, const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createLineInstance(icu::Locale(locale), status));
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
    // The iterator reads text while it walks, so text has to outlive the loop.
    it->setText(text);
    std::set<std::size_t> out;
    for (int b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) {
        std::string before;
        // ICU counts in UTF-16 units but the layout's lines are UTF-8, so each boundary is
        // converted by encoding the text before it and taking its length. Three Thai letters are 3
        // units and 9 bytes, so boundary 3 is stored as 9.
        text.tempSubString(0, b).toUTF8String(before);
        out.insert(before.size());
    }
    return out;
}

TEST_F(TextRenderTest, AThaiParagraphWrappedNarrowBreaksOnlyBetweenWords) {
    // Thai writes no spaces between words: a line may end only where ICU's dictionary puts a boundary.
    TextSettings s;
    s.text = "หันกล้องไปที่ภาพของชิ้นงานที่จัดแสดงเพื่อดูเนื้อหาเสมือนจริงของพิพิธภัณฑ์";
    s.language = "th";
    s.fontSize = 24;
    s.rectSize = {150, 2000};
    const auto laid = TextEngine::Shared().Layout(s);
    // More than three lines guarantee at least three breaks for the loop below to check.
    ASSERT_GT(laid.lineCount, 3);
    const std::set<std::size_t> words = IcuLineBoundaries(s.text, "th");
    std::size_t at = 0;
    std::string joined;
    // The last line is left out because it ends with the text, not at a chosen break.
    for (std::size_t i = 0; i + 1 < laid.lines.size(); ++i) {
        // Adding up line lengths gives the byte offset of the break, which holds only because no
        // space is dropped between Thai lines.
        at += laid.lines[i].size();
        joined += laid.lines[i];
        EXPECT_TRUE(words.count(at)) << "line " << i << " ends inside a word: '" << laid.lines[i] << "'";
        EXPECT_LE(laid.lines[i].size(), s.text.size());
    }
    joined += laid.lines.back();
    EXPECT_EQ(joined, s.text) << "every character kept, none twice";
}

TEST_F(TextRenderTest, KoreanKeepsItsWordsWholeAndChineseBreaksBetweenCharacters) {
    TextSettings s;
    s.fontSize = 24;
    s.rectSize = {170, 2000};
    s.text = "전시물의 그림에 카메라를 비춰 주세요";
    s.language = "ko";
    const auto korean = TextEngine::Shared().Layout(s);
    ASSERT_GT(korean.lineCount, 1);
    std::string joined;
    // Joining with spaces restores the text only if each break fell on a space; a split word would
    // gain an extra one.
    for (const auto& line : korean.lines) joined += (joined.empty() ? "" : " ") + line;
    EXPECT_EQ(joined, s.text) << "lines break at the spaces only";

    // This text has no spaces, so breaking at spaces alone would leave it on one line. The font
    // size and rectangle carry over from the Korean case.
    s.text = "请将相机对准展品的图片请将相机对准展品的图片";
    s.language = "zh-Hans";
    const auto chinese = TextEngine::Shared().Layout(s);
    EXPECT_GT(chinese.lineCount, 2);
    for (const auto& line : chinese.lines) EXPECT_FALSE(line.empty());
}

TEST_F(TextRenderTest, AFamilyAskedForByNameDrawsItsGlyphsAndAnUnknownOneFallsBack) {
    TextSettings s;
    s.text = "\uE5D2";  // Material Icons' "menu"
    s.fontSize = 48;
    s.rectSize = {200, 200};
    s.family = "Material Icons";
    const auto icon = TextEngine::Shared().Layout(s);
    EXPECT_FALSE(icon.missingGlyphs);
    // Stops the test here if the count is wrong, since glyphs[0] is read next.
    ASSERT_EQ(icon.glyphs.size(), 1u);
    EXPECT_GT(icon.glyphs[0].width, 20.0f) << "a whole icon, not a box";
    s.text = "Menu";
    EXPECT_FALSE(TextEngine::Shared().Layout(s).missingGlyphs) << "letters the icon font lacks fall back";
    s.family = "No Such Family 123";
    EXPECT_FALSE(TextEngine::Shared().Layout(s).missingGlyphs);
}

TEST_F(TextRenderTest, UnchangedTextIsNotShapedAgain) {
    MakeCamera();
    UiCommand label;
    label.kind = UiCommand::Kind::Text;
    label.width = 60;
    label.height = 20;
    label.text.text = "안녕하세요";
    int key = 0;
    // The owner address stays the same over the three frames, so the text is the one thing that
    // changes between them.
    label.owner = &key;
    renderer_->SetUiSource([&](std::vector<UiCommand>& out) { out.push_back(label); });
    renderer_->RenderFrame();
    EXPECT_EQ(renderer_->stats().textShapes, 1);
    renderer_->RenderFrame();
    // textShapes counts the last frame alone: with the same text it falls back to 0 rather than
    // staying at 1.
    EXPECT_EQ(renderer_->stats().textShapes, 0);
    // The source captured label by reference, so the next frame picks up the new text without
    // another SetUiSource.
    label.text.text = "감사합니다";
    renderer_->RenderFrame();
    EXPECT_EQ(renderer_->stats().textShapes, 1);
}

}  // namespace
