/*
 * Builds the image targets the AR session tracks and fills a found target with its downloaded
 * content. Start requests the marker list; OnMarkerList makes nodes for packaged images, then
 * OnMarkerUpdate points nodes at refreshed images on disk. A node's TargetFound event goes through
 * ARObjectSetting to the coroutine ARObjectGet, which runs FetchAndPlace and PlaceObject. The flag
 * isProgressARObjectSpawn is shared by all targets, so one spawn runs at a time until its
 * completion or failure callback clears it. Work that waits on the cloud holds engine::Ref handles
 * and tests them afterwards, because objects may be gone by then.
 */
#include "ar/EasyARController.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <exception>
#include <filesystem>
#include <unordered_map>

#include "ar/SmothMoveARContents.h"
#include "cloud/BundleTransformData.h"
#include "cloud/CloudDataSupport.h"
#include "cloud/GoogleFirebaseDataGet.h"
#include "content/AssetBundleCont.h"
#include "content/AssetBundleMarker.h"
#include "core/Constants.h"
#include "core/DataManager.h"
#include "core/Museum.h"
#include "devmode/DevelopModeController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Transform.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "exhibits/AudioSourceSync.h"
#include "sdk/ar/session/ARSession.h"
#include "sdk/ar/session/ImageTargetController.h"
#include "sdk/ar/session/ImageTracker.h"
#include "sdk/packaged/PackagedFiles.h"

namespace vellora {

namespace {

using engine::Debug;

bool Contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// A marker key that names a file inside the updater's folder and nothing else.
bool StaysInFolder(const std::string& filePath) {
    // An empty path is refused here because, joined to the marker folder, it would name the folder
    // itself.
    return !filePath.empty() && AssetBundleMarker::IsSafeMarkerKey(filePath);
}

const char* const kSpawnFailed = "증강 생성에 실패하였습니다.";

// Storage paths of a marker's documents, for failure lines (never the download links: they carry tokens).
std::string BundleDocument(const std::string& assetName) {
    // If the region lookup throws, the bare file name stands in ("m-bs-1" gives
    // "m-bs-1.assetbundle"), so composing a failure line does not raise a second error over the
    // one being reported.
    try {
        return std::string(Constants::GFirebase::storage_Assetbundle_Directory) + "/" +
               RequireCloudRegion(assetName).bundleFolder + WithExtension(assetName, ".assetbundle");
    } catch (const std::exception&) {
        return assetName + ".assetbundle";
    }
}

// Same fallback as BundleDocument, for the placement document: without a region the line names
// just the .json file.
std::string TransformDocument(const std::string& assetName) {
    try {
        return std::string(Constants::GFirebase::storage_ImageTargetTransformData_Directory_AOS) + "/" +
               RequireCloudRegion(assetName).transformFolder + WithExtension(assetName, ".json");
    } catch (const std::exception&) {
        return assetName + ".json";
    }
}

}  // namespace

// Markers every branch shows: hung under the common group whatever their code says.
const std::vector<std::string>& EasyARController::CommonMarkerNames() {
    // Built once, on the first call, and returned by reference afterwards; a later change to the
    // marker table would not show here.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const MuseumMarker& marker : Museum::Markers()) {
            if (marker.common) out.emplace_back(marker.name);
        }
        return out;
    }();
    return names;
}

// Groups marker names by printed scale, rows ascending, names in table order within a row. For
// markers a, b, c with the non-default scales 30, 10, 30: a creates row 30, b's row 10 is inserted
// before it, and c joins row 30, giving {10: b}, {30: a, c}.
const std::vector<EasyARController::TargetScale>& EasyARController::TargetScaleTable() {
    static const std::vector<TargetScale> rows = [] {
        std::vector<TargetScale> out;
        for (const MuseumMarker& marker : Museum::Markers()) {
            // Markers of the default scale get no row, so a name found in no row means the
            // default.
            if (marker.printedScale == kDefaultTargetScale) continue;
            auto row = std::find_if(out.begin(), out.end(),
                                    [&](const TargetScale& r) { return r.scale == marker.printedScale; });
            // The iterator must be taken from insert's result: inserting can reallocate the
            // vector, and the old one was the end position anyway. upper_bound keeps the rows
            // sorted.
            if (row == out.end())
                row = out.insert(
                    std::upper_bound(out.begin(), out.end(), marker.printedScale,
                                     [](int scale, const TargetScale& r) { return scale < r.scale; }),
                    TargetScale{marker.printedScale, {}});
            row->names.emplace_back(marker.name);
        }
        return out;
    }();
    return rows;
}

// The result serves as an index into the registry's toggleableObjects; ParentGroup sends a value
// outside that list to the common group.
int EasyARController::RegionGroupOf(const std::string& targetName) {
    return Museum::BranchOf(targetName);
}

int EasyARController::SetImageFileSize(const std::string& targetName) {
    return Museum::PrintedScale(targetName);
}

// Decides in PlaceObject whether ForceShader is applied to the spawned copy.
bool EasyARController::HasExhibitBehaviour(const std::string& assetName) {
    return Museum::HasExhibitBehaviour(assetName);
}

void EasyARController::Awake() {
    ARInitialize();
}

void EasyARController::ARInitialize() {
    // The scene set the collaborators; the tracker is the session's unless it named one.
    if (!imageTracker && Session) imageTracker = engine::Ref(Session->imageTracker());
    // Missing collaborators are logged, not fatal: the methods that use Session or registry test
    // them again and do nothing, or return null or false, without them.
    if (!Session) Debug::LogError("[EasyARController] no AR session was set");
    if (!registry) Debug::LogError("[EasyARController] no scene registry was set");
}

void EasyARController::Start() {
    // Runs after Awake has settled imageTracker, which each target created from the list is
    // handed.
    ImageTargetInitialize();
    engine::Application::SetTargetFrameRate(60);
}

void EasyARController::ImageTargetInitialize() {
    if (!assetbundleOperator) {
        Debug::LogError("[EasyARController] no content bundle controller in the scene");
        return;
    }
    // The list may arrive after this controller is destroyed; the handle then tests false and the
    // answer is dropped, where a captured this would dangle.
    engine::Ref<EasyARController> self(this);
    assetbundleOperator->GetAllAssetTransform([self](std::vector<TargetTransformData> list) {
        if (self) self->OnMarkerList(std::move(list));
    });
}

// Keeps the list for OnMarkerUpdate, then works in two stages: targets from packaged images first,
// refreshed images second, so a refresh replaces the packaged image and not the reverse. With no
// packaged images the first stage makes nothing, yet the update is still requested and can create
// targets by itself.
void EasyARController::OnMarkerList(std::vector<TargetTransformData> list) {
    markerList = std::move(list);
    sdk::packaged::PackagedFiles packaged;
    packaged.Initialize();
    std::vector<std::string> files;
    if (packaged.DirectoryExists("/TargetImage")) files = packaged.ListFiles("/TargetImage");
    if (!files.empty()) {
        for (const auto& record : markerList) {
            // ListFiles returns full packaged paths such as "TargetImage/m-bs-01.jpg" while the
            // record names the file without that folder, hence a search within the path and not an
            // equality test.
            const bool packagedImage = std::any_of(files.begin(), files.end(), [&](const std::string& f) {
                return Contains(f, record.FilePath());
            });
            if (packagedImage) {
                CreateImageTarget(record.Name(), record.FilePath());
            } else {
                Debug::Log("[EasyARController] 스트리밍 에셋에 이미지 마커가 없습니다. <color=red>" +
                           record.Name() + "</color>");
            }
        }
    }
    Debug::Log("[EasyARController] TargetControllers" +
               std::to_string(imageTracker ? imageTracker->targetCount() : 0));
    if (!assetBundleMarker) {
        Debug::LogError("[EasyARController] no marker image updater in the scene");
        return;
    }
    engine::Ref<EasyARController> self(this);
    assetBundleMarker->UpdateMarkerData([self](std::vector<std::string> keys) {
        if (self) self->OnMarkerUpdate(keys);
    });
}

void EasyARController::OnMarkerUpdate(const std::vector<std::string>& keys) {
    Debug::Log("[AssetBundleMarker] Start UpdateMarkerData");
    if (!assetBundleMarker) return;
    for (const auto& key : keys) {
        // The image of exactly this marker: key m-bs-1 is m-bs-1.jpg, never m-bs-10.jpg.
        const std::filesystem::path stem = std::filesystem::path(key).stem();
        // Extensions are ignored on both sides: key m-bs-1.png also finds a record listed as
        // m-bs-1.jpg. The first matching record wins, and a key without a record is skipped.
        auto record = std::find_if(markerList.begin(), markerList.end(), [&](const TargetTransformData& r) {
            return std::filesystem::path(r.FilePath()).stem() == stem;
        });
        if (record == markerList.end() || record->FilePath().empty()) continue;
        // The file name comes from the cloud's marker list: it must name a file in the marker folder.
        if (!StaysInFolder(record->FilePath())) {
            Debug::LogError("[EasyARController] refused marker image path " + record->FilePath());
            continue;
        }
        const std::filesystem::path file = assetBundleMarker->DirectoryPath() / record->FilePath();
        // A marker refreshed in another format (PNG for a listed JPEG) leaves no file under the listed
        // name; pointing the target there would take away the image it has.
        std::error_code ec;
        // The error_code overload does not throw: a file that cannot be examined counts as absent,
        // and the loop goes on to the next key.
        if (!std::filesystem::is_regular_file(file, ec)) {
            Debug::LogWarning("[EasyARController] no refreshed image at " + file.string() + "; " +
                              record->Name() + " keeps its image");
            continue;
        }
        ChangeMarker(record->Name(), file.string());
    }
}

// path is relative to the packaged TargetImage folder. LoadImageNow comes last, because the source
// fields, tracker and scale must be in place when the image is loaded.
void EasyARController::CreateImageTarget(const std::string& targetName, const std::string& path) {
    sdk::ar::ImageTargetController* node = CreateTargetNode(targetName);
    node->tracker = imageTracker;
    node->sourceType = sdk::ar::TargetSourceType::ImageFile;
    node->pathType = sdk::ar::TargetPathType::StreamingAssets;
    node->path = "TargetImage/" + path;
    node->targetName = targetName;
    node->scale = static_cast<float>(SetImageFileSize(targetName));
    // Attached to the tracker now, not at the node's first frame (which a hidden branch never has), so
    // the count logged after the list is the number of targets the tracker holds.
    node->LoadImageNow();
}

// Points a target at a file on disk. CreateTargetNode reuses the node of that name under its
// group, so content already spawned beneath it stays while the image controller is replaced; a
// marker without a node gets one.
void EasyARController::ChangeMarker(const std::string& targetName, const std::string& filePath) {
    sdk::ar::ImageTargetController* node = CreateTargetNode(targetName);
    node->tracker = imageTracker;
    node->sourceType = sdk::ar::TargetSourceType::ImageFile;
    node->pathType = sdk::ar::TargetPathType::Absolute;
    node->path = filePath;
    node->targetName = targetName;
    node->scale = static_cast<float>(SetImageFileSize(targetName));
    node->LoadImageNow();
    Debug::Log("ChangeMarker: " + node->targetName + " / Path: " + node->path);
}

// With three groups, index 1 gives toggleableObjects[1], while -1 or 3 gives commonObjects. Null
// means there is no registry or the slot is empty; the node then becomes a root object, and its
// found events are ignored.
engine::GameObject* EasyARController::ParentGroup(const std::string& targetName) const {
    if (!registry) return nullptr;
    const int group = RegionGroupOf(targetName);
    if (group >= 0 && static_cast<std::size_t>(group) < registry->toggleableObjects.size()) {
        return registry->toggleableObjects[static_cast<std::size_t>(group)].get();
    }
    return registry->commonObjects.get();
}

// Returns a fresh controller on a node named after the target, reusing a direct child of the
// parent group if one has that name. Without a parent there is nothing to search, so each call
// makes a new node. The caller must still fill in the image source and load it.
sdk::ar::ImageTargetController* EasyARController::CreateTargetNode(const std::string& targetName) {
    engine::GameObject* parent = ParentGroup(targetName);
    engine::Transform* parentTransform = parent ? parent->transform() : nullptr;
    engine::GameObject* node = nullptr;
    if (parentTransform) {
        for (int i = 0; i < parentTransform->childCount(); ++i) {
            engine::GameObject* child = parentTransform->GetChild(i)->gameObject();
            if (child->name() == targetName) {
                node = child;
                break;
            }
        }
    }
    if (!node) node = engine::GameObject::Create(targetName);
    node->transform()->SetParent(parentTransform, true);
    // Set after parenting, so whatever local scale that step leaves is replaced by one; the
    // printed size travels in the controller's own scale field.
    node->transform()->SetLocalScale(engine::Vector3::one());

    // The old controller takes its TargetFound handler with it. Removing it at once, before the
    // new one is added, keeps a refreshed marker from having two controllers that both react to
    // one sighting.
    if (auto* old = node->GetComponent<sdk::ar::ImageTargetController>())
        engine::Object::DestroyImmediate(old);
    auto* controller = node->AddComponent<sdk::ar::ImageTargetController>();
    if (!node->GetComponent<SmothMoveARContents>()) node->AddComponent<SmothMoveARContents>();

    engine::Ref<EasyARController> self(this);
    // The handler keeps the group and tests its visibility at each event, not at creation, because
    // SetRegionIndex shows and hides groups later on.
    controller->TargetFound += [self, group = engine::Ref<engine::GameObject>(parent),
                                nodeRef = engine::Ref<engine::GameObject>(node)] {
        if (!self || !nodeRef) return;
        // Targets of hidden branches never spawn content.
        if (!group || !group->activeInHierarchy()) return;
        self->SetSpecificTargetCenter(nodeRef.get());
        self->TrackingObjectSetting(nodeRef.get());
    };
    return controller;
}

void EasyARController::SetSpecificTargetCenter(engine::GameObject* targetObj) {
    if (Session) Session->SetSpecificTargetCenter(targetObj);
}

// The node's name doubles as the asset name for every cloud and bundle lookup that follows, so
// renaming a target node would break its content.
void EasyARController::TrackingObjectSetting(engine::GameObject* targetObj) {
    ARObjectSetting(targetObj->name(), targetObj);
}

// A target that already has a child counts as filled: finding it again only hands its placement
// data to the development controller. An event that arrives while any spawn is running is dropped,
// not queued, so that target has to be found again.
void EasyARController::ARObjectSetting(const std::string& assetName, engine::GameObject* targetObject) {
    if (isProgressARObjectSpawn) return;
    if (targetObject->transform()->childCount() > 0) {
        SetCalibrateObject(assetName, assetbundleOperator
                                          ? assetbundleOperator->GetAssetBundleTransformData(assetName)
                                          : nullptr);
        return;
    }
    // Raised before ARObjectGet is called: if the attempt ended within that call, raising it
    // afterwards would undo the callback's reset and block later spawns.
    isProgressARObjectSpawn = true;
    engine::Ref<EasyARController> self(this);
    auto onComplete = [self, assetName] {
        if (!self) return;
        self->isProgressARObjectSpawn = false;
        Debug::Log("ARObject \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" + assetName);
        // The placement data is looked up only now, because PlaceObject hands it to the bundle
        // controller during the spawn.
        self->SetCalibrateObject(assetName,
                                 self->assetbundleOperator
                                     ? self->assetbundleOperator->GetAssetBundleTransformData(assetName)
                                     : nullptr);
    };
    auto onFailed = [self, assetName](const engine::Error& error) {
        if (!self) return;
        self->isProgressARObjectSpawn = false;
        Debug::Log(kSpawnFailed);
        Debug::LogWarning("[EasyARController] " + assetName + ": " + error.message);
    };
    // Finished tasks are swept out before the new one is stored, so the list does not grow with
    // each spawn; storing the task keeps it beyond this function's return.
    std::erase_if(spawns, [](const engine::Task<engine::Result<void>>& t) { return t.IsCompleted(); });
    spawns.push_back(
        ARObjectGet(assetName, engine::Ref<engine::GameObject>(targetObject), onComplete, onFailed));
}

// Runs one attempt and reports it through exactly one of the two callbacks, if that one is set.
// The parameters are taken by value because the coroutine outlives its caller's locals.
engine::Task<engine::Result<void>> EasyARController::ARObjectGet(std::string assetName,
                                                                 engine::Ref<engine::GameObject> assetOrigin,
                                                                 std::function<void()> onComplete,
                                                                 SpawnFailed onFailed) {
    engine::Result<void> outcome = engine::Result<void>::Ok();
    try {
        engine::Task<engine::Result<void>> steps = FetchAndPlace(assetName, assetOrigin);
        outcome = co_await steps;
    } catch (const std::exception& e) {
        // Whatever threw on the way ends the attempt like any failure, so later found events are taken.
        outcome = engine::Result<void>::Fail(e.what());
    }
    // The callbacks run after the try block, so an exception thrown by one of them is not mistaken
    // for a failed download.
    if (outcome) {
        if (onComplete) onComplete();
    } else if (onFailed) {
        onFailed(outcome.error);
    }
    co_return outcome;
}

// Fetches in order the bundle link, the placement link, the bundle and the placement document,
// then places the content. The first failure that matters ends the attempt with its reason; a
// missing placement link does not, and is passed on as an empty string.
engine::Task<engine::Result<void>> EasyARController::FetchAndPlace(
    std::string assetName, engine::Ref<engine::GameObject> assetOrigin) {
    using R = engine::Result<void>;
    if (!dataLink || !assetbundleOperator)
        co_return R::Fail("the scene lacks the cloud reader or the content controller");
    engine::Task<engine::Result<std::string>> bundleLinking = dataLink->GetARObjectLink(assetName);
    const engine::Result<std::string> bundleUrl = co_await bundleLinking;
    // Offline, the attempt goes on to its log line and fails there; a cloud that refused ends it now.
    if (!bundleUrl && !bundleUrl.error.Is(engine::ErrorCode::Offline)) co_return R::Fail(bundleUrl.error);
    engine::Task<engine::Result<std::string>> transformLinking =
        dataLink->GetARObjectTransformDataLink(assetName);
    const engine::Result<std::string> transformJsonUrl = co_await transformLinking;
    Debug::Log("AR Object : " + assetName + " 다운 완료");
    // Only an Offline error gets this far, since other link failures returned above. Past this
    // point *bundleUrl is valid.
    if (!bundleUrl) {
        co_return R::Fail("offline: no link for the content bundle " + BundleDocument(assetName),
                          engine::ErrorCode::Offline);
    }

    const TargetTransformData* record = assetbundleOperator->GetAssetTransform(assetName);
    // The name is copied into a string so that nothing points into the controller's record across
    // the next co_await; PlaceObject looks the record up again. An asset without a record uses the
    // default name.
    const std::string bundleAsset =
        record ? record->AssetBundleName() : AssetBundleCont::kDefaultAssetBundleName;
    engine::Task<engine::Result<engine::GameObject*>> downloading =
        assetbundleOperator->DownloadBundle(*bundleUrl, assetName, bundleAsset);
    const engine::Result<engine::GameObject*> downloaded = co_await downloading;
    if (!downloaded) {
        // The original error code is kept beside the longer message, so a caller can still tell
        // the kind of failure.
        co_return R::Fail("the content bundle " + BundleDocument(assetName) +
                              " did not download, open or hold the content: " + downloaded.error.message,
                          downloaded.error.code);
    }
    // The template is held by handle while the placement document is fetched, as it may be
    // destroyed during that wait.
    engine::Ref<engine::GameObject> source(*downloaded);

    // No document stored for the bundle (or none reachable) means no stored placement.
    engine::Task<UtilModule::AssetBundle::IAssetTransform::BundleTransformOutcome> fetching =
        assetbundleOperator->DownloadAssetBundleTransformData(
            assetName, transformJsonUrl ? *transformJsonUrl : std::string());
    const UtilModule::AssetBundle::IAssetTransform::BundleTransformOutcome placement = co_await fetching;
    if (!placement) {
        co_return R::Fail("the transform data " + TransformDocument(assetName) +
                              " could not be read or is not a placement document: " + placement.error.message,
                          placement.error.code);
    }
    // Both handles are tested after the last suspension. PlaceObject runs without suspending, so
    // the references it receives need no further test.
    if (!source || !assetOrigin)
        co_return R::Fail(source ? "the target node is gone" : "the content template is gone");
    co_return PlaceObject(assetName, *assetOrigin, *source, *placement);
}

// Turns the template into content under the target node. Exceptions become a failed result, which
// reaches ARObjectGet like a failed download.
engine::Result<void> EasyARController::PlaceObject(const std::string& assetName,
                                                   engine::GameObject& assetOrigin,
                                                   engine::GameObject& source,
                                                   const std::shared_ptr<BundleTransformData>& downloaded) {
    try {
        Debug::Log("ARObject Asset 다운 완료");
        // The copy stays inactive until its placement and interaction are set, so it does not come
        // alive at the template's pose. Being a child of the target node, it is also what makes
        // ARObjectSetting treat that target as filled.
        engine::GameObject* copy = engine::Instantiate(&source, assetOrigin.transform(), {.inactive = true});
        copy->SetActive(false);
        Debug::Log("ARObject 기본 설정!!");

        // The placement starts from the copy's own transform, takes the downloaded values over it
        // if there are any, is registered with the bundle controller and is applied last. Without
        // a record the copy keeps the transform it was instantiated with.
        if (const TargetTransformData* record = assetbundleOperator->GetAssetTransform(assetName)) {
            auto placement = std::make_shared<BundleTransformData>(copy->transform(), record->FilePath());
            if (downloaded) placement->UpdateBundleTransformData(downloaded.get());
            assetbundleOperator->SetLocalAssetBundleTransformData(assetName, placement);
            placement->SetupObjectTransform();
        }
        Debug::Log("오브젝트 회전 적용");

        assetbundleOperator->CheckObjectIneteraction(assetName, copy);
        Debug::Log("ARObject 상호작용 강제 조정");
        copy->SetActive(true);
        if (HasExhibitBehaviour(assetName)) assetbundleOperator->ForceShader(assetName, copy);
        copy->AddComponent<AudioSourceSync>();
        Debug::Log("ARObject 셰이더 강제 지정");
        return engine::Result<void>::Ok();
    } catch (const std::exception& e) {
        return engine::Result<void>::Fail(std::string("placing the content failed: ") + e.what());
    }
}

bool EasyARController::IsAROn() const {
    return Session && Session->enabled();
}

void EasyARController::SetIsAROn(bool on) {
    if (!Session) return;
    Session->SetEnabled(on);
    // The origin follows the state the session reports, not the requested one, so the two agree
    // even if the session did not switch.
    if (engine::GameObject* origin = registry ? registry->arOrigin.get() : nullptr)
        origin->SetActive(Session->enabled());
}

// Shows the group whose index equals value and hides the others; a value outside the list, such as
// -1, hides them all. The common group is not touched. Targets under a hidden group stop spawning
// content, because their found handler checks the group.
void EasyARController::SetRegionIndex(int value) {
    regionIndex = value;
    if (!registry) return;
    const auto& groups = registry->toggleableObjects;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i]) groups[i]->SetActive(static_cast<int>(i) == value);
    }
}

// Without a development controller this does nothing. The data may be null, as when no bundle
// controller is set, and is passed on as it is.
void EasyARController::SetCalibrateObject(const std::string& assetName,
                                          std::shared_ptr<BundleTransformData> bundleTransformData) {
    if (developModeController)
        developModeController->SetTargetObject(assetName, std::move(bundleTransformData));
}

}  // namespace vellora
