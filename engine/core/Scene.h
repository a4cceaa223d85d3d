#pragma once
// Scene: a set of root game objects loaded together.
//
// Ownership: the player owns its scenes; a scene owns its root game objects. While a scene is being
// built no hook runs; at the end of the build every active object gets Awake and OnEnable in pre-order,
// so builders can set fields and wire objects first, as a stored scene would have them.
// Thread safety: main thread only.

#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
public:
    explicit Scene(std::string name, int handle);
    ~Scene();

    const std::string& name() const { return name_; }
    int handle() const { return handle_; }
    bool isLoaded() const { return loaded_; }
    // Loaded and not being built: objects in it run their hooks.
    bool isLive() const { return loaded_ && !building_; }

    std::vector<GameObject*> GetRootGameObjects() const;
    int rootCount() const { return static_cast<int>(roots_.size()); }

private:
    friend class Player;
    friend class GameObject;
    friend class Transform;
    friend struct Lifecycle;
    friend struct Cloning;
    friend void DontDestroyOnLoad(GameObject*);

    void AdoptRoot(std::unique_ptr<GameObject> root, int index = -1);
    std::unique_ptr<GameObject> ReleaseRoot(const GameObject* root);
    int IndexOfRoot(const GameObject* root) const;

    std::string name_;
    int handle_;
    bool loaded_ = false;
    bool building_ = false;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace engine
