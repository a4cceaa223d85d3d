#pragma once
// ScreenDriver: plays a visitor's gestures on the main screen through the same Input service the
// window feeds: taps on UI objects by hierarchy path, and the multi-step gestures scenarios and tests
// use (choosing a branch through the menu and the confirmation popup, a language through the drop-down).
// The routines run on the behaviour that starts them and report failure in *error.
// Threads: main thread only.

#include <optional>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/routines/Routine.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class CanvasGroup;
}

namespace vellora {
class UIoperationConnect;
}

namespace vellora::scenes {

class ScreenDriver {
public:
    // The main screen's controller, or null.
    static UIoperationConnect* Controller();
    // The centre of an object's rectangle in screen pixels, after this frame's layout; none without one.
    static std::optional<engine::Vector2> ScreenPointOf(const engine::GameObject* object);
    // Taps the object at that path ("Canvas/MainMenu/TopBar/MenuButton"): fed now, pressed next frame.
    static bool TapPath(const std::string& path, std::string* error);
    static void TapPoint(engine::Vector2 screenPoint);
    // The back key: down next frame, up the frame after.
    static void Back();
    // A panel fully shown: opaque and taking touches.
    static bool IsShown(const engine::ui::CanvasGroup* group);
    // Texts of the labels drawn now.
    static std::vector<std::string> VisibleLabels();
    static bool IsLabelVisible(const std::string& part);

    // Through the menu (opened first when needed), the branch's toggle and the popup's yes button.
    static engine::Routine ChooseBranch(int branch, std::string* error);
    // Through the menu and the language drop-down; the menu is closed afterwards when it can be.
    static engine::Routine ChooseLanguage(int index, std::string* error);

    // The camera controls: the mode switch when it shows the other mode, then the shutter. Photo: done when
    // the capture has been taken (the screen comes back). Video: the stop button after `seconds`; done
    // when the stop has been pressed (the writing goes on behind).
    static engine::Routine TakePhoto(std::string* error);
    static engine::Routine RecordVideo(double seconds, std::string* error);
};

}  // namespace vellora::scenes
