#pragma once
// Object: the base of everything the engine names and destroys (game objects, components, assets),
// and Ref<T>, the weak handle code keeps to them.
//
// Ownership: an Object is owned by its container (a scene or parent for game objects, the game object
// for components, a bundle or the caller for assets). Ref<T> never owns: it reads as null once the
// object is destroyed, so a stale handle fails a null test instead of dangling.
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/tasks/Lifetime.h"

namespace engine {

class Object {
public:
    virtual ~Object();

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    std::int64_t GetInstanceID() const { return id_; }

    // False from the moment the object is destroyed (immediately, or at the end of the frame for Destroy).
    bool IsAlive() const { return lifetime_->alive; }

    // Destroys at the end of the current frame (an object, a component or an asset).
    static void Destroy(Object* object);
    // Destroys now. Handles read null before this returns.
    static void DestroyImmediate(Object* object);

    const std::shared_ptr<detail::Lifetime>& lifetime() const { return lifetime_; }

protected:
    explicit Object(std::string name = {});
    // A copy is a new object: same name, its own identity and lifetime.
    Object(const Object& other);
    Object& operator=(const Object&) = delete;

    // Called by the owner when the object stops being usable, before it is freed.
    void MarkDestroyed() { lifetime_->End(); }  // handles read null; owned tasks end
    // The actual teardown (hooks, detaching); called once by Destroy/DestroyImmediate.
    virtual void DestroyNow();

    friend class Player;
    friend struct Lifecycle;

private:
    std::string name_;
    std::int64_t id_;
    std::shared_ptr<detail::Lifetime> lifetime_;
};

// A weak handle: compares and tests like a pointer, reads null after the object is destroyed.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : object_(object), lifetime_(object ? object->lifetime() : nullptr) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    T* get() const { return (lifetime_ && lifetime_->alive) ? object_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }

    void Reset() {
        object_ = nullptr;
        lifetime_.reset();
    }

    // Downcast like `as`: null when the object is not a U.
    template <typename U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    T* object_ = nullptr;
    std::shared_ptr<detail::Lifetime> lifetime_;
};

// Reads the engine's null rule on a raw pointer or handle: null or destroyed.
template <typename T>
bool IsNull(const T* object) {
    return object == nullptr || !object->IsAlive();
}

}  // namespace engine
