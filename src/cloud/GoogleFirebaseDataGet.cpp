/*
 * Looks up download addresses in cloud storage, fetches documents over HTTP and reads database
 * nodes, as coroutines that return text or call a callback. A bundle name becomes a storage path
 * through its region, and the path becomes an address; database reads build a node path and go
 * through ReadNode. The HTTP downloads check the transport error first, then the status, and share
 * retryNumber through SpendRetry, so refusals in one leave fewer repeats for the others.
 */
#include "cloud/GoogleFirebaseDataGet.h"

#include <charconv>
#include <limits>
#include <regex>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "cloud/CloudDataSupport.h"
#include "cloud/NetworkRequestSupport.h"
#include "core/Constants.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "engine/web/HttpClient.h"
#include "engine/web/Url.h"
#include "sdk/cloud/client/CloudServices.h"

namespace vellora {

namespace {

using engine::Debug;
using Text = std::optional<std::string>;

std::string Join(std::string_view folder, std::string_view file) {
    return std::string(folder) + "/" + std::string(file);
}

bool IsSuccess(long status) {
    return status >= 200 && status < 300;
}

// A time-out, a refused connection or anything else that left no HTTP answer.
void ThrowIfNoAnswer(const engine::HttpResponse& response) {
    // Has to run before the status is judged: a time-out would otherwise count as a refusal and
    // spend a retry.
    if (response.error == engine::HttpErrorKind::None) return;
    throw UtilModule::Network::HttpRequestException(
        std::string("GET failed: ") + engine::ToString(response.error) + ": " + response.errorMessage,
        response.status, response.error);
}

// The exhibit number of a name such as "m-bs-18": what follows the first "x-yy-" run, in decimal.
int ExhibitNumber(const std::string& bundlename) {
    // Built once, since compiling a regex is costly. In "m-bs-18" it matches "m-bs-" and leaves
    // "18".
    static const std::regex prefix(R"(\w-\w*-)");
    std::string rest = std::regex_replace(bundlename, prefix, "", std::regex_constants::format_first_only);
    const auto first = rest.find_first_not_of(" \t\r\n");
    const auto last = rest.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) return 0;
    // A view into rest, which must outlive it. Blanks and one leading plus are cut because
    // from_chars accepts neither: " +18 " reads as 18.
    std::string_view digits(rest.data() + first, last - first + 1);
    if (digits.size() > 1 && digits.front() == '+') digits.remove_prefix(1);
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Trailing text or a value too large for int makes the number 0: "m-bs-18a" gives 0, not 18.
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return number;
}

// What a download link names, for log lines: the decoded path without the query, which may hold a token.
std::string DocumentOf(const std::string& url) {
    // The query is cut before decoding, so an encoded question mark in the object name cannot end
    // it early. "/o/BS%2Fm-bs-18.json?alt=media" becomes "BS/m-bs-18.json".
    std::string path = url.substr(0, url.find_first_of("?#"));
    if (const std::size_t object = path.find("/o/"); object != std::string::npos)
        path = path.substr(object + 3);
    return engine::PercentDecode(path);
}

}  // namespace

void GoogleFirebaseDataGet::Start() {
    CheckInternet();
    // The database stays the one taken here, while storage is looked up for each operation, so
    // changing cloudServices later moves storage alone.
    if (sdk::cloud::CloudServices* services =
            cloudServices ? cloudServices : sdk::cloud::CloudServices::Default()) {
        databaseReference = &services->database();
    }
    SetStoragePath("m-bs-01");
    Debug::Log(path);
    Debug::Log(localname);
    StartCoroutine(CoGetHomepage());
}

engine::Routine GoogleFirebaseDataGet::CoGetHomepage() {
    GetHomepageLink(0).Forget();
    co_await engine::NextFrame{};
}

// ---- connectivity ----

bool GoogleFirebaseDataGet::CheckInternet() {
    // With no notice object assigned, reachability is not tested and connectCallback is not
    // called.
    if (!objInternetLost) return true;
    Debug::Log(std::string("CheckInternet ") + (IsInternetDisconnected() ? "True" : "False") + " " +
               engine::ToString(engine::Application::internetReachability()));
    if (IsInternetDisconnected()) {
        objInternetLost->SetActive(true);
        return false;
    }
    objInternetLost->SetActive(false);
    // Runs inside the check, so for a link request it finishes before the paths are set and
    // storage is asked.
    if (connectCallback) connectCallback();
    return true;
}

bool GoogleFirebaseDataGet::CheckConnectionStatus() {
    return CheckInternet();
}

void GoogleFirebaseDataGet::CheckConnection() {
    CheckInternet();
}

bool GoogleFirebaseDataGet::IsInternetDisconnected() const {
    return engine::Application::internetReachability() == engine::NetworkReachability::NotReachable;
}

// ---- paths ----

void GoogleFirebaseDataGet::SetStoragePath(const std::string& value) {
    // The region is resolved before any field is written, so a refused name leaves path and
    // localname matching each other.
    const CloudRegion& region = RequireCloudRegion(value);
    localname = WithExtension(value, ".assetbundle");
    path = region.bundleFolder + localname;
}

void GoogleFirebaseDataGet::SetStorageTrasnformDataPath(const std::string& value) {
    const CloudRegion& region = RequireCloudRegion(value);
    transformJsonName = WithExtension(value, ".json");
    transformDataPath = region.transformFolder + transformJsonName;
}

sdk::cloud::CloudServices& GoogleFirebaseDataGet::Cloud() const {
    sdk::cloud::CloudServices* services =
        cloudServices ? cloudServices : sdk::cloud::CloudServices::Default();
    if (!services) throw std::runtime_error("GoogleFirebaseDataGet: no cloud services are configured");
    return *services;
}

sdk::cloud::CloudDatabase& GoogleFirebaseDataGet::Database() const {
    return databaseReference ? *databaseReference : Cloud().database();
}

// ---- storage links ----

engine::Task<Text> GoogleFirebaseDataGet::GetARObjectLink(std::string bundlename) {
    if (!CheckInternet()) co_return std::nullopt;
    SetStoragePath(bundlename);
    // Built into a local before the wait, because another call may overwrite path while this one
    // is suspended.
    const std::string objectPath = Join(Constants::GFirebase::storage_Assetbundle_Directory, path);
    const sdk::cloud::LinkResult link = co_await Cloud().storage().GetDownloadUrlAsync(objectPath);
    if (!link.ok()) throw CloudDataException(link.error);
    co_return link.url;
}

engine::Task<Text> GoogleFirebaseDataGet::GetARObjectTransformDataLink(std::string bundleName) {
    if (!CheckInternet()) co_return std::nullopt;
    SetStorageTrasnformDataPath(bundleName);
    const std::string objectPath =
        Join(Constants::GFirebase::storage_ImageTargetTransformData_Directory_AOS, transformDataPath);
    const sdk::cloud::LinkResult link = co_await Cloud().storage().GetDownloadUrlAsync(objectPath);
    // Any storage error ends as empty text here, whereas GetARObjectLink fails its task. Empty
    // stays distinct from the absent value returned offline, and GetAssetBundleTransformData takes
    // it as "no document".
    if (!link.ok()) {
        Debug::LogWarning("GetARObjectTransformDataLink - Exception AssetBundleName: " + bundleName);
        if (!link.error.message.empty()) Debug::LogError(link.error.message);
        co_return std::string();
    }
    co_return link.url;
}

// ---- HTTP downloads ----

bool GoogleFirebaseDataGet::SpendRetry(bool logged) {
    // With a budget of 3, a download that keeps being refused sends four requests: the counter
    // goes 3, 2, 1, 0 and the fourth refusal asks to quit. Callers must still deliver a result
    // after false.
    if (retryNumber > 0) {
        if (logged) Debug::Log("로딩:재시도.");
        --retryNumber;
        return true;
    }
    if (logged) Debug::Log("로딩:앱 종료.");
    engine::Application::Quit(kGiveUpExitCode);
    return false;
}

// A refusal repeats the whole method, so the download address is requested anew for every attempt,
// not just the text behind it.
engine::Task<void> GoogleFirebaseDataGet::GetImageTargetList(std::function<void(std::string)> onComplete) {
    Debug::Log("로딩:ImageTargetList 시작.");
    sdk::cloud::CloudStorage& storage = Cloud().storage();
    Debug::Log("로딩:storageRef.GetDownloadUrlAsync.");
    const sdk::cloud::LinkResult link =
        co_await storage.GetDownloadUrlAsync(Constants::GFirebase::Storage_ImageTargetList);
    if (!link.ok()) throw CloudDataException(link.error);

    const engine::HttpClient client(httpTransport);
    Debug::Log("로딩:client.GetAsync.");
    const engine::HttpResponse response = co_await client.GetAsync(link.url, kDownloadTimeoutSeconds);
    ThrowIfNoAnswer(response);

    std::string text;
    if (IsSuccess(response.status)) {
        Debug::Log("로딩:상태 코드 다운로드 완료.");
        text = response.body;
    } else if (SpendRetry(true)) {
        // The inner call reports to onComplete, so this level must return; falling through would
        // call it again with empty text.
        co_await GetImageTargetList(onComplete);
        Debug::Log("로딩 실패.");
        co_return;
    } else {
        Debug::Log("로딩 실패.");
    }
    Debug::Log("로딩 성공");
    if (onComplete) onComplete(std::move(text));
}

engine::Task<Text> GoogleFirebaseDataGet::GetLocalizationSetting() {
    Debug::Log("로딩:GetLocalizationSetting 시작.");
    sdk::cloud::CloudStorage& storage = Cloud().storage();
    Debug::Log("로딩:storageRef.GetDownloadUrlAsync.");
    const sdk::cloud::LinkResult link =
        co_await storage.GetDownloadUrlAsync(Join(kLocalizationDirectory, kLocalizationFileName));
    if (!link.ok()) throw CloudDataException(link.error);

    const engine::HttpClient client(httpTransport);
    Debug::Log("로딩:client.GetAsync.");
    const engine::HttpResponse response = co_await client.GetAsync(link.url, kDownloadTimeoutSeconds);
    ThrowIfNoAnswer(response);
    Debug::Log("로딩 result 완료");

    if (IsSuccess(response.status)) {
        Debug::Log("로딩:상태 코드 다운로드 완료.");
        co_return response.body;
    }
    if (SpendRetry(true)) {
        Text repeated = co_await GetLocalizationSetting();
        Debug::Log("로딩 실패.");
        co_return repeated;
    }
    Debug::Log("로딩 실패.");
    co_return std::string();
}

engine::Task<void> GoogleFirebaseDataGet::GetAssetBundleTransformData(std::string url,
                                                                      TransformDataCallback onComplete,
                                                                      std::function<void()> onFailed) {
    // Both helpers refer to parameters held in the coroutine's own frame, so they stay valid
    // across the waits.
    const auto complete = [&onComplete](std::unique_ptr<BundleTransformData> data) {
        if (onComplete) onComplete(std::move(data));
    };
    const auto fail = [&onFailed] {
        if (onFailed) onFailed();
    };
    // Comes before the connectivity check, so a bundle without a stored document completes with
    // null even offline and raises no notice.
    if (url.empty()) {
        complete(nullptr);
        co_return;
    }
    if (!CheckInternet()) {
        fail();
        co_return;
    }

    const engine::HttpClient client(httpTransport);
    const engine::HttpResponse response = co_await client.GetAsync(url, kDownloadTimeoutSeconds);
    // Unlike the other two downloads, this one does not throw when no answer came: it logs and
    // calls onFailed.
    if (response.error != engine::HttpErrorKind::None) {
        Debug::LogWarning("[GoogleFirebaseDataGet] " + DocumentOf(url) + ": " +
                          engine::ToString(response.error) + ": " + response.errorMessage);
        fail();
        co_return;
    }
    if (IsSuccess(response.status)) {
        std::string reason;
        std::unique_ptr<BundleTransformData> data =
            BundleTransformData::DeserializeObject(response.body, &reason);
        // A 2xx answer that does not parse is final: it is reported without spending a retry.
        if (!data) {
            Debug::LogError("[GoogleFirebaseDataGet] " + DocumentOf(url) +
                            " is not a placement document: " + reason);
            fail();
            co_return;
        }
        complete(std::move(data));
        co_return;
    }
    if (SpendRetry(false)) {
        co_await GetAssetBundleTransformData(url, onComplete, onFailed);
        co_return;
    }
    complete(nullptr);
}

// ---- database ----

engine::Task<Text> GoogleFirebaseDataGet::ReadNode(std::string nodePath) {
    const sdk::cloud::DatabaseResult result = co_await Database().GetValueAsync(nodePath);
    if (!result.ok()) throw CloudDataException(result.error);
    // A null node gives an absent value, while a database error fails the task. Other values
    // return as JSON text, so a string keeps its quotation marks.
    if (result.value.is_null()) co_return std::nullopt;
    co_return result.value.dump();
}

engine::Task<Text> GoogleFirebaseDataGet::GetHomepageLink(int index) {
    return ReadNode(Constants::GFirebase::homeUrl + std::to_string(index));
}

engine::Task<Text> GoogleFirebaseDataGet::GetARObjectRotation(std::string bundlename) {
    const CloudRegion* region = nullptr;
    // This is not a coroutine, so a bad name is caught and turned into a failed task, reaching
    // callers the same way as a database error.
    try {
        region = &RequireCloudRegion(bundlename);
    } catch (...) {
        return engine::Task<Text>::FromException(std::current_exception());
    }
    int number = ExhibitNumber(bundlename);
    // "m-bs-18" reads node 17 and "m-bs-01" node 0. The lower-bound test keeps the decrement from
    // overflowing.
    if (bundlename.find("bs") != std::string::npos && number > std::numeric_limits<int>::min()) --number;
    return ReadNode(std::string(Constants::GFirebase::assetdirectory) + region->databaseFolder +
                    std::to_string(number));
}

}  // namespace vellora
