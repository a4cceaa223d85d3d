/*
 * Reads and writes the screen size held in the application state.
 */
#include "engine/services/Screen.h"

#include "engine/services/Application.h"

namespace engine {

int Screen::width() {
    return Application::state().screenWidth;
}
int Screen::height() {
    return Application::state().screenHeight;
}

void Screen::SetResolution(int width, int height) {
    // A size with a zero or negative side is ignored whole, keeping the previous one.
    if (width <= 0 || height <= 0) return;
    Application::state().screenWidth = width;
    Application::state().screenHeight = height;
}

}  // namespace engine
