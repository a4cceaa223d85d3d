#include "scenes/AppScenes.h"

#include "core/SceneNames.h"
#include "engine/core/Player.h"
#include "exhibits/ExhibitSupport.h"
#include "scenes/MainScene.h"
#include "scenes/MainScreen.h"
#include "scenes/StartUpScene.h"

namespace vellora::scenes {

void RegisterAppScenes(engine::Player& player) {
    ExhibitSupport::Install();
    player.RegisterScene(kStartUp, BuildStartUpScene);
    player.RegisterScene(kMain, BuildMainScene);
    player.RegisterScene(kLoadUIAdditive, BuildLoadUIAdditiveScene);
}

}  // namespace vellora::scenes
