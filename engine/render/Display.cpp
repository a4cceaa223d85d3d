/*
 * Drives the renderer from the player's render phase and writes the screenshots that fall due.
 * Open sets up text measuring and the screen size, makes the device if it is needed at once, and
 * hooks OnFrame into the player. OnFrame pumps window events, collects the due screenshots, and
 * then either returns early or renders, reads back, presents and saves. EnsureDevice is shared by
 * both paths, so a headless run can put off its device until the first picture.
 */
#include "engine/render/Display.h"

#include <charconv>
#include <cstdio>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Player.h"
#include "engine/io/Files.h"
#include "engine/render/ToolkitUi.h"
#include "engine/render/WindowDevice.h"
#include "engine/rendering/Texture2D.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "engine/services/Input.h"
#include "engine/services/Screen.h"

namespace engine::render {

namespace {
// Frame times are sums of steps and can land just short of a round number: ten steps of 0.1 add up
// to 0.9999999999999999, and with this slack a screenshot asked for at 1 s is still taken on that
// frame.
constexpr double kStepSlack = 1e-6;

std::optional<double> ParseNumber(std::string_view s) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must fill the whole text, so "3s" is refused rather than read as 3.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}
}  // namespace

std::optional<ScreenshotRequest> ParseScreenshot(std::string_view text, std::string* error) {
    const auto colon = text.find(':');
    const auto seconds = colon == std::string_view::npos ? std::nullopt : ParseNumber(text.substr(0, colon));
    // Without a colon there are no seconds, so the test stops before it uses the position. The
    // first colon splits the text and later ones belong to the file: "2.5:a:b.png" gives 2.5 and
    // "a:b.png".
    if (!seconds || *seconds < 0 || colon + 1 >= text.size()) {
        if (error) *error = "screenshot '" + std::string(text) + "' is not SECONDS:FILE";
        return std::nullopt;
    }
    return ScreenshotRequest{*seconds, std::filesystem::path(std::string(text.substr(colon + 1)))};
}

std::optional<std::pair<int, int>> ParseScreenSize(std::string_view text, std::string* error) {
    const auto x = text.find('x');
    const auto w = x == std::string_view::npos ? std::nullopt : ParseNumber(text.substr(0, x));
    const auto h = x == std::string_view::npos ? std::nullopt : ParseNumber(text.substr(x + 1));
    // The range is tested before the casts because converting a double too large for int is
    // undefined. Comparing with the cast value turns away fractions such as 1080.5.
    if (!w || !h || *w < 16 || *h < 16 || *w > 16384 || *h > 16384 || *w != static_cast<int>(*w) ||
        *h != static_cast<int>(*h)) {
        if (error) *error = "screen size '" + std::string(text) + "' is not WIDTHxHEIGHT (16..16384 each)";
        return std::nullopt;
    }
    return std::pair<int, int>(static_cast<int>(*w), static_cast<int>(*h));
}

Display::Display(Player& player, DisplayOptions options)
    : player_(player), options_(std::move(options)), taken_(options_.screenshots.size(), false) {}

std::unique_ptr<Display> Display::Open(Player& player, DisplayOptions options, std::string* error) {
    std::unique_ptr<Display> display(new Display(player, std::move(options)));
    // Layout breaks lines with the very shaping the UI pass draws with, headless or not, and the screen
    // the UI lays out on is the one pictures are taken of.
    ui::SetTextMeasurer(TextEngineMeasurer());
    // Headless may run long without a device, yet layout needs the screen size from the start; a
    // window's size comes from its device in EnsureDevice.
    if (!display->options_.window) Screen::SetResolution(display->options_.width, display->options_.height);
    if (display->options_.window || display->options_.renderer || !display->options_.screenshots.empty()) {
        if (!display->EnsureDevice(error)) return nullptr;
    }
    // The hook keeps a plain pointer to the heap object, which stays put when the unique_ptr
    // moves; the destructor removes the hook.
    Display* self = display.get();
    display->hook_ = player.AddFrameHook(FramePhase::Render, [self] { self->OnFrame(); });
    return display;
}

Display::~Display() {
    // The hook goes first so that no frame reaches a half-destroyed display, and the renderer goes
    // before the device it refers to.
    player_.RemoveFrameHook(hook_);
    ui::SetTextMeasurer(nullptr);
    renderer_.reset();
    device_.reset();
}

// Does nothing once a renderer exists. A failure leaves both device and renderer null, so a later
// call starts afresh.
bool Display::EnsureDevice(std::string* error) {
    if (renderer_) return true;
    std::string why;
    if (options_.window) {
        device_ = WindowDevice::Open(options_.title, options_.windowWidth, options_.windowHeight, &why);
    } else {
        device_ = CreateHeadlessDevice(options_.width, options_.height, &why);
    }
    if (!device_) {
        if (error) *error = why;
        return false;
    }
    renderer_ = std::make_unique<SceneRenderer>(*device_, options_.render);
    if (!renderer_->valid()) {
        if (error) *error = renderer_->error();
        renderer_.reset();
        device_.reset();
        return false;
    }
    renderer_->Install();
    renderer_->SetUiSource(uiSource_ ? uiSource_ : ToolkitUiSource());
    // The device has the last word on the size, since a window's drawable size can differ from the
    // one asked for.
    Screen::SetResolution(device_->width(), device_->height());
    Debug::Log("[Display] " + std::string(device_->kind()) + " " + std::to_string(device_->width()) + "x" +
               std::to_string(device_->height()) + " on " + device_->glRenderer());
    return true;
}

void Display::QueueScreenshot(std::filesystem::path file) {
    // Zero seconds makes it due at the next OnFrame. Both lists grow together because they share
    // their indexes.
    options_.screenshots.push_back({0, std::move(file)});
    taken_.push_back(false);
}

void Display::SetUiSource(UiSource source) {
    uiSource_ = std::move(source);
    if (renderer_) renderer_->SetUiSource(uiSource_ ? uiSource_ : ToolkitUiSource());
}

int Display::width() const {
    return device_ ? device_->width() : options_.width;
}
int Display::height() const {
    return device_ ? device_->height() : options_.height;
}

void Display::OnFrame() {
    if (options_.window && device_) {
        WindowEvents events;
        events.close = [] { Application::Quit(0); };
        events.focus = [](bool focused) { Input::FeedFocus(focused); };
        events.resized = [](int width, int height) { Screen::SetResolution(width, height); };
        // The cast holds because EnsureDevice opens a WindowDevice whenever the window option is
        // set.
        static_cast<WindowDevice&>(*device_).PumpEvents(events);
    }
    const double now = player_.time().unscaledTime;
    std::vector<std::size_t> due;
    for (std::size_t i = 0; i < options_.screenshots.size(); ++i) {
        if (!taken_[i] && now + kStepSlack >= options_.screenshots[i].seconds) due.push_back(i);
    }
    if (!options_.window && due.empty() && !pictureRequested_) return;  // headless: nobody looks
    // Cleared before drawing, so a request made while this frame renders counts for the next one.
    pictureRequested_ = false;
    std::string error;
    if (!EnsureDevice(&error)) {
        Debug::LogError("[Display] cannot draw: " + error);
        // The due screenshots are given up, so they do not bring back the same attempt and error
        // on every later frame.
        for (std::size_t i : due) taken_[i] = true;
        return;
    }
    renderer_->RenderFrame();
    ++framesDrawn_;
    if (due.empty()) {
        device_->Present();
        return;
    }
    // Read before Present, because a window's back buffer is undefined after the swap. One encoded
    // picture serves every screenshot due on this frame.
    const std::string png = renderer_->ReadScreen()->EncodeToPNG();
    device_->Present();
    for (std::size_t i : due) {
        // Marked before writing, so a failed write is reported once and not tried again.
        taken_[i] = true;
        const ScreenshotRequest& r = options_.screenshots[i];
        std::string why;
        if (png.empty() || !WriteFileAtomically(r.file, png, &why)) {
            Debug::LogError("[Display] screenshot " + r.file.string() +
                            " not written: " + (png.empty() ? "encoding failed" : why));
            continue;
        }
        ++screenshotsWritten_;
        const FrameStats& st = renderer_->stats();
        char line[64];
        std::snprintf(line, sizeof line, "screenshot %.1f s -> ", now);
        if (report) {
            // The draw count includes the UI's, which is taken out here: 50 draws with 12 of them
            // UI print as "38 draws" and "12 UI draws".
            report(line + r.file.string() + " (" + std::to_string(st.cameras) + " cameras, " +
                   std::to_string(st.drawCalls - st.uiDrawCalls) + " draws, " +
                   std::to_string(st.uiDrawCalls) + " UI draws, " + std::to_string(st.renderersCulled) +
                   " culled)");
        }
    }
}

}  // namespace engine::render
