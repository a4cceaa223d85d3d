/*
 * Wires the app at start-up: exhibit support and the guest sign-in hook go in first, then the
 * player receives a builder function for each scene name.
 */
#include "scenes/AppScenes.h"

#include "cloud/FirebaseAuthService.h"
#include "core/DataManager.h"
#include "core/SceneNames.h"
#include "engine/core/Player.h"
#include "exhibits/ExhibitSupport.h"
#include "scenes/MainScene.h"
#include "scenes/MainScreen.h"
#include "scenes/StartUpScene.h"

namespace vellora::scenes {

void RequestGuestSignIn() {
    FirebaseAuthService::Instance()->RequestAuth(nullptr, eFirebaseAuthType::Guest, "", "");
}

void RegisterAppScenes(engine::Player& player) {
    // Installed ahead of the scenes, so the exhibit tables are filled before a registered scene is
    // built.
    ExhibitSupport::Install();
    DataManager::SetGuestSignIn(RequestGuestSignIn);
    player.RegisterScene(kStartUp, BuildStartUpScene);
    player.RegisterScene(kMain, BuildMainScene);
    player.RegisterScene(kLoadUIAdditive, BuildLoadUIAdditiveScene);
}

}  // namespace vellora::scenes
