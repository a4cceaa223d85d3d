#pragma once
// AssetBundleCont: the scene component that supplies content to the AR tracking controller. It keeps the
// marker list (by marker name) and the placement records of spawned content (by content name), downloads
// content bundles and loads their templates (the bundles go to DataManager::BundleData for the rest of
// the run), reports transfer progress through TransferUIShow, and attaches exhibit behaviours and tap
// interactions to spawned content. Every operation is reached through IAssetController or IFileControl.
//
// IFileControl works on files under path / assetfolder; the spawn flow never writes a file. A file name
// that is not a plain name is refused (logged, nothing touched).
//
// Threads: main thread only; tasks and the download routine resume there. Do not run two downloads of
// one bundle name at once (both would register it). Ownership: owned by its game object; borrows the
// scene's GoogleFirebaseDataGet and registry (both set by the scene that builds it) and the HTTP
// transport (the shared one unless httpTransport is set).

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "cloud/BundleTransformData.h"
#include "cloud/GoogleFirebaseDataGet.h"
#include "cloud/TargetTransformData.h"
#include "content/IAssetController.h"
#include "content/IFileControl.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/routines/Routine.h"
#include "engine/services/Event.h"
#include "engine/tasks/Task.h"

namespace engine {
class HttpTransport;
}

namespace vellora {

class DataManager;

class AssetBundleCont : public engine::MonoBehaviour,
                        public UtilModule::AssetBundle::IAssetController,
                        public IFileControl {
public:
    static constexpr const char* kDefaultAssetBundleName = "default_Bundle";
    static constexpr const char* kBundleExtension = ".assetbundle";
    // A marker list read that fails is tried again after 1, 2, 4, 8 s: five reads within about half a
    // minute of a start-up (each read is held to 5 s), then the failure stands.
    static constexpr int kMarkerListAttempts = 5;
    static constexpr double kMarkerListFirstRetrySeconds = 1.0;

    // Base folder of the IFileControl files; the persistent data folder when left empty at creation.
    std::filesystem::path path;
    std::string assetfolder = "Bundle";

    // Set by the scene: the cloud reader, and the registry the loaded bundles go to.
    engine::Ref<GoogleFirebaseDataGet> _googleFirebaseDataGet;
    engine::Ref<DataManager> registry;
    // Wiring for tests and tools; null: HttpTransport::Shared().
    engine::HttpTransport* httpTransport = nullptr;

    void Awake() override;

    // The IFileControl file of a name: path / assetfolder / name, ".assetbundle" appended unless the name
    // contains it already. Absent for a name that is not a plain file name.
    std::optional<std::filesystem::path> BundleFilePath(const std::string& assetName) const;

private:
    // IAssetBundleOperate
    engine::Task<engine::Result<engine::GameObject*>> DownloadBundle(std::string bundleurl,
                                                                     std::string bundlename,
                                                                     std::string assetBundleName) override;
    // IAssetShaderSet
    void ForceShader(const std::string& assetName, engine::GameObject* asset) override;
    // IAssetTransfer
    engine::Event<float>::Token AddTransferUIShow(TransferHandler handler) override;
    bool RemoveTransferUIShow(engine::Event<float>::Token token) override;
    // IAssetInteraction
    void CheckObjectIneteraction(const std::string& assetName, engine::GameObject* asset) override;
    // IAssetTransform
    void GetAllAssetTransform(TargetListCallback onComplete) override;
    const TargetTransformData* GetAssetTransform(const std::string& assetName) const override;
    engine::Task<BundleTransformOutcome> DownloadAssetBundleTransformData(std::string assetName,
                                                                          std::string url) override;
    void SetLocalAssetBundleTransformData(const std::string& assetName,
                                          std::shared_ptr<BundleTransformData> data) override;
    std::shared_ptr<BundleTransformData> GetAssetBundleTransformData(
        const std::string& assetName) const override;
    // IFileControl
    engine::Task<void> SaveBundle(std::string assetName, engine::Json saveObject) override;
    engine::Task<std::optional<engine::Json>> Load(std::string assetName) override;
    engine::Task<engine::GameObject*> LoadBundle(std::string assetName) override;
    bool FileExist(const std::string& assetName) const override;

    engine::Task<void> CoGetAllAssetTransform(TargetListCallback onComplete);
    // Completes its task with null if the routine goes before giving a result (stopped, or refused).
    class PendingAsset;
    engine::Routine CoLoadBundle(std::string assetName, PendingAsset pending);
    std::optional<std::filesystem::path> FileIn(const std::string& fileName) const;
    // The exhibit behaviour set-up on a content root.
    void SetExhibitContent(engine::GameObject* root);
    void CheckConnection();

    std::map<std::string, TargetTransformData> assetTransformData;
    std::map<std::string, std::shared_ptr<BundleTransformData>> bundleTransformDatas;
    engine::Event<float> TransferUIShow;
};

}  // namespace vellora
