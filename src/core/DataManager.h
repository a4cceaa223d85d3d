#pragma once
// DataManager: the scene registry that survives every scene change. It holds the scene groups of the
// AR content and the content bundles loaded during the run, and starts the guest sign-in once.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"

namespace engine {
class AssetBundle;
}

namespace vellora {

class DataManager : public engine::MonoBehaviour {
public:
    using BundleMap = std::map<std::string, std::shared_ptr<engine::AssetBundle>>;

    // Set by the scene.
    engine::Ref<engine::GameObject> arOrigin;
    std::vector<engine::Ref<engine::GameObject>> toggleableObjects;  // index = region index
    engine::Ref<engine::GameObject> commonObjects;

    // The registry. Searches the loaded scenes on every access; creates "DataManager" if none is active.
    static DataManager* Instance();
    // How the first registry asks the cloud sign-in service for a guest sign-in; the app installs it
    // with its scenes (RegisterAppScenes), so that core/ does not reach into cloud/. None: no request.
    static void SetGuestSignIn(std::function<void()> request) { guestSignIn = std::move(request); }

    // Loaded content bundles by bundle name; they stay loaded for the rest of the run.
    BundleMap& BundleData() { return dicBundleData; }
    void SetBundleData(BundleMap data) { dicBundleData = std::move(data); }

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    static inline engine::Ref<DataManager> instance;
    static inline std::function<void()> guestSignIn;
    static inline std::recursive_mutex _lock;  // the getter may be re-entered from a hook it triggers
    BundleMap dicBundleData;
};

}  // namespace vellora
