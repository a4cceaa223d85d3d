#pragma once
// Resources: prefabs packaged with the app, loaded by name.
//
//   engine::Resources::Register("Path", [] { return BuildPath(); });  // at start-up
//   GameObject* prefab = engine::Resources::Load<engine::GameObject>("Path");
//   if (prefab) Instantiate(prefab);
//
// A registered builder runs on the first Load of its name, never before and never again: every Load
// returns the same template. Templates are detached (outside every scene, no hooks run); clone them
// with Instantiate rather than changing them.
//
// Ownership: the registry owns the templates; Load lends them. They stay alive until UnloadAll() or a new
// Register of the same name, so code that may outlive that should hold a Ref<T>, which then reads null.
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/GameObject.h"

namespace engine {

class Resources {
public:
    using Builder = std::function<std::unique_ptr<GameObject>()>;

    // Replaces any earlier builder of that name, and the template it built.
    static void Register(std::string name, Builder builder);
    static bool IsRegistered(std::string_view name);

    // The template of that name (T = GameObject) or its first component T; null for a name never
    // registered, and (logged as an error) when the builder fails by returning null or throwing.
    template <typename T>
    static T* Load(std::string_view name) {
        static_assert(std::is_same_v<T, GameObject> || std::is_base_of_v<Component, T>,
                      "Resources::Load loads a GameObject or one of its components");
        GameObject* prefab = LoadGameObject(name);
        if constexpr (std::is_same_v<T, GameObject>) {
            return prefab;
        } else {
            return prefab ? prefab->GetComponent<T>() : nullptr;
        }
    }

    // Destroys every template and forgets every builder: back to an empty registry (for tests).
    static void UnloadAll();

private:
    static GameObject* LoadGameObject(std::string_view name);
};

}  // namespace engine
