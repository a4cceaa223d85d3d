// The display headless: pictures only when asked for, written at their time; option parsing.

#include <gtest/gtest.h>

#include "engine/io/Files.h"
#include "engine/render/Display.h"
#include "engine/render/RenderFixture.h"

namespace {

using engine::render::Display;
using engine::render::DisplayOptions;

class DisplayTest : public testing_support::EngineTest {};

// Virtual time drives this: 2.0 seconds run as 120 frames, so frames last 1/60 s, yet just the two
// with a picture due at 0.5 s and 1.0 s reach the renderer. The size is deliberately not square,
// so swapped width and height would fail the checks on the decoded picture.
TEST_F(DisplayTest, HeadlessItDrawsOnlyTheFramesWhosePictureWasAskedFor) {
    testing_support::TempDir dir;
    auto* camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    camera->clearFlags = engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = engine::Color(0, 1, 0, 1);
    DisplayOptions options;
    options.width = 32;
    options.height = 48;
    // The test does not create the "shots" folder itself, so reading one.png back further down
    // also proves that the display made the folder.
    options.screenshots = {{0.5, dir.path() / "half.png"}, {1.0, dir.path() / "shots" / "one.png"}};
    std::string error;
    auto display = Display::Open(player(), options, &error);
    ASSERT_NE(display, nullptr) << error;
    std::vector<std::string> lines;
    display->report = [&](const std::string& line) { lines.push_back(line); };
    player().RunFor(2.0);
    EXPECT_EQ(display->framesDrawn(), 2) << "120 frames ran; two pictures were asked for";
    EXPECT_EQ(display->screenshotsWritten(), 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("screenshot 0.5 s -> "), std::string::npos) << lines[0];
    auto bytes = engine::ReadFileBytes(dir.path() / "shots" / "one.png");
    ASSERT_TRUE(bytes);
    // The 1 by 1 size is a placeholder: LoadImage resizes the texture to the decoded picture,
    // which the next checks rely on.
    engine::Texture2D picture(1, 1);
    ASSERT_TRUE(picture.LoadImage(*bytes));
    EXPECT_EQ(picture.width(), 32);
    EXPECT_EQ(picture.height(), 48);
    EXPECT_TRUE(render_test::Near(picture.GetPixel(16, 24), 0, 255, 0));
}

TEST_F(DisplayTest, WithoutScreenshotsNothingIsEverDrawnHeadless) {
    DisplayOptions options;
    std::string error;
    auto display = Display::Open(player(), options, &error);
    ASSERT_NE(display, nullptr) << error;
    player().RunFrames(30);
    EXPECT_EQ(display->framesDrawn(), 0);
    // Open succeeds without a renderer, so callers must expect null here until a picture is due.
    EXPECT_EQ(display->renderer(), nullptr) << "no device is even made";
}

TEST(DisplayOptionsTest, ScreenshotsAndScreenSizesParseOrSayWhy) {
    std::string why;
    auto shot = engine::render::ParseScreenshot("2.5:out/a.png", &why);
    ASSERT_TRUE(shot);
    EXPECT_DOUBLE_EQ(shot->seconds, 2.5);
    EXPECT_EQ(shot->file, "out/a.png");
    // Splitting at the last colon would leave "0:C" as the time, which is no number. This also
    // shows that zero is a valid time, while -1 below is refused.
    EXPECT_TRUE(engine::render::ParseScreenshot("0:C:/x.png", &why)) << "only the first colon splits";
    // In order: empty, no colon, no file, a time that is not a number, a negative time, no time.
    for (const char* bad : {"", "3", "3:", "x:a.png", "-1:a.png", ":a.png"}) {
        // Cleared for each input, or the message of the previous failure would satisfy the check
        // that a reason was given.
        why.clear();
        EXPECT_FALSE(engine::render::ParseScreenshot(bad, &why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
    auto size = engine::render::ParseScreenSize("720x1280", &why);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->first, 720);
    EXPECT_EQ(size->second, 1280);
    // Besides broken syntax this covers well-formed sizes out of range, such as 8x8 and 99999x10,
    // and a fractional width.
    for (const char* bad : {"", "720", "720x", "x1280", "8x8", "720.5x1280", "99999x10", "axb"}) {
        EXPECT_FALSE(engine::render::ParseScreenSize(bad, &why)) << bad;
    }
}

}  // namespace
