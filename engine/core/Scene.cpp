/*
 * Keeps a scene's ordered list of root objects and moves ownership in and out of it. AdoptRoot
 * takes a root over and ReleaseRoot hands it back to the caller, so a root moves between lists
 * without being destroyed.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

Scene::Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}

Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (const auto& root : roots_) {
        // Roots that are not alive are skipped here but still counted by rootCount() and
        // IndexOfRoot, so positions in the two can differ.
        if (root->IsAlive()) out.push_back(root.get());
    }
    return out;
}

void Scene::AdoptRoot(std::unique_ptr<GameObject> root, int index) {
    // With three roots, index 1 inserts before the second, while -1 or 3 appends.
    if (index < 0 || index >= rootCount()) {
        roots_.push_back(std::move(root));
    } else {
        roots_.insert(roots_.begin() + index, std::move(root));
    }
}

std::unique_ptr<GameObject> Scene::ReleaseRoot(const GameObject* root) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](const auto& r) { return r.get() == root; });
    if (it == roots_.end()) return nullptr;
    std::unique_ptr<GameObject> owned = std::move(*it);
    roots_.erase(it);
    return owned;
}

int Scene::IndexOfRoot(const GameObject* root) const {
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        if (roots_[i].get() == root) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace engine
