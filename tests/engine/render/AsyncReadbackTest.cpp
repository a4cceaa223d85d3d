// Asynchronous read-back gives the very pixels the synchronous one does (whole targets, rectangles, the
// screen), keeps the picture as it was when asked even if the target is drawn over, and fails cleanly
// when there is nothing to read or the renderer goes away.

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/RenderFixture.h"
#include "engine/rendering/AsyncGPUReadback.h"
#include "engine/rendering/RenderTexture.h"

namespace {

using engine::AsyncGPUReadback;
using engine::Color;

class AsyncReadbackTest : public render_test::RenderTest {
protected:
    // Not square and not symmetric: a red quad off centre and a green one near the top, on blue.
    engine::Camera* Scene() {
        engine::Camera* camera = MakeCamera(Color(0, 0, 1, 1));
        MakeQuad("Red", Mat("Mobile/Unlit (Supports Lightmap)", Color::red()), 5.0f, 1.0f,
                 engine::Vector3(0.8f, -0.3f, 0));
        MakeQuad("Green", Mat("Mobile/Unlit (Supports Lightmap)", Color::green()), 5.0f, 0.9f,
                 engine::Vector3(-1.2f, 1.2f, 0));
        return camera;
    }

    std::shared_ptr<engine::RenderTexture> Draw(engine::Camera& camera, int width, int height) {
        auto target = std::make_shared<engine::RenderTexture>(width, height);
        camera.targetTexture = target;
        camera.Render();
        camera.targetTexture = nullptr;
        return target;
    }

    static std::vector<std::uint8_t> ReadNow(engine::RenderTexture* source, int x, int y, int w, int h) {
        engine::Texture2D out(w, h);
        engine::RenderTexture* active = engine::RenderTexture::active();
        engine::RenderTexture::SetActive(source);
        const bool read = out.ReadPixels(x, y, w, h, 0, 0);
        engine::RenderTexture::SetActive(active);
        EXPECT_TRUE(read);
        return out.GetRawTextureData();
    }

    static std::vector<std::uint8_t> Bytes(const engine::AsyncGPUReadbackRequest& request) {
        const auto data = request.data();
        return {data.begin(), data.end()};
    }
};

TEST_F(AsyncReadbackTest, ReadsTheSamePixelsAsTheSynchronousReadForTargetsRectanglesAndTheScreen) {
    engine::Camera* camera = Scene();
    const auto target = Draw(*camera, 72, 40);
    const std::vector<std::uint8_t> whole = ReadNow(target.get(), 0, 0, 72, 40);
    // The scene shows all three colours, so equal bytes mean the rows came in the same order.
    int red = 0, green = 0;
    for (std::size_t i = 0; i < whole.size(); i += 4) {
        red += whole[i] > 200 && whole[i + 1] < 50;
        green += whole[i + 1] > 200 && whole[i] < 50;
    }
    ASSERT_GT(red, 20);
    ASSERT_GT(green, 20);

    struct Case {
        int x, y, w, h;
    };
    for (const Case c : {Case{0, 0, 72, 40}, Case{5, 3, 31, 17}, Case{40, 20, 32, 20}}) {
        auto request = AsyncGPUReadback::Request(target, c.x, c.y, c.w, c.h);
        EXPECT_FALSE(request.hasError());
        EXPECT_TRUE(request.done());
        EXPECT_EQ(Bytes(request), ReadNow(target.get(), c.x, c.y, c.w, c.h))
            << "rectangle at " << c.x << "," << c.y << " of " << c.w << "x" << c.h;
    }

    camera->targetTexture = nullptr;
    renderer_->RenderFrame();
    auto screen = AsyncGPUReadback::Request(nullptr, 0, 0, 64, 64);
    EXPECT_EQ(Bytes(screen), ReadNow(nullptr, 0, 0, 64, 64));
}

TEST_F(AsyncReadbackTest, ARequestKeepsThePictureOfWhenItWasMadeAndArrivesWithoutAWaitLater) {
    engine::Camera* camera = Scene();
    const auto target = Draw(*camera, 48, 32);
    const std::vector<std::uint8_t> before = ReadNow(target.get(), 0, 0, 48, 32);
    auto request = AsyncGPUReadback::Request(target);
    // Drawn over in another colour before anyone looked at the request.
    camera->backgroundColor = Color(1, 1, 0, 1);
    camera->targetTexture = target;
    camera->Render();
    camera->targetTexture = nullptr;
    EXPECT_NE(ReadNow(target.get(), 0, 0, 48, 32), before);
    EXPECT_EQ(Bytes(request), before);

    // Left alone, a request turns done once the drawing is finished, and reads the same.
    auto later = AsyncGPUReadback::Request(target);
    device_->Finish();
    EXPECT_TRUE(later.done());
    EXPECT_EQ(Bytes(later), ReadNow(target.get(), 0, 0, 48, 32));
}

TEST_F(AsyncReadbackTest, NothingToReadOrARendererGoneIsAnErrorNotACrash) {
    engine::Camera* camera = Scene();
    auto neverDrawn = std::make_shared<engine::RenderTexture>(16, 16);
    auto request = AsyncGPUReadback::Request(neverDrawn);
    EXPECT_TRUE(request.done());
    EXPECT_TRUE(request.hasError());
    EXPECT_TRUE(request.data().empty());

    const auto target = Draw(*camera, 32, 32);
    EXPECT_TRUE(AsyncGPUReadback::Request(target, 20, 20, 16, 16).hasError()) << "leaves the target";
    auto pending = AsyncGPUReadback::Request(target);
    renderer_.reset();
    EXPECT_TRUE(pending.done());
    EXPECT_TRUE(pending.hasError());
    EXPECT_TRUE(pending.data().empty());
    EXPECT_TRUE(AsyncGPUReadback::Request(target).hasError()) << "no renderer runs";
}

}  // namespace
