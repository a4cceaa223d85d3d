// The window under a virtual X server (run through xvfb-run): it opens, shows frames, takes a real X
// mouse click as a tap at the right spot, the Escape key as back, and closes cleanly.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Player.h"
#include "engine/render/Display.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/Texture2D.h"
#include "engine/services/Application.h"
#include "engine/services/Input.h"

// Last: Xlib's macros (None, Bool, Status...) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

struct InputWatcher : engine::MonoBehaviour {
    bool tapped = false, back = false;
    engine::Vector3 tapAt;
    void Update() override {
        if (engine::Input::GetMouseButtonDown(0)) {
            tapped = true;
            tapAt = engine::Input::mousePosition();
        }
        if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) back = true;
    }
};

// Frames in real time until done() holds: X events arrive asynchronously.
bool TickUntil(engine::Player& player, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        player.Tick(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(WindowTest, OpensShowsFramesTakesAClickAsATapAndClosesCleanly) {
    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr) << "no X server: run under xvfb-run";
    engine::Player player;
    auto* cameraObject = engine::GameObject::Create("Camera");
    cameraObject->SetTag("MainCamera");
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->clearFlags = engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = engine::Color(1, 0, 0, 1);
    auto* watcher = engine::GameObject::Create("Watcher")->AddComponent<InputWatcher>();

    engine::render::DisplayOptions options;
    options.window = true;
    options.title = "Window test";
    std::string error;
    auto display = engine::render::Display::Open(player, options, &error);
    ASSERT_NE(display, nullptr) << error;
    EXPECT_EQ(display->width(), 540);
    EXPECT_EQ(display->height(), 960);

    ASSERT_TRUE(TickUntil(player, [&] { return display->framesDrawn() >= 5; }));
    display->renderer()->RenderFrame();  // read before the swap: a swapped picture is undefined
    auto shot = display->renderer()->ReadScreen();
    const engine::Color32 centre = shot->GetPixel(270, 480);
    EXPECT_GT(centre.r, 240);
    EXPECT_LT(centre.g, 15);

    // The window is centred on the 1280x1024 virtual screen; click 100 px left of and 200 px above its
    // centre.
    const int left = (WidthOfScreen(DefaultScreenOfDisplay(x)) - 540) / 2;
    const int top = (HeightOfScreen(DefaultScreenOfDisplay(x)) - 960) / 2;
    XTestFakeMotionEvent(x, -1, left + 170, top + 280, 0);
    XTestFakeButtonEvent(x, 1, True, 0);
    XTestFakeButtonEvent(x, 1, False, 0);
    XFlush(x);
    ASSERT_TRUE(TickUntil(player, [&] { return watcher->tapped; })) << "the click never arrived";
    // Screen positions start at the bottom-left corner.
    EXPECT_NEAR(watcher->tapAt.x, 170, 3);
    EXPECT_NEAR(watcher->tapAt.y, 960 - 280, 3);

    XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_Escape), True, 0);
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_Escape), False, 0);
    XFlush(x);
    EXPECT_TRUE(TickUntil(player, [&] { return watcher->back; })) << "Escape is the back key";

    display.reset();
    player.RunFrames(2);  // nothing draws, nothing breaks, once the window is gone
    XCloseDisplay(x);
}

}  // namespace
