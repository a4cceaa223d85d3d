#pragma once
// WindowDevice: the RenderDevice of an SDL2 window with a GL 3.3 core context, and the window's events
// (mouse as touch 0, Escape/Backspace as the back key, focus, resize, close) fed to the engine's Input.
//
// Ownership: owned by the Display; one window per process. Thread safety: main thread only.

#include <functional>
#include <memory>
#include <string>

#include "engine/render/RenderDevice.h"

namespace engine::render {

struct WindowEvents {
    std::function<void(bool focused)> focus;
    std::function<void()> close;
    std::function<void(int width, int height)> resized;  // drawable pixels
};

class WindowDevice : public RenderDevice {
public:
    // Null with the reason (no display, no GL 3.3 core) in *error.
    static std::unique_ptr<WindowDevice> Open(const std::string& title, int width, int height,
                                              std::string* error);

    // Reads the window's events and feeds them to Input (positions in screen pixels, origin bottom-left).
    virtual void PumpEvents(const WindowEvents& events) = 0;
};

}  // namespace engine::render
