#pragma once
// The main AR scene: the AR origin with the session, its tracker and camera, the seven branch groups and
// the common group, and the controllers that bring content to found markers.
//
// Which camera the session films with is the app's choice (a device, a file, the virtual camera), so the
// app sets it here before the scene loads. Threads: main thread only.

#include <functional>
#include <memory>
#include <string>

namespace engine {
class AudioMixer;
class Scene;
}  // namespace engine
namespace sdk::ar {
class FrameSource;
}

namespace vellora::scenes {

struct MainSceneOptions {
    // Called once per scene build; null or a null result leaves the session without a camera.
    std::function<std::shared_ptr<sdk::ar::FrameSource>()> camera;
    // Reproducible runs: every camera frame's result is applied in the next frame.
    bool lockstepTracking = false;
    // The session starts off; the UI (or a scenario) chooses a branch and turns AR on.
    bool startWithAROn = false;
    // The app's mixed sound, recorded with videos; null: videos without sound.
    engine::AudioMixer* sound = nullptr;
    // The player's clock is stepped without following real time (a replayed walk): photos and videos
    // take their times from it, and a recording keeps every frame (it waits for its encoder).
    bool simulatedTime = false;
    // The staff's access code (a setting; never logged or shown).
    std::string developerAccessCode = "9071";
};

void SetMainSceneOptions(MainSceneOptions options);
const MainSceneOptions& mainSceneOptions();

// Object names the rest of the app finds the pieces by.
inline constexpr const char* kAROriginName = "AR Origin";
inline constexpr const char* kARSessionName = "AR Session";
inline constexpr const char* kARCameraName = "AR Camera";
inline constexpr const char* kCommonGroupName = "Common";

void BuildMainScene(engine::Scene& scene);

}  // namespace vellora::scenes
