#pragma once
// GameObject: a named node of a scene, owning its components and (through its Transform) its children.
//
// Ownership: a root game object is owned by its scene (or, for templates such as bundle assets, by
// whoever created it detached); a child by its parent. Hold game objects through Ref<GameObject>.
// Thread safety: main thread only.
//
// Changing the tree inside a hook is safe: activation, deactivation and queries walk snapshots taken
// with handles, so objects added during a walk are not visited and destroyed ones are skipped.

#include <cassert>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldTable.h"

namespace engine {

class Scene;

class GameObject final : public Object {
public:
    // A new root in the scene being built or, outside a build, in the active scene.
    static GameObject* Create(std::string name = "New Game Object");
    // A new child of parent (in parent's scene); a null parent makes a root as above.
    static GameObject* Create(std::string name, Transform* parent);
    // A root outside every scene: a template that never runs hooks (bundle assets, prefabs).
    static std::unique_ptr<GameObject> CreateDetached(std::string name);

    ~GameObject() override;

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    // Adds a component. On an object active in a live scene, Awake and OnEnable run before this returns.
    template <typename T>
    T* AddComponent() {
        static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
        static_assert(
            std::is_copy_constructible_v<T> || requires { T::Fields(); },
            "Instantiate clones a component through its field table or its copy constructor: "
            "declare a table (FieldTable.h) or make the type copyable");
        const FieldTable* table = OwnTableOf<T>();
        if constexpr (!std::is_copy_constructible_v<T>) {
            assert(table && "a component that cannot be copied needs a field table of its own");
        }
        auto component = std::make_unique<T>();
        T* raw = component.get();
        Attach(std::move(component), &CloneAs<T>, table);
        return raw;
    }

    template <typename T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (!c->IsAlive()) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_) {
            if (!c->IsAlive()) continue;
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        return out;
    }
    // Depth-first pre-order: this object first, then children in sibling order.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitPreOrder(includeInactive, [&](const GameObject& go) {
            found = go.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitPreOrder(includeInactive, [&](const GameObject& go) {
            for (T* t : go.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    template <typename T>
    T* GetComponentInParent(bool includeInactive = false) const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(const std::string& tag) const { return tag_ == tag; }

    // An active object in the loaded scenes by name, or by a path "a/b/c" from a root.
    static GameObject* Find(std::string_view nameOrPath);

    // Walks this object and its descendants in pre-order; visit returns false to stop.
    template <typename Visit>
    bool VisitPreOrder(bool includeInactive, Visit&& visit) const;

private:
    friend class Component;
    friend class Transform;
    friend class Scene;
    friend class Player;
    friend class Object;
    friend struct Lifecycle;
    friend struct Cloning;
    friend void DontDestroyOnLoad(GameObject*);

    explicit GameObject(std::string name);

    template <typename T>
    static const FieldTable* OwnTableOf() {
        if constexpr (requires { T::Fields(); }) {
            const FieldTable& table = T::Fields();
            if (table.Describes<T>()) return &table;
        }
        return nullptr;
    }
    // Through T's own field table when it has one (see FieldTable.h), else its copy constructor.
    template <typename T>
    static std::unique_ptr<Component> CloneAs(const Component& original) {
        if (const FieldTable* table = OwnTableOf<T>()) {
            auto copy = std::make_unique<T>();
            copy->Object::SetName(original.Object::name());
            table->Copy(static_cast<const Component*>(&original), static_cast<Component*>(copy.get()));
            return copy;
        }
        if constexpr (std::is_copy_constructible_v<T>) {
            return std::make_unique<T>(static_cast<const T&>(original));
        } else {
            return nullptr;  // unreachable: AddComponent asserted the table
        }
    }
    void Attach(std::unique_ptr<Component> component, Component::Cloner cloner, const FieldTable* fields);
    void SetSceneRecursive(Scene* scene);
    void DestroyNow() override;
    void RemoveComponentNow(Component* component);

    std::vector<std::unique_ptr<Component>> components_;
    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    bool activeSelf_ = true;
    bool destroying_ = false;
    int layer_ = 0;
    std::string tag_ = "Untagged";
};

}  // namespace engine

#include "engine/core/Transform.h"

namespace engine {

template <typename Visit>
bool GameObject::VisitPreOrder(bool includeInactive, Visit&& visit) const {
    if (!includeInactive && !activeInHierarchy()) return true;
    if (!visit(*this)) return false;
    for (int i = 0; i < transform_->childCount(); ++i) {
        const GameObject* child = transform_->GetChild(i)->gameObject();
        if (!includeInactive && !child->activeSelf()) continue;
        if (!child->VisitPreOrder(includeInactive, visit)) return false;
    }
    return true;
}

template <typename T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
    for (const Transform* t = transform_; t != nullptr; t = t->parent()) {
        const GameObject* go = t->gameObject();
        if (!includeInactive && !go->activeInHierarchy()) continue;
        if (T* found = go->GetComponent<T>()) return found;
    }
    return nullptr;
}

template <typename T>
T* FindComponentOn(GameObject& node) {
    return node.GetComponent<T>();
}

template <typename T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <typename T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <typename T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return gameObject_->GetComponentInParent<T>(includeInactive);
}

}  // namespace engine
