/*
 * Reads content addresses, documents and database nodes from the cloud for a scene component. A
 * storage read first maps an asset name or fixed file name to an object path and asks the storage
 * service for a download address; the document downloads then fetch an address over HTTP. Database
 * reads build a node path and go through ReadNode. HTTP answers outside 2xx draw on the shared
 * retryNumber through SpendRetry, while a request that got no answer fails at once. The path
 * members hold the last name set, and each request works on its own copy of the path.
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
using Text = GoogleFirebaseDataGet::Text;

std::string Join(std::string_view folder, std::string_view file) {
    return std::string(folder) + "/" + std::string(file);
}

bool IsSuccess(long status) {
    return status >= 200 && status < 300;
}

// The exhibit number of a name such as "m-bs-18": what follows the first "x-yy-" run, in decimal.
int ExhibitNumber(const std::string& bundlename) {
    // Static, so the pattern is compiled once rather than on each call.
    static const std::regex prefix(R"(\w-\w*-)");
    // For "m-bs-18" the match is "m-bs-" and "18" is left. The pattern is not anchored: "xm-bs-18"
    // leaves "x18", which fails to parse below and gives 0.
    std::string rest = std::regex_replace(bundlename, prefix, "", std::regex_constants::format_first_only);
    const auto first = rest.find_first_not_of(" \t\r\n");
    const auto last = rest.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) return 0;
    std::string_view digits(rest.data() + first, last - first + 1);
    // from_chars accepts no leading plus sign, so "+18" is cut to "18". A lone "+" is kept and
    // then fails to parse.
    if (digits.size() > 1 && digits.front() == '+') digits.remove_prefix(1);
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The whole text has to be a number that fits an int: "18a" and an overflowing value both give
    // 0, the same result as a name without a number.
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return number;
}

// What a download link names, for log lines: the decoded path without the query, which may hold a token.
std::string DocumentOf(const std::string& url) {
    // Cut before decoding, so an encoded "%3F" inside the object name is not mistaken for the
    // start of the query. Without a query or fragment the search gives npos and substr keeps the
    // whole url.
    std::string path = url.substr(0, url.find_first_of("?#"));
    // Keeps what follows "/o/": ".../o/Languages%2Fa.csv?token=x" ends up as "Languages/a.csv". An
    // address without that part keeps its full path.
    if (const std::size_t object = path.find("/o/"); object != std::string::npos)
        path = path.substr(object + 3);
    return engine::PercentDecode(path);
}

}  // namespace

void GoogleFirebaseDataGet::Start() {
    CheckInternet();
    // Missing services are tolerated here; databaseReference then stays null and Database() looks
    // the services up on each read.
    if (sdk::cloud::CloudServices* services =
            cloudServices ? cloudServices : sdk::cloud::CloudServices::Default()) {
        databaseReference = &services->database();
    }
    // Gives path and localname a first value, "BS/2020_1_17/android/m-bs-01.assetbundle" and
    // "m-bs-01.assetbundle", before they are logged.
    SetStoragePath("m-bs-01");
    Debug::Log(path);
    Debug::Log(localname);
    StartCoroutine(CoGetHomepage());
}

engine::Routine GoogleFirebaseDataGet::CoGetHomepage() {
    // The read is started and its result dropped; the routine does not wait for it and ends after
    // the next frame.
    GetHomepageLink(0).Forget();
    co_await engine::NextFrame{};
}

// ---- connectivity ----

bool GoogleFirebaseDataGet::CheckInternet() {
    // Without a notice object this returns true even when the device is offline, and
    // connectCallback is not called.
    if (!objInternetLost) return true;
    Debug::Log(std::string("CheckInternet ") + (IsInternetDisconnected() ? "True" : "False") + " " +
               engine::ToString(engine::Application::internetReachability()));
    if (IsInternetDisconnected()) {
        objInternetLost->SetActive(true);
        return false;
    }
    // The notice is hidden before the callback runs, so the callback already sees the connected
    // state.
    objInternetLost->SetActive(false);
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
    // Looked up before any member is written, so a throw leaves localname and path as a matching
    // pair.
    const CloudRegion& region = RequireCloudRegion(value);
    localname = WithExtension(value, ".assetbundle");
    path = region.bundleFolder + localname;
}

void GoogleFirebaseDataGet::SetStorageTrasnformDataPath(const std::string& value) {
    const CloudRegion& region = RequireCloudRegion(value);
    // "m-bs-18" becomes "m-bs-18.json" here and "BS/m-bs-18.json" with its folder on the next
    // line.
    transformJsonName = WithExtension(value, ".json");
    transformDataPath = region.transformFolder + transformJsonName;
}

sdk::cloud::CloudServices& GoogleFirebaseDataGet::Cloud() const {
    sdk::cloud::CloudServices* services =
        cloudServices ? cloudServices : sdk::cloud::CloudServices::Default();
    if (!services) throw std::runtime_error("GoogleFirebaseDataGet: no cloud services are configured");
    return *services;
}

// The reference taken in Start wins, so changing cloudServices later moves storage reads to the
// new services but not database reads.
sdk::cloud::CloudDatabase& GoogleFirebaseDataGet::Database() const {
    return databaseReference ? *databaseReference : Cloud().database();
}

// ---- storage links ----

engine::Task<engine::Result<std::string>> GoogleFirebaseDataGet::LinkOf(std::string objectPath) {
    using R = engine::Result<std::string>;
    const sdk::cloud::LinkResult link = co_await Cloud().storage().GetDownloadUrlAsync(objectPath);
    if (!link.ok()) co_return R::Fail(ToError(link.error));
    // A success that carries no address is turned into a failure, so callers of an Ok result can
    // rely on a non-empty link.
    if (link.url.empty())
        co_return R::Fail("no download address for " + objectPath, engine::ErrorCode::NotFound);
    co_return R::Ok(link.url);
}

engine::Task<engine::Result<std::string>> GoogleFirebaseDataGet::GetARObjectLink(std::string bundlename) {
    using R = engine::Result<std::string>;
    if (!CheckInternet()) co_return R::Fail("no network", engine::ErrorCode::Offline);
    // Checked as a Result first because SetStoragePath throws for the same names; a bad name thus
    // reaches the caller as BadInput instead of an exception.
    const engine::Result<const CloudRegion*> region = CloudRegionOf(bundlename);
    if (!region) co_return R::Fail(region.error);
    SetStoragePath(bundlename);
    // The joined path is handed over by value, so a second call that overwrites path during the
    // wait does not disturb this request.
    co_return co_await LinkOf(Join(Constants::GFirebase::storage_Assetbundle_Directory, path));
}

engine::Task<engine::Result<std::string>> GoogleFirebaseDataGet::GetARObjectTransformDataLink(
    std::string bundleName) {
    using R = engine::Result<std::string>;
    if (!CheckInternet()) co_return R::Fail("no network", engine::ErrorCode::Offline);
    const engine::Result<const CloudRegion*> region = CloudRegionOf(bundleName);
    if (!region) co_return R::Fail(region.error);
    SetStorageTrasnformDataPath(bundleName);
    // Kept in a local because the message after the wait needs it, and transformDataPath may
    // belong to another call by then.
    const std::string objectPath =
        Join(Constants::GFirebase::storage_ImageTargetTransformData_Directory_AOS, transformDataPath);
    // Asks the service directly instead of through LinkOf, since the failure branch logs the
    // bundle name and the service's raw message.
    const sdk::cloud::LinkResult link = co_await Cloud().storage().GetDownloadUrlAsync(objectPath);
    if (!link.ok()) {
        Debug::LogWarning("GetARObjectTransformDataLink - Exception AssetBundleName: " + bundleName);
        if (!link.error.message.empty()) Debug::LogError(link.error.message);
        co_return R::Fail(ToError(link.error));
    }
    if (link.url.empty())
        co_return R::Fail("no download address for " + objectPath, engine::ErrorCode::NotFound);
    co_return R::Ok(link.url);
}

// ---- HTTP downloads ----

namespace {

// A time-out, a refused connection or anything else that left no HTTP answer.
engine::Error NoAnswer(const std::string& what, const engine::HttpResponse& response) {
    // Every kind other than TimedOut is reported as Network; the exact kind stays in the message.
    const engine::ErrorCode code = response.error == engine::HttpErrorKind::TimedOut
                                       ? engine::ErrorCode::Timeout
                                       : engine::ErrorCode::Network;
    return {code, what + ": GET failed: " + engine::ToString(response.error) + ": " + response.errorMessage};
}

engine::Error GaveUp(const std::string& what, long status) {
    return {engine::ErrorCode::Refused,
            what + ": status " + std::to_string(status) + " and the retry budget is spent"};
}

}  // namespace

bool GoogleFirebaseDataGet::SpendRetry(bool logged) {
    // With the default of 3, the first three refused answers lower the count to 2, 1 and 0 and are
    // repeated; the fourth asks for the quit. The count is shared and a success does not restore
    // it, so retries spent on one document are missing for the next.
    if (retryNumber > 0) {
        if (logged) Debug::Log("로딩:재시도.");
        --retryNumber;
        return true;
    }
    if (logged) Debug::Log("로딩:앱 종료.");
    // Control comes back after the quit request, so callers still have to finish with a result of
    // their own.
    engine::Application::Quit(kGiveUpExitCode);
    return false;
}

engine::Task<engine::Result<std::string>> GoogleFirebaseDataGet::GetImageTargetList() {
    using R = engine::Result<std::string>;
    const std::string what = Constants::GFirebase::Storage_ImageTargetList;
    Debug::Log("로딩:ImageTargetList 시작.");
    sdk::cloud::CloudStorage& storage = Cloud().storage();
    Debug::Log("로딩:storageRef.GetDownloadUrlAsync.");
    const sdk::cloud::LinkResult link = co_await storage.GetDownloadUrlAsync(what);
    if (!link.ok()) co_return R::Fail(ToError(link.error));

    const engine::HttpClient client(httpTransport);
    Debug::Log("로딩:client.GetAsync.");
    const engine::HttpResponse response = co_await client.GetAsync(link.url, kDownloadTimeoutSeconds);
    // No HTTP answer means no retry: the budget is untouched and the caller gets Timeout or
    // Network.
    if (response.error != engine::HttpErrorKind::None) co_return R::Fail(NoAnswer(what, response));

    if (IsSuccess(response.status)) {
        Debug::Log("로딩:상태 코드 다운로드 완료.");
        Debug::Log("로딩 성공");
        co_return R::Ok(response.body);
    }
    // The repeat runs the whole method again and so asks for a new download address. Recursion
    // depth is bounded by retryNumber, and the innermost result is passed up unchanged.
    if (SpendRetry(true)) {
        R repeated = co_await GetImageTargetList();
        Debug::Log("로딩 실패.");
        co_return repeated;
    }
    Debug::Log("로딩 실패.");
    Debug::Log("로딩 성공");
    co_return R::Fail(GaveUp(what, response.status));
}

// Follows the same steps as GetImageTargetList for the CSV. Neither calls CheckInternet, so a lost
// connection shows no notice and surfaces as the error of the link request or the download.
engine::Task<engine::Result<std::string>> GoogleFirebaseDataGet::GetLocalizationSetting() {
    using R = engine::Result<std::string>;
    const std::string what = Join(kLocalizationDirectory, kLocalizationFileName);
    Debug::Log("로딩:GetLocalizationSetting 시작.");
    sdk::cloud::CloudStorage& storage = Cloud().storage();
    Debug::Log("로딩:storageRef.GetDownloadUrlAsync.");
    const sdk::cloud::LinkResult link = co_await storage.GetDownloadUrlAsync(what);
    if (!link.ok()) co_return R::Fail(ToError(link.error));

    const engine::HttpClient client(httpTransport);
    Debug::Log("로딩:client.GetAsync.");
    const engine::HttpResponse response = co_await client.GetAsync(link.url, kDownloadTimeoutSeconds);
    if (response.error != engine::HttpErrorKind::None) co_return R::Fail(NoAnswer(what, response));
    Debug::Log("로딩 result 완료");

    if (IsSuccess(response.status)) {
        Debug::Log("로딩:상태 코드 다운로드 완료.");
        co_return R::Ok(response.body);
    }
    if (SpendRetry(true)) {
        R repeated = co_await GetLocalizationSetting();
        Debug::Log("로딩 실패.");
        co_return repeated;
    }
    Debug::Log("로딩 실패.");
    co_return R::Fail(GaveUp(what, response.status));
}

// Callers must handle an Ok result that holds null as well as a failure.
engine::Task<engine::Result<std::shared_ptr<BundleTransformData>>>
GoogleFirebaseDataGet::GetAssetBundleTransformData(std::string url) {
    using R = engine::Result<std::shared_ptr<BundleTransformData>>;
    // Comes before the network check, so an object without a stored placement succeeds offline
    // too.
    if (url.empty()) co_return R::Ok(nullptr);
    if (!CheckInternet()) co_return R::Fail("no network", engine::ErrorCode::Offline);

    const engine::HttpClient client(httpTransport);
    const engine::HttpResponse response = co_await client.GetAsync(url, kDownloadTimeoutSeconds);
    if (response.error != engine::HttpErrorKind::None) {
        Debug::LogWarning("[GoogleFirebaseDataGet] " + DocumentOf(url) + ": " +
                          engine::ToString(response.error) + ": " + response.errorMessage);
        co_return R::Fail(NoAnswer(DocumentOf(url), response));
    }
    if (IsSuccess(response.status)) {
        std::string reason;
        std::unique_ptr<BundleTransformData> data =
            BundleTransformData::DeserializeObject(response.body, &reason);
        // A 2xx answer that does not parse fails at once without spending a retry.
        if (!data) {
            Debug::LogError("[GoogleFirebaseDataGet] " + DocumentOf(url) +
                            " is not a placement document: " + reason);
            co_return R::Fail(DocumentOf(url) + " is not a placement document: " + reason,
                              engine::ErrorCode::BadData);
        }
        co_return R::Ok(std::move(data));
    }
    // Repeats with the same url, unlike the two downloads above, which request a new one. The
    // connection check runs again too, so a network lost in between ends as Offline.
    if (SpendRetry(false)) co_return co_await GetAssetBundleTransformData(url);
    // The app is quitting; what the spawn does meanwhile is as if no placement were stored.
    co_return R::Ok(nullptr);
}

// ---- database ----

engine::Task<engine::Result<Text>> GoogleFirebaseDataGet::ReadNode(std::string nodePath) {
    using R = engine::Result<Text>;
    const sdk::cloud::DatabaseResult result = co_await Database().GetValueAsync(nodePath);
    if (!result.ok()) co_return R::Fail(ToError(result.error));
    // An absent node is a success without text, which lets callers tell it from a failed read.
    if (result.value.is_null()) co_return R::Ok(std::nullopt);
    co_return R::Ok(result.value.dump());
}

engine::Task<engine::Result<Text>> GoogleFirebaseDataGet::GetHomepageLink(int index) {
    return ReadNode(Constants::GFirebase::homeUrl + std::to_string(index));
}

engine::Task<engine::Result<Text>> GoogleFirebaseDataGet::GetARObjectRotation(std::string bundlename) {
    // A bad name gives an already completed task, so callers can await both outcomes in the same
    // way.
    const engine::Result<const CloudRegion*> region = CloudRegionOf(bundlename);
    if (!region)
        return engine::Task<engine::Result<Text>>::FromResult(engine::Result<Text>::Fail(region.error));
    int number = ExhibitNumber(bundlename);
    // Nodes of "bs" names lie one lower: "m-bs-18" reads node 17, while "m-hd-18" reads 18. The
    // limit test prevents signed overflow in the decrement.
    if (bundlename.find("bs") != std::string::npos && number > std::numeric_limits<int>::min()) --number;
    // databaseFolder brings both slashes, so the parts join directly into "/newdata/assets/BS/17".
    return ReadNode(std::string(Constants::GFirebase::assetdirectory) + (*region)->databaseFolder +
                    std::to_string(number));
}

}  // namespace vellora
