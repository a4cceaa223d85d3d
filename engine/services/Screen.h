#pragma once
// Screen: the size of the app's screen in pixels. Positions on it (pointer, touches, UI rects) have
// their origin at the bottom-left corner, y up, as the engine's Input reports them.
//
// The window sets the size when it opens or is resized; headless runs keep a phone's portrait size.
// Ownership: the values live in the current player's ApplicationState. Thread safety: main thread only.

namespace engine {

class Screen {
public:
    static constexpr int kDefaultWidth = 1080;
    static constexpr int kDefaultHeight = 1920;

    static int width();
    static int height();
    static void SetResolution(int width, int height);
};

}  // namespace engine
