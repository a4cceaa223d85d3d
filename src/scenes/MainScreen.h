#pragma once
// The visitor's screen of the main scene: the canvas (1080x1920 reference) with the main menu, the
// recording controls, the branch and language menu, the confirmation popup, the permission panel, the
// toast and the offline notice, the event system, and the UI controller wired to all of them. Also the
// "LoadUIAdditive" overlay scene. Object names are the paths scenarios tap ("Canvas/MainMenu/...").
// Threads: main thread only.

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace vellora {
class EasyARController;
class UIoperationConnect;
}  // namespace vellora

namespace vellora::scenes {

inline constexpr const char* kCanvasName = "Canvas";

// Builds the screen in the scene being built; returns the controller. offlineNotice receives the
// notice object the cloud reader shows when the device is offline.
UIoperationConnect* BuildMainScreen(EasyARController* controller, engine::GameObject** offlineNotice);

void BuildLoadUIAdditiveScene(engine::Scene& scene);

}  // namespace vellora::scenes
