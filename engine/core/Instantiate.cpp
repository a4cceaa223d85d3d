/*
 * Clones a game object tree in two passes: CopyTree builds detached copies and records each
 * original with its copy in a CloneMap, then Remap hands the finished map to the components of the
 * copy. Only then is the root given to a parent or scene, posed, and activated if it is live
 * there, so the copy's hooks see a complete tree. Both overloads return null for a null or
 * destroyed original.
 */
#include "engine/core/Instantiate.h"

#include <optional>

#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/detail/Lifecycle.h"
#include "engine/services/Debug.h"

namespace engine {

struct Cloning {
    static std::unique_ptr<GameObject> CopyTree(const GameObject& source, CloneMap& map) {
        std::unique_ptr<GameObject> copy(new GameObject(source.name()));
        copy->activeSelf_ = source.activeSelf_;
        copy->layer_ = source.layer_;
        copy->tag_ = source.tag_;
        map.Add(&source, copy.get());

        const Transform& from = *source.transform_;
        Transform& to = *copy->transform_;
        to.localPosition_ = from.localPosition_;
        to.localRotation_ = from.localRotation_;
        to.localScale_ = from.localScale_;
        map.Add(&from, &to);

        for (const auto& component : source.components_) {
            // The new object already has its own Transform, filled in above, so the source's is
            // skipped, as are destroyed components still in the list.
            if (component.get() == source.transform_ || !component->IsAlive()) continue;
            std::unique_ptr<Component> clone = component->cloner_(*component);
            if (!clone) {
                Debug::LogError("Instantiate: a component of '" + source.name() +
                                "' has neither a field table of its own nor a copy constructor; not copied");
                continue;
            }
            // The clone keeps the cloner and field table, so the copy can itself be instantiated
            // later.
            clone->gameObject_ = copy.get();
            clone->cloner_ = component->cloner_;
            clone->fields_ = component->fields_;
            map.Add(component.get(), clone.get());
            copy->components_.push_back(std::move(clone));
        }
        for (const auto& child : from.children_) {
            if (child->IsAlive()) to.AdoptChild(CopyTree(*child, map));
        }
        return copy;
    }

    // Runs after the whole tree is copied, because a component may refer to an object further
    // along the walk whose copy would not be in the map yet.
    static void Remap(GameObject& go, const CloneMap& map) {
        for (const auto& component : go.components_) component->OnCloned(map);
        for (const auto& child : go.transform_->children_) Remap(*child, map);
    }

    struct Pose {
        Vector3 position;
        Quaternion rotation;
    };

    static GameObject* Instantiate(const GameObject& original, Transform* parent, InstantiateOptions options,
                                   std::optional<Pose> worldPose) {
        CloneMap map;
        std::unique_ptr<GameObject> root = CopyTree(original, map);
        root->SetName(original.name() + "(Clone)");
        if (options.inactive) root->activeSelf_ = false;
        Remap(*root, map);

        GameObject* raw = root.get();
        if (parent) {
            parent->AdoptChild(std::move(root));
            raw->SetSceneRecursive(parent->gameObject()->scene_);
        } else {
            Scene* scene = Player::Current().sceneForNewObjects();
            scene->AdoptRoot(std::move(root));
            raw->SetSceneRecursive(scene);
        }
        // An explicit pose wins over worldPositionStays. With neither, the copied local pose
        // stands: local x 2 under an unrotated, unscaled parent at x 10 ends at world x 12.
        if (options.worldPositionStays && !worldPose) {
            worldPose = Pose{original.transform_->position(), original.transform_->rotation()};
        }
        if (worldPose) raw->transform_->SetPositionAndRotation(worldPose->position, worldPose->rotation);
        // The pose is in place before any Awake of the copy runs.
        if (Lifecycle::IsLive(*raw)) Lifecycle::ActivateTree(*raw);
        return raw;
    }
};

GameObject* Instantiate(const GameObject* original, Transform* parent, InstantiateOptions options) {
    if (IsNull(original)) return nullptr;
    return Cloning::Instantiate(*original, parent, options, std::nullopt);
}

GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
    if (IsNull(original)) return nullptr;
    return Cloning::Instantiate(*original, parent, {}, Cloning::Pose{position, rotation});
}

}  // namespace engine
