#pragma once
// The lifecycle's state machine, in one place: who gets which hook when objects are created,
// activated, deactivated and destroyed. Engine-internal; game code sees only the hooks.

#include <exception>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/services/Debug.h"

namespace engine {

struct Lifecycle {
    // Active in the hierarchy of a scene that runs hooks.
    static bool IsLive(const GameObject& go);

    static void Awaken(MonoBehaviour& behaviour);
    static void Enable(MonoBehaviour& behaviour);
    static void Disable(MonoBehaviour& behaviour);
    // Awake and OnEnable for a component whose object is live.
    static void Activate(Component& component);

    // go just became live: hooks for every component, then every active child, in pre-order.
    static void ActivateTree(GameObject& go);
    // go stopped being live: OnDisable and routine stop for the whole subtree.
    static void DeactivateTree(GameObject& go);
    // OnDisable / OnDestroy in pre-order, then every object and component reads as destroyed.
    static void DestroyTree(GameObject& go);
    static void DestroyComponent(Component& component);
    static void RunDestroyHooks(Component& component);

    // Runs one hook; an exception is logged with the object's name and swallowed.
    template <typename F>
    static void Guard(const Component& component, const char* hook, F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            Report(component, hook, e.what());
        } catch (...) {
            Report(component, hook, "unknown exception");
        }
    }
    static void Report(const Component& component, const char* hook, const char* what);
};

}  // namespace engine
