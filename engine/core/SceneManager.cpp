/*
 * Static front for scene handling that keeps no state of its own: each call looks up the current
 * player again and acts on its scene registry, loaded scenes and events. A player must therefore
 * exist before use.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/Player.h"

namespace engine {

void SceneManager::RegisterScene(const std::string& name, SceneBuilder builder) {
    Player::Current().RegisterScene(name, std::move(builder));
}
bool SceneManager::IsRegistered(const std::string& name) {
    return Player::Current().IsSceneRegistered(name);
}

AsyncOperationHandle SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    return Player::Current().LoadSceneAsync(name, mode);
}
// Same request with the handle dropped; callers that need to wait for the load use LoadSceneAsync.
void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    (void)LoadSceneAsync(name, mode);
}
AsyncOperationHandle SceneManager::UnloadSceneAsync(const std::string& name) {
    return Player::Current().UnloadSceneAsync(name);
}

Scene* SceneManager::GetActiveScene() {
    return Player::Current().activeScene();
}
bool SceneManager::SetActiveScene(Scene* scene) {
    return Player::Current().SetActiveScene(scene);
}

// The first match in list order wins when a name is loaded twice.
Scene* SceneManager::GetSceneByName(const std::string& name) {
    for (const auto& scene : Player::Current().scenes()) {
        if (scene->name() == name) return scene.get();
    }
    return nullptr;
}

int SceneManager::sceneCount() {
    return static_cast<int>(Player::Current().scenes().size());
}

Scene* SceneManager::GetSceneAt(int index) {
    const auto& scenes = Player::Current().scenes();
    if (index < 0 || index >= static_cast<int>(scenes.size())) return nullptr;
    return scenes[static_cast<std::size_t>(index)].get();
}

// Hands out the player's own event, so a handler added here stays with that player and does not
// follow a later one.
Event<Scene*, LoadSceneMode>& SceneManager::sceneLoaded() {
    return Player::Current().sceneLoaded;
}
Event<Scene*>& SceneManager::sceneUnloaded() {
    return Player::Current().sceneUnloaded;
}

}  // namespace engine
