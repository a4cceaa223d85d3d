// End to end on screen: the virtual camera films a marker, its content spawns, and the picture drawn
// headless shows the content standing where the tracker put it, over the very frame it was tracked in.

#include <gtest/gtest.h>

#include <algorithm>

#include "ar/EasyARController.h"
#include "core/DataManager.h"
#include "core/SceneNames.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SceneRenderer.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/CameraBackground.h"
#include "scenes/AppScenes.h"
#include "scenes/MainScene.h"
#include "scenes/ScenarioCamera.h"
#include "sdk/ar/camera/VirtualCamera.h"
#include "sdk/ar/session/ARSession.h"
#include "sdk/ar/session/ImageTracker.h"
#include "tests/src/ar/VirtualWalkFixture.h"
#include "tests/src/cloud/CloudDataFixture.h"
#include "ui/UIoperationConnect.h"

namespace vellora {
namespace {

namespace fs = std::filesystem;

using ContentOnScreenTest = ar_test::VirtualWalkTest;

TEST_F(ContentOnScreenTest, TheScreenshotShowsTheContentOnItsMarkerAndTheCameraPictureElsewhere) {
    scenes::Scenario walk;
    walk.name = "past m-sg-58";  // the showcase exhibit: plate, model, particles, shadow, relief
    walk.secondsPerTarget = 4;
    walk.walk = {{2, {"m-sg-58"}}};
    EasyARController* controller = StartWalk(walk, 2);
    ASSERT_NE(controller, nullptr);
    engine::Transform* node = DataManager::Instance()->toggleableObjects[2]->transform()->Find("m-sg-58");
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(TickUntil([&] { return node->childCount() > 0 && node->gameObject()->activeInHierarchy(); }));
    // Let the camera settle in front of the marker.
    player().RunFrames(20);
    ASSERT_TRUE(node->gameObject()->activeInHierarchy());
    const sdk::ar::CameraFrame* frame = controller->Session->latestFrame();
    ASSERT_NE(frame, nullptr);
    const auto truth = std::find_if(frame->truth.begin(), frame->truth.end(),
                                    [](const auto& t) { return t.name == "m-sg-58"; });
    ASSERT_NE(truth, frame->truth.end());

    std::string why;
    auto device = engine::render::CreateHeadlessDevice(270, 480, &why);
    ASSERT_TRUE(device) << why;
    engine::render::SceneRenderer renderer(*device);
    ASSERT_TRUE(renderer.valid()) << renderer.error();
    renderer.RenderFrame();
    const auto withContent = renderer.ReadScreen();
    engine::GameObject* content = node->GetChild(0)->gameObject();
    content->SetActive(false);
    renderer.RenderFrame();
    const auto pictureOnly = renderer.ReadScreen();
    content->SetActive(true);

    // The frame fills the screen, centre-cropped: frame pixels to screen pixels.
    const int W = 270, H = 480, iw = frame->image.width, ih = frame->image.height;
    const float s = std::max(float(W) / iw, float(H) / ih);
    const float ox = (iw * s - W) / 2, oy = (ih * s - H) / 2;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& c : truth->corners) {
        x0 = std::min(x0, c.x * s - ox);
        x1 = std::max(x1, c.x * s - ox);
        y0 = std::min(y0, c.y * s - oy);
        y1 = std::max(y1, c.y * s - oy);
    }
    // The neighbourhood: the marker's box grown by its own size (content stands up from the marker).
    const float gx = x1 - x0, gy = y1 - y0;
    auto near = [&](int x, int y) { return x >= x0 - gx && x <= x1 + gx && y >= y0 - gy && y <= y1 + gy; };

    int contentPixels = 0, contentOutside = 0, cameraChecked = 0, cameraWrong = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const engine::Color32 a = withContent->GetPixel(x, y), b = pictureOnly->GetPixel(x, y);
            const int diff = std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            if (diff > 30) {
                ++contentPixels;
                if (!near(x, y)) ++contentOutside;
            }
            if ((x % 9 == 0) && (y % 9 == 0)) {
                // Elsewhere the screen is the frame the poses came from.
                const int fx = std::clamp(int((x + 0.5f + ox) / s), 0, iw - 1),
                          fy = std::clamp(int((y + 0.5f + oy) / s), 0, ih - 1);
                const std::size_t at = (std::size_t(fy) * iw + fx) * 3;
                const int want = frame->rgb.empty() ? frame->image.at(fx, fy) : frame->rgb[at];
                ++cameraChecked;
                if (std::abs(int(b.r) - want) > 40) ++cameraWrong;
            }
        }
    }
    EXPECT_GT(contentPixels, 200) << "the content is drawn";
    EXPECT_LE(contentOutside, contentPixels / 50) << "the content stands on its marker (" << contentOutside
                                                  << " of " << contentPixels << " pixels away from it)";
    EXPECT_LE(cameraWrong, cameraChecked / 20) << "the picture behind is the tracked frame";
}

}  // namespace
}  // namespace vellora
