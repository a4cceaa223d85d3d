/*
 * Opens an SDL window with an OpenGL 3.3 core context and feeds its events to Input and to the
 * owner's callbacks. Open brings up the video subsystem, the window and the context in that order,
 * undoing the earlier steps when a later one fails, and hands both handles to the device. The
 * device keeps the drawable's size in pixels, updates it on size events and uses it to convert
 * pointer positions. SDL expects all of this on the thread that started video.
 */
#include "engine/render/WindowDevice.h"

#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#include <sanitizer/lsan_interface.h>

#include <string>
#include <vector>
#endif

#include "engine/math/Vector2.h"
#include "engine/render/detail/Gl.h"
#include "engine/services/Input.h"

namespace engine::render {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer scans at exit, after SDL and Mesa have unloaded the GL driver: the blocks Mesa's driver
// keeps for the process (240 B in 3 for the guide, 128 B of them for a bare SDL2 + GL 3.3 program) then
// look leaked, with stacks nobody can name. Kept mapped, they stay reachable and the leak check stays on.
void KeepGlDriversMapped() {
    // Names are collected during the walk and opened after it. RTLD_NOLOAD touches just what is
    // already loaded, RTLD_NODELETE keeps it mapped, and the handles are deliberately left open.
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.ends_with("_dri.so")) static_cast<std::vector<std::string>*>(out)->push_back(name);
            // Zero tells dl_iterate_phdr to go on to the next object.
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers) dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif

// Owns the window, the context and one reference on SDL's video subsystem, the one Open took.
class SdlWindowDevice final : public WindowDevice {
public:
    SdlWindowDevice(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {
        // The drawable can have more pixels than the window has units on a high-density display,
        // and rendering needs the pixels.
        SDL_GL_GetDrawableSize(window_, &width_, &height_);
    }
    ~SdlWindowDevice() override {
        // Reverse order of creation: the context needs its window, and the window needs the video
        // subsystem.
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    const char* kind() const override { return "sdl-window"; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    unsigned screenFramebuffer() const override { return 0; }
    void MakeCurrent() override {
        // Skips the switch when the context is already current, as changing contexts can be
        // costly.
        if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
    }
    void Present() override { SDL_GL_SwapWindow(window_); }
    // Does nothing: the size follows the window, through the size event in PumpEvents.
    void Resize(int, int) override {}

    // Drains the whole queue in one call and runs the callbacks from inside the loop, so they must
    // leave this device alive. Callbacks that are not set are skipped.
    void PumpEvents(const WindowEvents& events) override {
        SDL_Event e;
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        // Window coordinates (top-left) to screen pixels (bottom-left), through the drawable's scale.
        auto toScreen = [&](int x, int y) {
            // An 800x600 window with a 1600x1200 drawable has scale 2, so a click at (100, 50)
            // becomes (200, 1100). The check avoids dividing by zero for a window without size.
            const float sx = ww > 0 ? static_cast<float>(width_) / ww : 1.0f;
            const float sy = wh > 0 ? static_cast<float>(height_) / wh : 1.0f;
            return Vector2(x * sx, height_ - y * sy);
        };
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    if (events.close) events.close();
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.button == SDL_BUTTON_LEFT)
                        Input::FeedPointerDown(toScreen(e.button.x, e.button.y));
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT)
                        Input::FeedPointerUp(toScreen(e.button.x, e.button.y));
                    break;
                case SDL_MOUSEMOTION:
                    // Moves are passed on whether or not a button is held.
                    Input::FeedPointerMove(toScreen(e.motion.x, e.motion.y));
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP: {
                    const SDL_Keycode k = e.key.keysym.sym;
                    // Escape and Backspace are the phone's back key.
                    const KeyCode key = k == SDLK_ESCAPE || k == SDLK_AC_BACK || k == SDLK_BACKSPACE
                                            ? KeyCode::Escape
                                        : k == SDLK_RETURN ? KeyCode::Return
                                        : k == SDLK_SPACE  ? KeyCode::Space
                                        : k == SDLK_TAB    ? KeyCode::Tab
                                                           : KeyCode::None;
                    // Keys without a mapping are dropped, and so are repeats, so holding a key
                    // gives one down and one up.
                    if (key == KeyCode::None || e.key.repeat) break;
                    if (e.type == SDL_KEYDOWN) {
                        Input::FeedKeyDown(key);
                    } else {
                        Input::FeedKeyUp(key);
                    }
                    break;
                }
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && events.focus) events.focus(true);
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && events.focus) events.focus(false);
                    // SDL can also send SDL_QUIT when its last window closes, so the close
                    // callback has to tolerate being called twice.
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE && events.close) events.close();
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        // Updated before the callback, so that width() and height() already give
                        // the new size inside it.
                        SDL_GL_GetDrawableSize(window_, &width_, &height_);
                        if (events.resized) events.resized(width_, height_);
                    }
                    break;
                default:
                    break;
            }
        }
    }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
    int width_ = 0, height_ = 0;
};

}  // namespace

std::unique_ptr<WindowDevice> WindowDevice::Open(const std::string& title, int width, int height,
                                                 std::string* error) {
    std::string scratch;
    // Lets the failure paths below write the message without testing for null.
    if (!error) error = &scratch;
    // Declared outside the block so that the result outlives the leak-check exemption, which ends
    // with the block.
    int initialised = 0;
    {
#if defined(__SANITIZE_ADDRESS__)
        // SDL's session-bus connection (libdbus, 1032 B) is kept for the process by libdbus; its stack
        // stops inside the library, so only what the video start allocates is let off the leak check.
        __lsan::ScopedDisabler sessionBus;
#endif
        initialised = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (initialised != 0) {
        *error = std::string("no window system: ") + SDL_GetError();
        return nullptr;
    }
    // Attributes must be set before the window is created, because SDL chooses its pixel format
    // from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // The stencil roles in PassState need these bits when drawing straight to the screen.
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        *error = std::string("cannot open a window: ") + SDL_GetError();
        // Comes after the message is built, since cleanup calls may replace SDL's stored error.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Creating the context also makes it current, which the swap interval below depends on.
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        *error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GL_SetSwapInterval(0);  // the player paces frames itself
#if defined(__SANITIZE_ADDRESS__)
    // Has to follow context creation, by which time the driver libraries are loaded and can be
    // found.
    KeepGlDriversMapped();
#endif
    return std::make_unique<SdlWindowDevice>(window, context);
}

}  // namespace engine::render
