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
// Every operation completes with an engine::Result: the value, or the Error saying why there is none
// (Offline, BadInput for a name without a region code, the cloud's NotFound / Refused / Timeout /
// Network, BadData for a document that does not parse). Only a process without cloud services at all
// makes one throw.
//
// Threads: start every operation on the main thread; each resumes there after every wait, so results,
// retryNumber and the path fields only ever see the main thread. An operation whose component is
// destroyed while it waits stops and completes with TaskCanceledError.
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
#include "engine/core/Result.h"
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

    template <typename T>
    using Outcome = engine::Task<engine::Result<T>>;
    using Text = std::optional<std::string>;

    // Scene settings.
    engine::Ref<engine::GameObject> objInternetLost;  // optional: without it the check always passes
    std::int32_t retryNumber = kDefaultRetryNumber;
    std::function<void()> connectCallback;  // each time a check finds the network reachable

    // Wiring for tests and tools; null: CloudServices::Default() and HttpTransport::Shared().
    sdk::cloud::CloudServices* cloudServices = nullptr;
    engine::HttpTransport* httpTransport = nullptr;

    void Start() override;

    // IDataLink. A name without a region code (or not a plain file name) fails with BadInput.
    Outcome<std::string> GetARObjectLink(std::string bundlename) override;
    Outcome<std::string> GetARObjectTransformDataLink(std::string bundleName) override;
    // IDataRotation: "/newdata/assets" + region folder + the exhibit number (one less for "bs" names).
    Outcome<Text> GetARObjectRotation(std::string bundlename) override;
    // IGetHome: "/newdata/app_menu/" + index.
    Outcome<Text> GetHomepageLink(int index) override;
    // ILocalizationLink: the CSV text. Fails on a missing object, a time-out, a network error, or once
    // the retry budget ran out (Refused).
    Outcome<std::string> GetLocalizationSetting() override;

    // The image target list document. Fails as GetLocalizationSetting does.
    Outcome<std::string> GetImageTargetList();
    // The placement document at url; null for an empty url (no stored placement) or after the retry
    // budget ran out. Fails Offline, on a time-out or network error, and with BadData for a document that
    // does not parse.
    Outcome<std::shared_ptr<BundleTransformData>> GetAssetBundleTransformData(std::string url);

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
    Outcome<Text> ReadNode(std::string nodePath);
    // The storage address of objectPath; an empty address is NotFound.
    Outcome<std::string> LinkOf(std::string objectPath);
    // Spends one retry and returns true, or asks the player to quit and returns false.
    bool SpendRetry(bool logged);

    sdk::cloud::CloudDatabase* databaseReference = nullptr;  // taken at start
    std::string path;
    std::string localname;
    std::string transformDataPath;
    std::string transformJsonName;
};

}  // namespace vellora
