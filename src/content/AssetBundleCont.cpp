/*
 * Fetches an exhibit's data and bundles from the cloud or from local files and hands the loaded
 * objects, placement records and marker list to its callers. Placement records and marker entries
 * are kept in maps by name, and downloaded bundles in the registry, so a later request can be
 * answered without repeating the work. Waiting is tied to this component's frames: when it is
 * deactivated during a bundle download, the download ends as Canceled. Progress goes out through
 * TransferUIShow, where 1.0 tells listeners that a transfer is over, including on failures that
 * report it.
 */
#include "content/AssetBundleCont.h"

#include <cstdio>
#include <system_error>
#include <utility>

#include "cloud/TargetTransformDataFormat.h"
#include "content/AssetBundleMarker.h"
#include "core/DataManager.h"
#include "core/Museum.h"
#include "engine/content/AssetBundle.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Player.h"
#include "engine/core/TaskWaits.h"
#include "engine/core/Transform.h"
#include "engine/io/Files.h"
#include "engine/rendering/Material.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "engine/web/WebRequestAssetBundle.h"
#include "exhibits/BaseArContent.h"
#include "exhibits/ExhibitRegistry.h"
#include "exhibits/ObjectInteraction.h"
#include "sdk/ar/session/ImageTargetController.h"

namespace vellora {

namespace {

using engine::Debug;
namespace fs = std::filesystem;

constexpr const char* kTag = "[AssetBundleCont] ";

// The renderer names the bundle of a material it cannot draw.
void NameMaterialsOrigin(const engine::AssetBundle& bundle, const std::string& bundleName) {
    // Null entries are skipped, and a material that has an origin keeps it, so the first bundle to
    // name a material stays its origin.
    for (const auto& material : bundle.materials()) {
        if (material && material->origin().empty()) material->SetOrigin(bundleName);
    }
}
// Four U+FFFD: the line as the app has always logged it.
constexpr const char* kInteractionLine =
    "Interactable Object Script \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD";

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

// Holds the open end of the task that LoadBundle awaits and completes it with null if it is
// destroyed unused. Without this, a coroutine frame dropped before its end, for example when the
// routine is stopped, would leave the awaiting caller waiting forever.
class AssetBundleCont::PendingAsset {
public:
    explicit PendingAsset(engine::TaskCompletionSource<engine::GameObject*> source)
        : source_(std::move(source)) {}
    // The source is copied but the duty to complete moves over. On its way from LoadBundle into
    // the coroutine frame the object is moved, and the emptied temporaries must not answer null
    // when they are destroyed.
    PendingAsset(PendingAsset&& other) noexcept
        : source_(other.source_), armed_(std::exchange(other.armed_, false)) {}
    PendingAsset(const PendingAsset&) = delete;
    PendingAsset& operator=(const PendingAsset&) = delete;
    PendingAsset& operator=(PendingAsset&&) = delete;
    ~PendingAsset() {
        if (armed_) source_.TrySetResult(nullptr);
    }

    void Complete(engine::GameObject* asset) {
        // Disarmed first, so that the destructor has nothing left to do once a result is given.
        armed_ = false;
        source_.TrySetResult(asset);
    }

private:
    engine::TaskCompletionSource<engine::GameObject*> source_;
    bool armed_ = true;
};

void AssetBundleCont::Awake() {
    // A path set before Awake is kept; only an empty one falls back to the persistent data folder.
    if (path.empty()) path = engine::Application::persistentDataPath();
}

void AssetBundleCont::CheckConnection() {
    if (_googleFirebaseDataGet) _googleFirebaseDataGet->CheckConnection();
}

// ---- marker list ----

void AssetBundleCont::GetAllAssetTransform(TargetListCallback onComplete) {
    // Started without waiting; a fault is logged when the task goes unobserved.
    (void)CoGetAllAssetTransform(std::move(onComplete));
}

engine::Task<void> AssetBundleCont::CoGetAllAssetTransform(TargetListCallback onComplete) {
    // Without the list the guide tracks nothing: a first read that fails (a dropped connection, a slow
    // cloud at start-up) is tried again, with growing waits, before the failure stands.
    double retryIn = kMarkerListFirstRetrySeconds;
    // The wait doubles after each failed read: a first wait of 2 s would be followed by 4 s and
    // then 8 s. No wait follows the last attempt, because the limit is tested before waiting.
    for (int attempt = 1;; ++attempt) {
        // Fetched again on each round, since the reader may have changed or gone during the wait
        // before it.
        GoogleFirebaseDataGet* reader = _googleFirebaseDataGet.get();
        if (!reader) {
            Debug::LogError(std::string(kTag) + "Cannot read the marker list without GoogleFirebaseDataGet");
            co_return;
        }
        engine::Task<engine::Result<std::string>> reading = reader->GetImageTargetList();
        const engine::Result<std::string> text = co_await reading;
        if (text) {
            std::string error;
            std::optional<TargetTransformDataFormat> list =
                TargetTransformDataFormat::DeserializeObject(*text, &error);
            // Text that arrives but does not parse ends the work at once: only a failed read is
            // tried again.
            if (!list) {
                Debug::LogError(std::string(kTag) + "Cannot read the marker list: " + error);
                co_return;
            }
            for (const TargetTransformData& target : list->targets) {
                // With duplicate names the first entry stays, and entries from an earlier call are
                // not replaced. The callback still receives the whole list, duplicates included.
                assetTransformData.try_emplace(target.Name(), target);
            }
            // Called after the map is filled, so the callback can already use GetAssetTransform.
            // The list can be moved out because the map holds its own copies.
            if (onComplete) onComplete(std::move(list->targets));
            co_return;
        }
        // A reader whose retry budget ran out has asked the app to quit: nothing more to try.
        if (attempt >= kMarkerListAttempts || engine::Application::isQuitRequested()) {
            Debug::LogError(std::string(kTag) + "Cannot read the marker list: " + text.error.message + " (" +
                            std::to_string(attempt) + (attempt == 1 ? " attempt)" : " attempts)"));
            co_return;
        }
        char wait[32];
        // %g drops trailing zeros, so the log reads "2 s" or "0.5 s" where std::to_string would
        // give six decimals.
        std::snprintf(wait, sizeof wait, "%g", retryIn);
        Debug::LogError(std::string(kTag) + "Marker list not read: " + text.error.message +
                        "; trying again in " + wait + " s");
        engine::Task<void> waiting = engine::WaitSecondsTask(*this, retryIn);
        co_await waiting;
        retryIn *= 2;
    }
}

const TargetTransformData* AssetBundleCont::GetAssetTransform(const std::string& assetName) const {
    // The result points into the map and stays owned by this component; null means that the marker
    // list has no such name, or has not been read yet.
    auto it = assetTransformData.find(assetName);
    return it == assetTransformData.end() ? nullptr : &it->second;
}

// ---- placement records ----

engine::Task<AssetBundleCont::BundleTransformOutcome> AssetBundleCont::DownloadAssetBundleTransformData(
    std::string assetName, std::string url) {
    using R = BundleTransformOutcome;
    // A hit needs a record stored under exactly this name, either by an earlier download or by
    // SetLocalAssetBundleTransformData. The url is then not used.
    if (auto it = bundleTransformDatas.find(assetName); it != bundleTransformDatas.end()) {
        TransferUIShow(1.0f);
        co_return R::Ok(it->second);
    }
    GoogleFirebaseDataGet* reader = _googleFirebaseDataGet.get();
    if (!reader) {
        Debug::LogError(std::string(kTag) + "Cannot read transform data without GoogleFirebaseDataGet");
        TransferUIShow(1.0f);
        co_return R::Fail("no cloud data reader in the scene");
    }
    engine::Task<R> fetching = reader->GetAssetBundleTransformData(std::move(url));
    R received = co_await fetching;
    // Stored under the name the document gives its root, which may differ from the content's.
    if (received && *received && (*received)->RootData && (*received)->RootData->Name()) {
        // A record stored under this name while the download ran is kept, although this caller
        // still gets the downloaded one. Failures are not stored, so the next call asks the cloud
        // again.
        bundleTransformDatas.try_emplace(*(*received)->RootData->Name(), *received);
    }
    TransferUIShow(1.0f);
    co_return received;
}

void AssetBundleCont::SetLocalAssetBundleTransformData(const std::string& assetName,
                                                       std::shared_ptr<BundleTransformData> data) {
    // Replaces an existing record, unlike the download, which only fills a gap. Callers that
    // already hold the old shared pointer keep the old record.
    bundleTransformDatas.erase(assetName);
    bundleTransformDatas.emplace(assetName, std::move(data));
}

std::shared_ptr<BundleTransformData> AssetBundleCont::GetAssetBundleTransformData(
    const std::string& assetName) const {
    // Looks in memory only and starts no download; null means nothing is stored under the name.
    auto it = bundleTransformDatas.find(assetName);
    return it == bundleTransformDatas.end() ? nullptr : it->second;
}

// ---- bundles ----

engine::Task<engine::Result<engine::GameObject*>> AssetBundleCont::DownloadBundle(
    std::string bundleurl, std::string bundlename, std::string assetBundleName) {
    using R = engine::Result<engine::GameObject*>;
    // Frames are counted by this component's routines, which an inactive one does not run.
    if (!gameObject()->activeInHierarchy())
        co_return R::Fail("the content controller is inactive", engine::ErrorCode::Canceled);
    // Asked once before the request and once after it, because the registry can change during the
    // frames in between. The captured name lives in the coroutine frame and so outlasts the waits.
    auto loadedBundle = [this, &bundlename]() -> std::shared_ptr<engine::AssetBundle> {
        if (!registry) return nullptr;
        auto it = registry->BundleData().find(bundlename);
        return it == registry->BundleData().end() ? nullptr : it->second;
    };

    // A bundle loaded already is only fetched, never opened again.
    std::unique_ptr<engine::WebRequest> request;
    // A second, non-owning view of request, valid until request is reset. Null marks a plain GET,
    // whose bytes have to be opened by hand if they are needed.
    engine::WebRequestAssetBundle* bundleRequest = nullptr;
    if (loadedBundle()) {
        request = engine::WebRequest::Get(std::move(bundleurl));
    } else {
        auto opening = engine::WebRequestAssetBundle::GetAssetBundle(std::move(bundleurl));
        bundleRequest = opening.get();
        request = std::move(opening);
    }
    // The transport has to be in place before the request is sent.
    if (httpTransport) request->SetTransport(httpTransport);
    request->SendWebRequest();
    // One progress report a frame, and one frame more once it is done.
    for (bool done = false; !done;) {
        done = request->isDone();
        if (!done) TransferUIShow(request->downloadProgress());
        engine::Task<void> frame = engine::NextFrameTask(*this);
        bool stopped = false;
        // The flag carries the cancellation out of the handler, and the coroutine returns only
        // after the handler has ended.
        try {
            co_await frame;
        } catch (const engine::TaskCanceledError&) {
            stopped = true;
        }
        // Deactivated meanwhile: the request goes with this frame.
        if (stopped)
            co_return R::Fail("the download of " + bundlename + " was stopped", engine::ErrorCode::Canceled);
    }

    const long status = request->responseCode();
    if (status < 200 || status >= 300) {
        Debug::LogWarning(std::string(kTag) + "Bundle download failed: " + bundlename + " " +
                          std::to_string(status) + " " + request->error());
        // For example, 404 gives NotFound, 0 gives Network, and anything else outside 200-299,
        // such as 503, gives Refused.
        const engine::ErrorCode code = status == 404 ? engine::ErrorCode::NotFound
                                       : status == 0 ? engine::ErrorCode::Network
                                                     : engine::ErrorCode::Refused;
        // Built before the reset below, because the message still reads the request's error text.
        R failed = R::Fail("download answered " + std::to_string(status) + " " + request->error(), code);
        request.reset();
        CheckConnection();
        TransferUIShow(1.0f);
        co_return failed;
    }

    // The bundle was loaded from the start, or another download registered it while this one
    // waited. The registered bundle is used and the bytes just received are dropped, so the same
    // bundle is not opened a second time.
    if (std::shared_ptr<engine::AssetBundle> loaded = loadedBundle()) {
        request.reset();
        engine::GameObject* asset = loaded->LoadAsset<engine::GameObject>(bundlename);
        if (!asset)
            co_return R::Fail("the loaded bundle holds no asset " + bundlename, engine::ErrorCode::NotFound);
        co_return R::Ok(asset);
    }

    std::shared_ptr<engine::AssetBundle> bundle;
    std::string error;
    if (bundleRequest) {
        // The shared pointer keeps the bundle alive past the reset of the request, and the error
        // text is copied for the same reason.
        bundle = bundleRequest->assetBundle();
        error = request->error();
    } else {
        // It was loaded when the download began and has gone since.
        bundle = engine::AssetBundle::LoadFromMemory(request->data(), &error);
    }
    request.reset();
    if (!bundle) {
        Debug::LogWarning(std::string(kTag) + "Cannot open the bundle " + bundlename + ": " + error);
        CheckConnection();
        TransferUIShow(1.0f);
        co_return R::Fail("not a content bundle: " + error, engine::ErrorCode::BadData);
    }

    NameMaterialsOrigin(*bundle, bundlename);
    // With the default name the asset is taken to be called like its bundle; any other value names
    // the asset inside it.
    const std::string& assetName = assetBundleName == kDefaultAssetBundleName ? bundlename : assetBundleName;
    engine::GameObject* asset = bundle->LoadAsset<engine::GameObject>(assetName);
    // Registered before the asset is checked, so a bundle without the wanted asset also stays
    // loaded and the next call finds it there.
    if (registry) registry->BundleData()[bundlename] = bundle;
    if (!asset) co_return R::Fail("the bundle holds no asset " + assetName, engine::ErrorCode::NotFound);
    co_return R::Ok(asset);
}

// ---- exhibit behaviours and interactions ----

void AssetBundleCont::ForceShader(const std::string& assetName, engine::GameObject* asset) {
    (void)assetName;
    if (!asset) return;
    // The content's root, not the scene's: spawned content hangs under a tracked target node, whose
    // own ancestors (branch group, AR origin) are no part of the content.
    engine::Transform* root = asset->transform();
    // Climbs until the parent carries an ImageTargetController or there is no parent. In group /
    // target / content / mesh, a start at mesh ends at content; without a target node it ends at
    // the topmost object.
    while (root->parent() && !root->parent()->gameObject()->GetComponent<sdk::ar::ImageTargetController>()) {
        root = root->parent();
    }
    SetExhibitContent(root->gameObject());
}

void AssetBundleCont::SetExhibitContent(engine::GameObject* root) {
    const std::string assetName = ExhibitRegistry::AssetNameOf(root->name());
    // The old behaviours are collected before the new one is added, so the new one is never among
    // those destroyed. A name for which AddExhibit returns null leaves the root without a new
    // behaviour.
    for (BaseArContent* previous : root->GetComponents<BaseArContent>()) engine::Object::Destroy(previous);
    if (BaseArContent* content = ExhibitRegistry::AddExhibit(*root, assetName)) content->SetContent(root);
}

void AssetBundleCont::CheckObjectIneteraction(const std::string& assetName, engine::GameObject* asset) {
    // Only tappable names get the component, while the log line below is written in either case,
    // even for a null asset.
    if (asset && Museum::IsTappable(assetName)) asset->AddComponent<ObjectInteraction>();
    Debug::Log(kInteractionLine);
}

// ---- progress ----

engine::Event<float>::Token AssetBundleCont::AddTransferUIShow(TransferHandler handler) {
    return TransferUIShow.Add(std::move(handler));
}

bool AssetBundleCont::RemoveTransferUIShow(engine::Event<float>::Token token) {
    return TransferUIShow.Remove(token);
}

// ---- local files ----

std::optional<fs::path> AssetBundleCont::FileIn(const std::string& fileName) const {
    // Checked before joining, because appending an absolute path with / would discard the folder
    // in front of it.
    if (!AssetBundleMarker::IsSafeMarkerKey(fileName)) {
        Debug::LogError(std::string(kTag) + "Refused file name: " + fileName);
        return std::nullopt;
    }
    return path / assetfolder / fileName;
}

std::optional<fs::path> AssetBundleCont::BundleFilePath(const std::string& assetName) const {
    // The extension counts as present wherever it occurs in the name, not just at the end. A plain
    // name such as "m-bs-18" gets it appended.
    return FileIn(Contains(assetName, kBundleExtension) ? assetName : assetName + kBundleExtension);
}

bool AssetBundleCont::FileExist(const std::string& assetName) const {
    const std::optional<fs::path> file = BundleFilePath(assetName);
    // With an error code argument the test does not throw: a missing file, a directory or an
    // unreadable path simply gives false.
    std::error_code error;
    return file && fs::is_regular_file(*file, error);
}

// The files are small records: written and read before the task completes.
engine::Task<void> AssetBundleCont::SaveBundle(std::string assetName, engine::Json saveObject) {
    const std::optional<fs::path> file = BundleFilePath(assetName);
    if (!file) co_return;
    std::string error;
    // A failed write is only logged; the task completes normally, so the caller cannot tell it
    // from a success.
    if (!engine::WriteFileAtomically(*file, saveObject.dump(), &error)) {
        Debug::LogError(std::string(kTag) + "Cannot save " + file->string() + ": " + error);
        co_return;
    }
    Debug::Log("Asset Bundle Path " + file->string());
}

engine::Task<std::optional<engine::Json>> AssetBundleCont::Load(std::string assetName) {
    const std::optional<fs::path> file = BundleFilePath(assetName);
    if (!file) co_return std::nullopt;
    // A refused name and an unreadable file both come back as absent; only the refusal is logged.
    const std::optional<std::string> text = engine::ReadFileBytes(*file);
    if (!text) co_return std::nullopt;
    co_return engine::ParseJson(*text);
}

engine::Task<engine::GameObject*> AssetBundleCont::LoadBundle(std::string assetName) {
    engine::TaskCompletionSource<engine::GameObject*> source;
    engine::Task<engine::GameObject*> result = source.task();
    // Copies of the source share one result, so the routine's PendingAsset completes the task
    // awaited here, either with the object or with null when the routine is dropped.
    StartCoroutine(CoLoadBundle(std::move(assetName), PendingAsset(source)));
    co_return co_await result;
}

engine::Routine AssetBundleCont::CoLoadBundle(std::string assetName, PendingAsset pending) {
    // The extension is always appended here, unlike in BundleFilePath, so assetName has to come
    // without it. It also serves below as the asset's name in the bundle.
    const std::optional<fs::path> file = FileIn(assetName + kBundleExtension);
    std::optional<std::string> bytes;
    if (file) bytes = engine::ReadFileBytes(*file);
    if (!bytes) {
        Debug::LogWarning(std::string(kTag) + "LoadBundle: no bundle file for " + assetName);
        pending.Complete(nullptr);
        co_return;
    }
    // Puts a frame between reading the file and opening the bundle, so that both costs do not fall
    // into the same frame.
    co_await engine::NextFrame{};

    std::string error;
    std::shared_ptr<engine::AssetBundle> bundle = engine::AssetBundle::LoadFromMemory(*bytes, &error);
    if (bundle) NameMaterialsOrigin(*bundle, assetName);
    engine::GameObject* asset = bundle ? bundle->LoadAsset<engine::GameObject>(assetName) : nullptr;
    if (!asset) {
        Debug::LogWarning(std::string(kTag) + "LoadBundle failed for " + assetName + ": " +
                          (bundle ? "no asset of that name" : error));
        pending.Complete(nullptr);
        co_return;
    }
    // The caller gets a new instance, where DownloadBundle returns the bundle's own asset. The
    // bundle is not entered in the registry, so each call reads and opens the file again.
    pending.Complete(engine::Instantiate(asset));
}

}  // namespace vellora
