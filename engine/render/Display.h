#pragma once
// Display: what puts the player's frames on a screen. Headless (the default) it makes its EGL device only
// when a picture is needed and draws only the frames whose picture someone asked for (a screenshot), so a
// scripted run stays as fast as without a renderer; in a window (SDL2) it draws every frame, feeds the
// window's input to the engine and quits the player when the window closes.
//
// Screenshots: `T:FILE` writes the screen after T seconds of frames as PNG (written atomically).
// Ownership: owned by the app; hooks itself into the player's render phase until destroyed. The player
// must outlive it. Thread safety: main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/SceneRenderer.h"

namespace engine {
class Player;
}

namespace engine::render {

struct ScreenshotRequest {
    double seconds = 0;
    std::filesystem::path file;
};

struct DisplayOptions {
    bool window = false;
    int width = 1080;  // headless screen; a window opens at windowWidth x windowHeight
    int height = 1920;
    int windowWidth = 540;
    int windowHeight = 960;
    std::string title = "Display";
    std::vector<ScreenshotRequest> screenshots;
    // Headless: make the device at start even with no screenshot asked for (photos, videos and scripted
    // screenshots draw through it); a failure then shows at start.
    bool renderer = false;
    RenderOptions render;
};

// "T:FILE" with T seconds >= 0; nullopt and a reason otherwise.
std::optional<ScreenshotRequest> ParseScreenshot(std::string_view text, std::string* error);
// "WxH", both in 16..16384.
std::optional<std::pair<int, int>> ParseScreenSize(std::string_view text, std::string* error);

class Display {
public:
    // Null with the reason when a window or device cannot be made (headless devices are made at once only
    // when screenshots are asked for, so a failure shows at start, not at the first screenshot).
    static std::unique_ptr<Display> Open(Player& player, DisplayOptions options, std::string* error);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Progress lines ("screenshot 3.0 s -> FILE"); default: none.
    std::function<void(const std::string&)> report;
    // Where the UI pass gets its commands.
    void SetUiSource(UiSource source);
    // Draws the next frame even headless (a capture asking for pictures).
    void RequestPicture() { pictureRequested_ = true; }
    // Writes the screen as drawn at this frame's end (reported like the timed ones).
    void QueueScreenshot(std::filesystem::path file);

    int framesDrawn() const { return framesDrawn_; }
    int screenshotsWritten() const { return screenshotsWritten_; }
    int width() const;
    int height() const;
    SceneRenderer* renderer() { return renderer_.get(); }

private:
    Display(Player& player, DisplayOptions options);
    bool EnsureDevice(std::string* error);
    void OnFrame();

    Player& player_;
    DisplayOptions options_;
    std::unique_ptr<RenderDevice> device_;
    std::unique_ptr<SceneRenderer> renderer_;
    UiSource uiSource_;
    std::uint64_t hook_ = 0;
    std::vector<bool> taken_;
    bool pictureRequested_ = false;
    int framesDrawn_ = 0;
    int screenshotsWritten_ = 0;
};

}  // namespace engine::render
