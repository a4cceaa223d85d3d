#pragma once
// RenderDevice: a GL 3.3 core context and the framebuffer that is "the screen", behind one interface with
// two back ends: EGL surfaceless on Mesa (headless: tests, CI, the default) and an SDL2 window
// (WindowDevice.h). Everything above it (SceneRenderer) is shared.
//
// Ownership: owned by whoever draws (the app, a test, a bench); GL objects made while it is current die
// with it. Thread safety: main thread only; the context is current on the thread that made it.

#include <memory>
#include <string>

namespace engine::render {

class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    virtual const char* kind() const = 0;  // "egl-surfaceless" or "sdl-window"
    virtual int width() const = 0;         // the screen's drawable size in pixels
    virtual int height() const = 0;
    // The framebuffer object of the screen (0 for a window's own).
    virtual unsigned screenFramebuffer() const = 0;
    virtual void MakeCurrent() = 0;
    // Shows the drawn frame (a window swaps; headless keeps it for reading).
    virtual void Present() = 0;
    // Headless: a new screen size; a window follows its own size and ignores this.
    virtual void Resize(int width, int height) = 0;

    // Waits until every command issued so far has finished (timing, benches).
    void Finish();
    std::string glRenderer() const;  // GL_RENDERER, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"
    std::string glVersion() const;
};

// A surfaceless EGL context rendering into an offscreen screen of width x height. Null with the reason in
// *error when EGL or GL 3.3 core is missing.
std::unique_ptr<RenderDevice> CreateHeadlessDevice(int width, int height, std::string* error);

}  // namespace engine::render
