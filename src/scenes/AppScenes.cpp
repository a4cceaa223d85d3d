#include "scenes/AppScenes.h"

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "scenes/BootBanner.h"
#include "scenes/SceneNames.h"

namespace vellora::scenes {

namespace {
void BuildStartUp(engine::Scene&) {
    auto* boot = engine::GameObject::Create("Boot");
    boot->AddComponent<BootBanner>();
}
}  // namespace

void RegisterAppScenes(engine::Player& player) { player.RegisterScene(kStartUp, BuildStartUp); }

}  // namespace vellora::scenes
