#pragma once
// SceneManager: scenes registered by name as builder functions, loaded and unloaded by name.
//
// Loads take effect at the start of the next frame (like the engine's own loads). A single load unloads
// every loaded scene (objects marked DontDestroyOnLoad survive), builds the new one and makes it active;
// an additive load adds it beside the others. Forwards to Player::Current(). Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "engine/routines/AsyncOperation.h"
#include "engine/services/Event.h"

namespace engine {

class Scene;
class GameObject;

enum class LoadSceneMode { Single, Additive };

using SceneBuilder = std::function<void(Scene&)>;

class SceneManager {
public:
    static void RegisterScene(const std::string& name, SceneBuilder builder);
    static bool IsRegistered(const std::string& name);

    // Null (and an error line) when no scene of that name is registered.
    static AsyncOperationHandle LoadSceneAsync(const std::string& name,
                                               LoadSceneMode mode = LoadSceneMode::Single);
    static void LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    static AsyncOperationHandle UnloadSceneAsync(const std::string& name);

    static Scene* GetActiveScene();
    static bool SetActiveScene(Scene* scene);
    static Scene* GetSceneByName(const std::string& name);
    static int sceneCount();  // loaded scenes, not counting the DontDestroyOnLoad one
    static Scene* GetSceneAt(int index);

    static Event<Scene*, LoadSceneMode>& sceneLoaded();
    static Event<Scene*>& sceneUnloaded();
};

// Keeps a root object (and its tree) alive across single scene loads.
void DontDestroyOnLoad(GameObject* root);

}  // namespace engine
