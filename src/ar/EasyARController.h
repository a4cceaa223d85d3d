#pragma once
// EasyARController: the spine of the main scene. Turns the marker list into image targets under the
// scene group of each marker's branch and, when a target is found, downloads, places and shows the
// marker's content bundle once. Shows only the branch group the visitor chose.
//
// Collaborators are set by the scene that builds the controller, before it wakes (see BuildMainScene):
// the session (and its tracker), the cloud reader, the content controller, the marker updater, the
// registry and, when the scene has one, the developer transform editor. Nothing is searched for.
// Threads: main thread only. Ownership: a component of the main scene; collaborators are borrowed.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ar/IEasyARConvertObject.h"
#include "cloud/TargetTransformData.h"
#include "core/Museum.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Result.h"
#include "engine/tasks/Task.h"

namespace engine {
class GameObject;
}
namespace sdk::ar {
class ARSession;
class ImageTracker;
class ImageTargetController;
}  // namespace sdk::ar
namespace UtilModule::AssetBundle {
class IAssetController;
}
namespace UtilModule::Network {
class IDataConnect;
}

namespace vellora {

class AssetBundleMarker;
class BundleTransformData;
class DataManager;
class DevelopModeController;

class EasyARController : public engine::MonoBehaviour, public IEasyARConvertObject {
public:
    static constexpr int kDefaultTargetScale = Museum::kDefaultScale;

    engine::Ref<sdk::ar::ARSession> Session;
    engine::Ref<sdk::ar::ImageTracker> imageTracker;
    UtilModule::AssetBundle::IAssetController* assetbundleOperator = nullptr;
    UtilModule::Network::IDataConnect* dataLink = nullptr;
    engine::Ref<AssetBundleMarker> assetBundleMarker;
    engine::Ref<DataManager> registry;                         // the branch groups and the AR origin
    engine::Ref<DevelopModeController> developModeController;  // null: no developer mode in the scene

    bool IsProgressARObjectSpawn() const { return isProgressARObjectSpawn; }
    bool IsAROn() const;
    void SetIsAROn(bool on);
    int RegionIndex() const override { return regionIndex; }
    void SetRegionIndex(int value) override;

    void ChangeMarker(const std::string& targetName, const std::string& filePath);
    // Hands a placement record to the developer transform editor, when the scene has one.
    void SetCalibrateObject(const std::string& assetName,
                            std::shared_ptr<BundleTransformData> bundleTransformData);

    // The rules the controller applies, exposed for the tools and tests that check them.
    static int RegionGroupOf(const std::string& targetName);  // -1: the common group
    static int SetImageFileSize(const std::string& targetName);
    static bool HasExhibitBehaviour(const std::string& assetName);
    // The tables behind those rules, for tools that must agree with them (the sample museum builder).
    struct TargetScale {
        int scale;
        std::vector<std::string> names;
    };
    static const std::vector<std::string>& CommonMarkerNames();  // hung under the common group
    static const std::vector<TargetScale>& TargetScaleTable();   // printed at a size of their own

    void Awake() override;
    void Start() override;

private:
    friend struct EasyARControllerTestPeer;  // drives the private steps on nodes the list never names

    void ARInitialize();
    void ImageTargetInitialize();
    void OnMarkerList(std::vector<TargetTransformData> list);
    void OnMarkerUpdate(const std::vector<std::string>& keys);
    void CreateImageTarget(const std::string& targetName, const std::string& path);
    sdk::ar::ImageTargetController* CreateTargetNode(const std::string& targetName);
    void TrackingObjectSetting(engine::GameObject* targetObj);
    void SetSpecificTargetCenter(engine::GameObject* targetObj);
    void ARObjectSetting(const std::string& assetName, engine::GameObject* targetObject);
    // Ends a spawn that did not place content; the error's message names the document and what was wrong.
    using SpawnFailed = std::function<void(const engine::Error& error)>;
    // One spawn, one outcome: the task completes with it after exactly one of onComplete and onFailed.
    engine::Task<engine::Result<void>> ARObjectGet(std::string assetName,
                                                   engine::Ref<engine::GameObject> assetOrigin,
                                                   std::function<void()> onComplete, SpawnFailed onFailed);
    // The links, the bundle and the placement document, awaited in turn, then PlaceObject.
    engine::Task<engine::Result<void>> FetchAndPlace(std::string assetName,
                                                     engine::Ref<engine::GameObject> assetOrigin);
    engine::Result<void> PlaceObject(const std::string& assetName, engine::GameObject& assetOrigin,
                                     engine::GameObject& source,
                                     const std::shared_ptr<BundleTransformData>& downloaded);
    engine::GameObject* ParentGroup(const std::string& targetName) const;

    bool isProgressARObjectSpawn = false;
    int regionIndex = 0;
    std::vector<TargetTransformData> markerList;
    std::vector<engine::Task<engine::Result<void>>> spawns;  // running spawn tasks, kept until they finish
};

}  // namespace vellora
