// The gallery sample buttons in a small scene: the gallery app opener's log, a screen picture saved in
// "Quenta", a picked image shown on a quad before the main camera for 5 s, a picked video opened.

#include <gtest/gtest.h>

#include "capture/SampleCode.h"
#include "capture/TakePictureExample.h"
#include "engine/core/Transform.h"
#include "engine/io/Files.h"
#include "engine/render/RenderFixture.h"
#include "engine/services/Screen.h"
#include "sdk/gallery/NativeGallery.h"

namespace {

namespace fs = std::filesystem;
using sdk::gallery::NativeGallery;

// The screen is fixed at 64x64, which gives the saved picture a known width and puts the centre
// pixel at (32, 32).
class GallerySamplesTest : public render_test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        engine::Screen::SetResolution(64, 64);
    }
    void TearDown() override {
        // The picker is set through a static call and one test's lambda refers to a local path, so
        // it is cleared before that path could be used from another test.
        NativeGallery::SetPicker({});
        RenderTest::TearDown();
    }
};

TEST_F(GallerySamplesTest, OpeningTheGalleryLogsStartTheAnswerAndEnd) {
    auto* sample = engine::GameObject::Create("Sample")->AddComponent<vellora::SampleCode>();
    std::function<void(bool)> answer;
    // This opener just keeps the answer callback, which lets the test hold the task open for some
    // frames and then decide when the gallery answers.
    sample->openNativeGallery = [&](std::function<void(bool)> onAnswer) { answer = std::move(onAnswer); };
    sample->OnOpenGalleryButtonClick();
    player().RunFrames(3);
    EXPECT_TRUE(log_.Contains("Start"));
    EXPECT_TRUE(log_.Contains("Task Start OpenNativeGalleryTask"));
    EXPECT_FALSE(log_.Contains("End")) << "waits for the answer";
    // Calling an empty std::function would throw, so the test stops here if the opener was not
    // reached.
    ASSERT_TRUE(answer);
    answer(true);
    player().RunFrames(2);
    EXPECT_TRUE(log_.Contains("Task End OpenNativeGalleryTask: True"));
    EXPECT_TRUE(log_.Contains("End"));
}

TEST_F(GallerySamplesTest, TheScreenPictureGoesToQuentaAndAPickedImageShowsForFiveSeconds) {
    // The opaque blue background is the colour the saved picture is checked for below.
    engine::Camera* camera = MakeCamera(engine::Color(0, 0, 1, 1));
    auto* sample = engine::GameObject::Create("Sample")->AddComponent<vellora::TakePictureExample>();
    sample->cam = engine::Ref(camera);
    Frame();
    sample->StartCoroutine(sample->TakeScreenshotSave());
    player().RunFrames(2);
    EXPECT_TRUE(log_.Contains("저장 완료"));
    const auto saved = NativeGallery::Files("Quenta");
    ASSERT_EQ(saved.size(), 1u);
    engine::Texture2D picture(1, 1);
    // A file that cannot be read gives empty bytes here, not an access to an empty optional.
    ASSERT_TRUE(picture.LoadImage(engine::ReadFileBytes(saved[0]).value_or("")));
    EXPECT_EQ(picture.width(), 64);
    EXPECT_TRUE(render_test::Near(picture.GetPixel(10, 10), 0, 0, 255)) << "what the screen showed";

    // A 200x100 red picture, picked and shown scaled to 50 wide.
    engine::Texture2D red(200, 100, engine::TextureFormat::RGB24);
    // One solid colour keeps the later pixel check independent of how the picture is scaled or
    // filtered.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) red.SetPixel(x, y, engine::Color32(255, 0, 0, 255));
    const fs::path file = dataDir() / "picked.png";
    ASSERT_TRUE(engine::WriteFileAtomically(file, red.EncodeToPNG(), nullptr));
    NativeGallery::SetPicker([&](NativeGallery::PickKind) { return std::optional<fs::path>(file); });
    sample->PickImage(50);
    player().RunFrames(2);
    EXPECT_TRUE(log_.Contains("Permission result: Granted"));
    EXPECT_TRUE(log_.Contains("Image path: " + file.string()));
    engine::GameObject* quad = sample->shownQuad();
    ASSERT_NE(quad, nullptr);
    EXPECT_NEAR(quad->transform()->position().z, 2.5f, 1e-4);
    // The quad keeps the picture's proportions: 100 high / 200 wide = 0.5, and the same ratio
    // holds after scaling to 50x25.
    EXPECT_NEAR(quad->transform()->localScale().y, 0.5f, 1e-4);
    EXPECT_TRUE(render_test::Near(RenderTest::Frame()->GetPixel(32, 32), 255, 0, 0))
        << "the quad is on screen";
    // The quad has to survive 4.5 s; one more second brings the total to about 5.5 s, past the
    // limit of 5.
    player().RunFor(4.5);
    EXPECT_NE(sample->shownQuad(), nullptr);
    player().RunFor(1.0);
    EXPECT_EQ(sample->shownQuad(), nullptr) << "removed after 5 s";

    // The picker set above ignores the kind it is asked for, so the same PNG comes back and has to
    // be recognised as an image.
    sample->PickImageOrVideo();
    player().RunFrames(2);
    EXPECT_TRUE(log_.Contains("Media path: " + file.string()));
    EXPECT_TRUE(log_.Contains("Picked image"));
}

TEST_F(GallerySamplesTest, APickedVideoIsOpenedAsAFileAddress) {
    auto* sample = engine::GameObject::Create("Sample")->AddComponent<vellora::TakePictureExample>();
    NativeGallery::SetPicker(
        [](NativeGallery::PickKind) { return std::optional<fs::path>("/videos/a.mp4"); });
    sample->PickVideo();
    player().RunFrames(2);
    EXPECT_TRUE(log_.Contains("Video path: /videos/a.mp4"));
    ASSERT_FALSE(player().application().openedUrls.empty());
    EXPECT_EQ(player().application().openedUrls.back(), "file:///videos/a.mp4");
}

}  // namespace
