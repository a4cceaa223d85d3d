/*
 * Builds, searches and tears down trees of game objects joined through their transforms. An object
 * owns its components and is itself owned by a parent transform, by a scene as a root, or by
 * whoever made it detached. Create hands a new object to one of the first two and returns a raw
 * pointer that owns nothing. Switching, attaching and destroying manage flags and ownership here
 * and leave activation and teardown to Lifecycle.
 */
#include "engine/core/GameObject.h"

#include <cassert>

#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/detail/Lifecycle.h"
#include "engine/services/Debug.h"

namespace engine {

// Wires the transform by hand instead of through Attach, so no activation is tried and it takes
// the first slot in components_.
GameObject::GameObject(std::string name) : Object(std::move(name)) {
    auto transform = std::make_unique<Transform>();
    transform_ = transform.get();
    transform->gameObject_ = this;
    transform->cloner_ = &CloneAs<Transform>;
    components_.push_back(std::move(transform));
}

GameObject::~GameObject() {
    // Children first (their destructors reach up to this transform), then components.
    if (transform_) transform_->children_.clear();
    components_.clear();
}

GameObject* GameObject::Create(std::string name) {
    return Create(std::move(name), nullptr);
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    std::unique_ptr<GameObject> go(new GameObject(std::move(name)));
    // Kept because go is moved into its new owner below.
    GameObject* raw = go.get();
    if (parent) {
        parent->AdoptChild(std::move(go));
        raw->SetSceneRecursive(parent->gameObject()->scene_);
    } else {
        Scene* scene = Player::Current().sceneForNewObjects();
        assert(scene && "GameObject::Create needs a scene");
        scene->AdoptRoot(std::move(go));
        raw->scene_ = scene;
    }
    return raw;
}

std::unique_ptr<GameObject> GameObject::CreateDetached(std::string name) {
    return std::unique_ptr<GameObject>(new GameObject(std::move(name)));
}

void GameObject::Attach(std::unique_ptr<Component> component, Component::Cloner cloner,
                        const FieldTable* fields) {
    Component* raw = component.get();
    raw->gameObject_ = this;
    raw->cloner_ = cloner;
    raw->fields_ = fields;
    components_.push_back(std::move(component));
    // Comes last, so whatever activation runs already finds the component in the list with its
    // game object set.
    if (Lifecycle::IsLive(*this)) Lifecycle::Activate(*raw);
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = transform_; t != nullptr; t = t->parent()) {
        if (!t->gameObject()->activeSelf_) return false;
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Liveness is sampled on both sides of the flag change. Switching on an object that an
    // inactive parent still keeps from being live only stores the flag.
    const bool wasLive = Lifecycle::IsLive(*this);
    activeSelf_ = active;
    const bool isLive = Lifecycle::IsLive(*this);
    if (!wasLive && isLive) {
        Lifecycle::ActivateTree(*this);
    } else if (wasLive && !isLive) {
        Lifecycle::DeactivateTree(*this);
    }
}

void GameObject::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& child : transform_->children_) child->SetSceneRecursive(scene);
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
    Player* player = Player::TryCurrent();
    if (!player || nameOrPath.empty()) return nullptr;
    const bool isPath = nameOrPath.find('/') != std::string_view::npos;
    if (isPath) {
        std::string_view path = nameOrPath;
        if (path.front() == '/') path.remove_prefix(1);
        const auto slash = path.find('/');
        const std::string_view rootName = path.substr(0, slash);
        // For "/A/B/C" the root name is A and the rest is B/C. "A/" leaves an empty rest, which
        // gives the root itself.
        const std::string_view rest =
            slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        for (Scene* scene : player->ScenesInSearchOrder()) {
            for (GameObject* root : scene->GetRootGameObjects()) {
                if (root->name() != rootName || !root->activeSelf()) continue;
                if (rest.empty()) return root;
                Transform* found = root->transform()->Find(rest);
                // An inactive match does not end the search: a later root of the same name may
                // still lead to an active one.
                if (found && found->gameObject()->activeInHierarchy()) return found->gameObject();
            }
        }
        return nullptr;
    }
    GameObject* result = nullptr;
    for (Scene* scene : player->ScenesInSearchOrder()) {
        for (GameObject* root : scene->GetRootGameObjects()) {
            root->VisitPreOrder(false, [&](const GameObject& go) {
                if (go.name() == nameOrPath) result = const_cast<GameObject*>(&go);
                return result == nullptr;
            });
            // Checked after each root, so a match in an earlier root or scene wins.
            if (result) return result;
        }
    }
    return nullptr;
}

void GameObject::DestroyNow() {
    // Makes a repeated call do nothing, including one made while destruction is under way.
    if (!IsAlive() || destroying_) return;
    Lifecycle::DestroyTree(*this);
    // Release ownership last: hooks above may still have walked the tree.
    std::unique_ptr<GameObject> self;
    // Ownership moves into the local pointer, so leaving this method deletes the object; callers
    // must not use it afterwards.
    if (Transform* parent = transform_->parent()) {
        self = parent->ReleaseChild(this);
    } else if (scene_) {
        self = scene_->ReleaseRoot(this);
    }
    // A detached template stays owned by its creator, now dead.
}

void GameObject::RemoveComponentNow(Component* component) {
    // Other methods dereference transform_ unchecked, so it has to last as long as the object.
    if (component == transform_) {
        Debug::LogError("Can't destroy Transform component of '" + name() +
                        "'. Destroy the GameObject instead.");
        return;
    }
    // Must precede the erase, which frees the component.
    Lifecycle::DestroyComponent(*component);
    std::erase_if(components_, [component](const auto& c) { return c.get() == component; });
}

}  // namespace engine
