#pragma once
// The staff's screen in the main scene: a hidden button on the branch menu (five taps), the access code
// panel, the placement editor (hierarchy window, inspector window, mode list, sliders, buttons, upload
// popup) on a canvas above the visitor's, and the staff toast. Everything but the hidden button stays
// hidden until the access code is entered. Object names are the paths scenarios tap.
// Threads: main thread only.

#include <string>

namespace vellora {
class DevelopModeController;
class UIoperationConnect;
}  // namespace vellora

namespace vellora::scenes {

inline constexpr const char* kDevelopCanvasName = "DevelopCanvas";
inline constexpr const char* kDevelopModeButtonPath =
    "Canvas/OptionMenu/MenuPanel/SelectMuseum/DevelopModeButton";

// accessCode: the code the panel accepts (a setting; never logged).
DevelopModeController* BuildDevelopScreen(UIoperationConnect& screen, const std::string& accessCode);

}  // namespace vellora::scenes
