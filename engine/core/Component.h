#pragma once
// Component: a piece of behaviour or data attached to one GameObject.
//
// Ownership: the GameObject owns its components; they are created only through AddComponent.
// Cloning: Instantiate copies a component through its type's field table (see FieldTable.h), or with its
// copy constructor when the type has no table of its own (AddComponent records which); OnCloned lets a
// copy re-point references into the copied tree.
// Thread safety: main thread only.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
class FieldTable;

// Maps objects of an original tree to their copies while Instantiate runs.
class CloneMap {
public:
    void Add(const Object* original, Object* copy) { map_[original] = copy; }
    Object* Find(const Object* original) const {
        auto it = map_.find(original);
        return it == map_.end() ? nullptr : it->second;
    }
    // A reference into the copied tree becomes a reference to the copy; others stay as they are.
    template <typename T>
    Ref<T> Remap(const Ref<T>& ref) const {
        if (Object* copy = Find(ref.get())) return Ref<T>(dynamic_cast<T*>(copy));
        return ref;
    }
    template <typename T>
    void RemapInPlace(Ref<T>& ref) const {
        ref = Remap(ref);
    }

private:
    std::unordered_map<const Object*, Object*> map_;
};

class Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    // A component's name is its game object's name.
    const std::string& name() const;

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent(bool includeInactive = false) const;
    bool CompareTag(const std::string& tag) const;

    // The field table of this component's type, or null for a type without one of its own.
    const FieldTable* fieldTable() const { return fields_; }

protected:
    Component() = default;
    Component(const Component& other) : Object(other) {}

    // After Instantiate copied the whole tree: re-point references held by this copy.
    virtual void OnCloned(const CloneMap& map) { (void)map; }
    // The object became live (active in a running scene) or stopped being live, or this component is
    // going: components that per-frame passes read join or leave their player list here (ComponentList.h).
    virtual void OnLiveChanged(bool live) { (void)live; }
    // Whether the object is live now (for a change of an enabled flag).
    bool IsLiveNow() const;

    void DestroyNow() override;

private:
    friend class GameObject;
    friend struct Cloning;
    friend struct Lifecycle;
    using Cloner = std::unique_ptr<Component> (*)(const Component&);

    GameObject* gameObject_ = nullptr;
    Cloner cloner_ = nullptr;
    const FieldTable* fields_ = nullptr;
};

}  // namespace engine
