#pragma once
// The start-up scene as its stored form would have it: the registry, the settings store, the cloud
// data reader with its internet-lost notice, the localization loader and the scene loader.

namespace engine {
class Scene;
}

namespace vellora::scenes {

void BuildStartUpScene(engine::Scene& scene);

}  // namespace vellora::scenes
