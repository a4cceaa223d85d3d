#include "scenes/AppScenes.h"

#include "engine/core/Player.h"
#include "scenes/SceneNames.h"
#include "scenes/StartUpScene.h"

namespace vellora::scenes {

namespace {
// The AR scene is filled by the tracking work; until then it is an empty stage to arrive on.
void BuildMainScene(engine::Scene&) {}
}  // namespace

void RegisterAppScenes(engine::Player& player) {
    player.RegisterScene(kStartUp, BuildStartUpScene);
    player.RegisterScene(kMain, BuildMainScene);
}

}  // namespace vellora::scenes
