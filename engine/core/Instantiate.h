#pragma once
// Instantiate: deep copies of object trees, every component cloned, "(Clone)" appended to the root.
//
// References a copied component holds into the original tree are re-pointed to the copies (OnCloned).
// With `inactive`, the copy's root starts inactive, so no Awake or OnEnable of the copy runs before the
// caller activates it. The copy's local pose is the original's, under the given parent (or as a root of
// the active scene). Main thread only.

#include "engine/core/GameObject.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

struct InstantiateOptions {
    bool inactive = false;
    bool worldPositionStays = false;  // keep the original's world pose instead of its local one
};

GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr,
                        InstantiateOptions options = {});
GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);

// The copy of a component's whole game object; returns the matching component of the copy.
template <typename T>
T* Instantiate(const T* original, Transform* parent = nullptr, InstantiateOptions options = {}) {
    const GameObject* source = original->gameObject();
    const auto& from = source->components();
    GameObject* copy = Instantiate(source, parent, options);
    if (!copy) return nullptr;
    const auto& to = copy->components();
    for (std::size_t i = 0; i < from.size() && i < to.size(); ++i) {
        if (from[i].get() == original) return dynamic_cast<T*>(to[i].get());
    }
    return nullptr;
}

}  // namespace engine
