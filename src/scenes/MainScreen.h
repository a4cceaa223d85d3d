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

namespace sdk::ar {
class ARSession;
}
namespace vellora {
class EasyARController;
class UIoperationConnect;
}  // namespace vellora

namespace vellora::scenes {

inline constexpr const char* kCanvasName = "Canvas";

// Builds the screen in the scene being built; returns the controller. offlineNotice receives the
// notice object the cloud reader shows when the device is offline. With a session, the screen also says
// when the camera stopped and hints where to point it.
UIoperationConnect* BuildMainScreen(EasyARController* controller, engine::GameObject** offlineNotice,
                                    sdk::ar::ARSession* session = nullptr);

void BuildLoadUIAdditiveScene(engine::Scene& scene);

}  // namespace vellora::scenes
