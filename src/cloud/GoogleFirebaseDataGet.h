#pragma once
// GoogleFirebaseDataGet: the scene component through which the app reads shared data from the cloud:
// download addresses of content bundles and transform data documents, the image target list, the
// localization table, transform data documents, homepage links and exhibit data nodes. It also owns the
// connectivity check and the internet-lost notice.
//
// The three HTTP downloads (image target list, localization table, transform data) share one retry
// budget, retryNumber, for the component's whole life: a non-2xx answer spends one and repeats the
// request at once; with nothing left the player is asked to quit and the operation carries on as if it
// had read an empty body. Each download has a hard 5 s limit for the whole request.
//
// Threads: start every operation on the main thread; each resumes there after every wait, so callbacks,
// results, retryNumber and the path fields only ever see the main thread. An operation whose component
// is destroyed while it waits stops: text operations fail with TaskCanceledError, callback operations
// call nothing.
// Ownership: owned by its game object; borrows the cloud services (the process default unless
// cloudServices is set) and the HTTP transport (the shared one unless httpTransport is set).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cloud/BundleTransformData.h"
#include "cloud/IDataConnect.h"
#include "cloud/ILocalizationLink.h"
#include "core/IConnectionWatch.h"
#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/tasks/Task.h"

namespace engine {
class HttpTransport;
}

namespace sdk::cloud {
class CloudDatabase;
class CloudServices;
}  // namespace sdk::cloud

namespace vellora {

class GoogleFirebaseDataGet : public engine::MonoBehaviour,
                              public UtilModule::Network::IDataConnect,
                              public UtilModule::Network::ILocalizationLink,
                              public UtilModule::Network::IConnectionWatch {
public:
    static constexpr double kDownloadTimeoutSeconds = 5.0;
    static constexpr std::int32_t kDefaultRetryNumber = 3;
    static constexpr int kGiveUpExitCode = 1;  // the cloud kept refusing: not a clean quit
    static constexpr const char* kLocalizationDirectory = "Languages";
    static constexpr const char* kLocalizationFileName = "LanguagesTypoFix_Dev.csv";

    using TransformDataCallback = std::function<void(std::unique_ptr<BundleTransformData>)>;

    // Scene settings.
    engine::Ref<engine::GameObject> objInternetLost;  // optional: without it the check always passes
    std::int32_t retryNumber = kDefaultRetryNumber;
    std::function<void()> connectCallback;  // each time a check finds the network reachable

    // Wiring for tests and tools; null: CloudServices::Default() and HttpTransport::Shared().
    sdk::cloud::CloudServices* cloudServices = nullptr;
    engine::HttpTransport* httpTransport = nullptr;

    void Start() override;

    // IDataLink. A name without a region code (or not a plain file name) fails the task.
    engine::Task<std::optional<std::string>> GetARObjectLink(std::string bundlename) override;
    engine::Task<std::optional<std::string>> GetARObjectTransformDataLink(std::string bundleName) override;
    // IDataRotation: "/newdata/assets" + region folder + the exhibit number (one less for "bs" names).
    engine::Task<std::optional<std::string>> GetARObjectRotation(std::string bundlename) override;
    // IGetHome: "/newdata/app_menu/" + index.
    engine::Task<std::optional<std::string>> GetHomepageLink(int index) override;
    // ILocalizationLink: the CSV text; empty after the retry budget ran out. Fails on a missing object,
    // a time-out or a network error.
    engine::Task<std::optional<std::string>> GetLocalizationSetting() override;

    // onComplete gets the document text (empty after the budget ran out); not called when the task fails.
    engine::Task<void> GetImageTargetList(std::function<void(std::string)> onComplete);
    // Exactly one of onComplete (the document, or null for no url or after the budget ran out) and
    // onFailed (offline, time-out, network error, a document that does not parse) is called.
    engine::Task<void> GetAssetBundleTransformData(std::string url, TransformDataCallback onComplete,
                                                   std::function<void()> onFailed);

    bool CheckConnectionStatus() override;
    void SetConnectCallback(std::function<void()> callback) override {
        connectCallback = std::move(callback);
    }
    void CheckConnection();
    bool IsInternetDisconnected() const;  // the device reports no reachability at all

    // Setters compute the paths from an asset name and throw std::invalid_argument for a name without a
    // region code (or not a plain file name), leaving the last paths as they were.
    void SetStoragePath(const std::string& value);
    const std::string& StoragePath() const { return path; }  // "BS/2020_1_17/android/m-bs-18.assetbundle"
    void SetStorageTrasnformDataPath(const std::string& value);
    const std::string& StorageTrasnformDataPath() const { return transformDataPath; }  // "BS/m-bs-18.json"
    const std::string& LocalName() const { return localname; }
    const std::string& TransformJsonName() const { return transformJsonName; }

private:
    bool CheckInternet();
    engine::Routine CoGetHomepage();
    sdk::cloud::CloudServices& Cloud() const;  // throws when no services are configured
    sdk::cloud::CloudDatabase& Database() const;
    engine::Task<std::optional<std::string>> ReadNode(std::string nodePath);
    // Spends one retry and returns true, or asks the player to quit and returns false.
    bool SpendRetry(bool logged);

    sdk::cloud::CloudDatabase* databaseReference = nullptr;  // taken at start
    std::string path;
    std::string localname;
    std::string transformDataPath;
    std::string transformJsonName;
};

}  // namespace vellora
