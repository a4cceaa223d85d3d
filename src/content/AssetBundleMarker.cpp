/*
 * Keeps a folder of marker images in step with a versioned marker list in the cloud database.
 * Awake sets the folder and loads the versions saved by an earlier run, so it has to come before
 * UpdateMarkerData. An update reads the cloud list, compares it with the local one, fetches images
 * through a queue of download steps, deletes images of dropped markers, saves the new versions and
 * then hands the marker keys to the callback. The two marker lists, the queue and the updating
 * flag are shared by these stages, and a stage that ends the run early must clear the flag itself.
 */
#include "content/AssetBundleMarker.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <fstream>
#include <future>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "content/MarkerList.h"
#include "core/Constants.h"
#include "engine/core/Object.h"
#include "engine/io/Files.h"
#include "engine/rendering/Texture2D.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "engine/web/WebRequestTexture.h"
#include "sdk/cloud/client/CloudServices.h"

namespace vellora {

namespace {

using engine::Debug;
namespace fs = std::filesystem;

constexpr const char* kTag = "[AssetBundleMarker] ";
constexpr std::size_t kMaxRenderedKey = 120;

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Compares with the dot and in lower case only: ".JPG" and ".jpeg" do not count as image
// extensions here.
bool IsImageExtension(std::string_view extension) {
    return extension == ".jpg" || extension == ".png";
}

// The marker a key or an image file name stands for: the name without its image extension.
std::string_view MarkerStem(std::string_view name) {
    // Only the last extension is looked at, and only if it is an image one: "m-bs-1.jpg" gives
    // "m-bs-1", while "m-bs.v2" stays as it is.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && IsImageExtension(name.substr(dot))) return name.substr(0, dot);
    return name;
}

// Keys name markers exactly: "m-bs-1" is not "m-bs-10", whatever their images are called.
bool SameMarker(std::string_view a, std::string_view b) {
    return MarkerStem(a) == MarkerStem(b);
}

// Whole as this updater writes them: a PNG from its signature to its IEND chunk, a JPEG from SOI to EOI.
// Reads the two ends only, so a start with many markers stays cheap; empty, truncated and foreign files
// fail it.
bool IsWholeImage(const fs::path& file) {
    // Opened at the end so that tellg gives the size; a file that cannot be opened counts as size
    // 0 and fails the next check.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : 0;
    // From 16 bytes up, the 8-byte head and the 8-byte tail cannot overlap.
    if (size < 16) return false;
    std::string head(8, '\0'), tail(8, '\0');
    in.seekg(0);
    in.read(head.data(), 8);
    in.seekg(size - 8);
    in.read(tail.data(), 8);
    if (!in) return false;
    // A PNG ends with a 12-byte IEND chunk: 4 bytes length, 4 bytes type, 4 bytes CRC. The last 8
    // bytes are therefore type and CRC, and the type is the first 4 of them.
    if (head == std::string_view("\x89PNG\r\n\x1a\n", 8)) return tail.substr(0, 4) == "IEND";
    // The end marker has to be the very last two bytes, so a JPEG with anything appended after it
    // is not whole.
    if (head.starts_with("\xff\xd8\xff")) return tail.ends_with("\xff\xd9");
    return false;
}

// Versions are logged as their text, numbers as JSON writes them.
std::string VersionText(const engine::Json& version) {
    if (version.is_string()) return version.get<std::string>();
    return version.dump(-1, ' ', false, engine::Json::error_handler_t::replace);
}

// A refused key may hold anything: log it quoted, escaped and cut short.
std::string RenderKey(std::string_view key) {
    // ASCII-only output, so the cut below cannot split a multi-byte character; bytes that are not
    // valid UTF-8 are replaced instead of making dump throw.
    std::string shown =
        engine::Json(std::string(key)).dump(-1, ' ', true, engine::Json::error_handler_t::replace);
    if (shown.size() > kMaxRenderedKey) shown = shown.substr(0, kMaxRenderedKey) + "...";
    return shown;
}

void LogRefusedKey(std::string_view key) {
    Debug::LogError(std::string(kTag) + "Refused marker key: " + RenderKey(key));
}

// A link request that never throws: a fault of the task itself reads as a cancelled request.
engine::Task<sdk::cloud::LinkResult> RequestLink(sdk::cloud::CloudServices* services,
                                                 std::string objectPath) {
    sdk::cloud::LinkResult link;
    // Cloud() may give null; the caller then sees an ordinary failed link and needs no check of
    // its own.
    if (!services) {
        link.error = {sdk::cloud::CloudErrorKind::InvalidArgument, "no cloud services are configured", 0};
        co_return link;
    }
    std::string failure;
    try {
        link = co_await services->storage().GetDownloadUrlAsync(std::move(objectPath));
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty()) link.error = {sdk::cloud::CloudErrorKind::Cancelled, failure, 0};
    co_return link;
}

// A request that succeeds but brings an empty address counts as a miss, so CoGetImageLink moves on
// to its next file name.
bool HasLink(const sdk::cloud::LinkResult& link) {
    return link.ok() && !link.url.empty();
}

}  // namespace

// A key becomes part of a file name under dirPath and of a storage path, so it must not be able to
// name another folder. Any ".." is refused, even inside a name such as "a..b"; a single dot, as in
// "m-bs-1.jpg", passes.
bool AssetBundleMarker::IsSafeMarkerKey(std::string_view key) {
    if (key.empty() || key == "." || Contains(key, "..")) return false;
    return std::none_of(key.begin(), key.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative and would fall under the 0x20
        // test; the cast lets keys with non-ASCII UTF-8 letters through.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':';
    });
}

// A cloudServices that has been set wins over the default one. The result can be null, so callers
// check it.
sdk::cloud::CloudServices* AssetBundleMarker::Cloud() const {
    return cloudServices ? cloudServices : sdk::cloud::CloudServices::Default();
}

// ---- creation and destruction ----

void AssetBundleMarker::Awake() {
    // Without services the pointer is left alone, and GetMarkerData reports the missing database
    // when an update is asked for.
    if (sdk::cloud::CloudServices* services = Cloud()) firebaseDatabase = &services->database();
    dirPath = engine::Application::persistentDataPath() / Constants::GFirebase::DIR_NAME;
    // A folder that exists already is no error. A real failure is only logged, and start-up goes
    // on.
    std::error_code error;
    fs::create_directories(dirPath, error);
    if (error)
        Debug::LogError(std::string(kTag) + "Cannot create " + dirPath.string() + ": " + error.message());
    // Must follow the dirPath assignment, since the version file is looked up in that folder.
    GetLocalMarkerData();
}

void AssetBundleMarker::OnDestroy() {
    firebaseDatabase = nullptr;
    for (const engine::Coroutine& step : downloadQueue) StopCoroutine(step);
    downloadQueue.clear();
}

void AssetBundleMarker::GetLocalMarkerData() {
    const fs::path file = dirPath / Constants::GFirebase::MARKER_DATA_FILE_NAME;
    std::error_code missing;
    // No version file, as on a first run: the local list stays as it is, and a server marker
    // without a local entry is downloaded.
    if (!fs::exists(file, missing)) return;
    try {
        const std::optional<std::string> text = engine::ReadFileBytes(file);
        if (!text) throw std::runtime_error("cannot read " + file.string());
        std::string parseError;
        const std::optional<engine::Json> document = engine::ParseJson(*text, &parseError);
        if (!document) throw std::runtime_error(parseError);
        const Definition::MarkerList list = Definition::MarkerList::FromJson(*document);
        // Reset only once the file has been read and parsed, so an unreadable file leaves the list
        // as it was.
        localMarkerList = engine::Json::object();
        for (const Definition::MarkerList::Marker& marker : list.markers) {
            if (!IsSafeMarkerKey(marker.name)) {
                LogRefusedKey(marker.name);
                continue;
            }
            // The file holds a list, which can repeat a name, while localMarkerList is keyed by
            // name. A repeat ends the loading but keeps what was read before it: from A, B, A, C
            // the entries A and B remain, and C is treated as not present locally.
            if (localMarkerList.contains(marker.name)) {
                throw std::runtime_error("An item with the same key has already been added. Key: " +
                                         marker.name);
            }
            localMarkerList[marker.name] = marker.version;
            Debug::Log(std::string(kTag) + "Local marker: " + marker.name +
                       " / version: " + VersionText(marker.version));
        }
    } catch (const std::exception& e) {
        Debug::LogError(std::string(kTag) + "GetLocalMarkerData: " + e.what());
    }
}

// ---- reading the cloud versions ----

void AssetBundleMarker::UpdateMarkerData(UpdateListCallback updateList) {
    // Set before the read starts, so the flag covers the wait for the cloud as well. The callback
    // runs only at the end of a complete update: a failed or cancelled read, or a null marker
    // list, clears the flag without calling it.
    updating = true;
    GetMarkerData(std::move(updateList)).Forget();
}

engine::Task<void> AssetBundleMarker::GetMarkerData(UpdateListCallback updateList) {
    // Looks at cloudServices again rather than relying on Awake alone, so services set after Awake
    // are used too.
    sdk::cloud::CloudDatabase* database = cloudServices ? &cloudServices->database() : firebaseDatabase;
    sdk::cloud::DatabaseResult result;
    bool cancelled = false;
    if (!database) {
        result.error = {sdk::cloud::CloudErrorKind::InvalidArgument, "no cloud database", 0};
    } else {
        try {
            result = co_await database->GetValueAsync(Constants::GFirebase::REF_PATH);
        } catch (const engine::TaskCanceledError&) {
            // Kept apart from a bad answer: a cancelled read ends the update without an error in
            // the log.
            cancelled = true;
        } catch (const std::exception& e) {
            result.error = {sdk::cloud::CloudErrorKind::BadAnswer, e.what(), 0};
        }
    }
    // Cancellation can arrive as an exception or as an error kind in the result; both end the same
    // way.
    if (cancelled || result.error.kind == sdk::cloud::CloudErrorKind::Cancelled) {
        updating = false;
        co_return;
    }
    if (!result.ok()) {
        Debug::LogError(std::string(kTag) + "Fail firebaseDatabase GetMarkerData");
        updating = false;
        co_return;
    }
    try {
        // A null value means there is no marker list at that path. The update stops here, before
        // any comparison, so local images and the version file stay untouched.
        if (result.value.is_null()) {
            serverMarkerList = engine::Json::object();
            updating = false;
            co_return;
        }
        if (!result.value.is_object()) {
            throw std::runtime_error(std::string("the marker list is not a JSON object but ") +
                                     result.value.type_name());
        }
        // Filtered before anything else uses the list, because later steps build file names
        // straight from its keys.
        serverMarkerList = SafeMarkers(result.value);
        for (const auto& entry : serverMarkerList.items()) {
            Debug::Log(std::string(kTag) + "등록된 marker: " + entry.key() +
                       " / version: " + VersionText(entry.value()));
        }
        // CoDownloadMarker clears updating at its own end; if no routine was started, nobody else
        // would do it.
        if (!StartCoroutine(CoDownloadMarker(std::move(updateList)))) updating = false;
    } catch (const std::exception& e) {
        Debug::LogError(std::string(kTag) + "GetMarkerData: " + e.what());
        updating = false;
    }
}

// The node must be a JSON object, which GetMarkerData checks first; for an array, items() would
// hand out the indices as keys. GetLocalMarkerData applies the same key rule, so both lists hold
// only keys that passed it.
engine::Json AssetBundleMarker::SafeMarkers(const engine::Json& node) const {
    engine::Json markers = engine::Json::object();
    for (const auto& entry : node.items()) {
        if (IsSafeMarkerKey(entry.key())) {
            markers[entry.key()] = entry.value();
        } else {
            LogRefusedKey(entry.key());
        }
    }
    return markers;
}

// ---- the update ----

AssetBundleMarker::UpdateLists AssetBundleMarker::GetDownloadList() const {
    Debug::Log(std::string(kTag) + "Start GetDownloadList");
    UpdateLists lists;
    for (const auto& server : serverMarkerList.items()) {
        // Stays true when no local entry matches, which is how a new marker gets downloaded.
        bool download = true;
        for (const auto& local : localMarkerList.items()) {
            if (!SameMarker(local.key(), server.key())) continue;
            // Versions are compared as JSON values, so the number 1 and the text "1" differ and
            // lead to a download.
            download = local.value() != server.value();  // the last matching local entry decides
            // A key is added once per matching local entry and can repeat here; CoDownloadMarker
            // drops the repeats.
            lists.matches.push_back(server.key());
        }
        // Has an effect on disk: damaged files are deleted while the lists are being built. It is
        // asked only when the versions agree, since otherwise the marker is downloaded anyway.
        if (!download && RemoveDamagedImages(server.key())) download = true;
        if (download) lists.downloads.push_back(server.key());
    }
    for (const auto& local : localMarkerList.items()) {
        const auto found = serverMarkerList.find(local.key());
        if (found == serverMarkerList.end() || found->is_null()) lists.deletions.push_back(local.key());
    }
    return lists;
}

engine::Routine AssetBundleMarker::CoDownloadMarker(UpdateListCallback updateList) {
    Debug::Log(std::string(kTag) + "Start DownloadMarker");
    const UpdateLists lists = GetDownloadList();
    std::vector<std::string> updatedKeys;

    if (!lists.downloads.empty()) {
        // The steps are all started without waiting for one another. Each one takes itself off the
        // queue on failure too, so a missing image cannot hold up the wait below.
        for (const std::string& key : lists.downloads) StartDownloadStep(CoGetImageLink(key));
        co_await engine::WaitUntil{[this] { return downloadQueue.empty(); }};
        Debug::Log(std::string(kTag) + "Completed DownloadMarker");
        // Holds the markers that were due for download, including those whose image could not be
        // fetched.
        updatedKeys.insert(updatedKeys.end(), lists.downloads.begin(), lists.downloads.end());
    }

    // A marker with a local image from an earlier run is reported again, so the tracker uses it.
    for (const std::string& key : lists.matches) {
        const bool listed = std::any_of(updatedKeys.begin(), updatedKeys.end(),
                                        [&](const std::string& u) { return SameMarker(u, key); });
        if (!listed) updatedKeys.push_back(key);
    }

    std::error_code missing;
    if (!lists.deletions.empty() && fs::exists(dirPath, missing)) DeleteLocalFiles(lists.deletions);

    // Saved only after the download steps have ended. If the run stops earlier, the old versions
    // remain and the next update makes the same comparison again.
    SaveLocalMarkerData(serverMarkerList);
    // Cleared before the callback, so the callback can start another update without its flag being
    // overwritten afterwards.
    updating = false;
    if (updateList) updateList(std::move(updatedKeys));
}

void AssetBundleMarker::StartDownloadStep(engine::Routine step) {
    // Only called from this behaviour's running routines, so the start is never refused.
    downloadQueue.emplace_back();
    // The slot is added before the start because a step may run to its end inside StartCoroutine,
    // and its FinishDownloadStep then needs an entry to remove. In that case the handle is no
    // longer running and there is nothing to store.
    engine::Coroutine handle = StartCoroutine(std::move(step));
    if (!handle.isRunning()) return;
    // A slot whose handle is not running is free. Handles are stored so that OnDestroy can stop
    // the steps.
    for (engine::Coroutine& slot : downloadQueue) {
        if (!slot.isRunning()) {
            slot = handle;
            break;
        }
    }
}

// Removes the front entry whichever step has ended: CoDownloadMarker waits on the number of
// entries, not on their order. The queue may already be empty, as OnDestroy clears it.
void AssetBundleMarker::FinishDownloadStep() {
    if (!downloadQueue.empty()) downloadQueue.pop_front();
}

engine::Routine AssetBundleMarker::CoGetImageLink(std::string key) {
    // For "m-bs-1" this asks for "m-bs-1.jpg" and, if that gives no link, for "m-bs-1.png". The
    // first miss is logged as an error even when the second name is found.
    std::string fileName = Contains(key, ".jpg") ? key : key + ".jpg";
    sdk::cloud::LinkResult link =
        co_await RequestLink(Cloud(), std::string(Constants::GFirebase::storage_Marker) + fileName);
    if (!HasLink(link)) {
        Debug::LogError(std::string(kTag) + "Failed to get download URL");
        fileName = Contains(key, ".png") ? key : key + ".png";
        link = co_await RequestLink(Cloud(), std::string(Constants::GFirebase::storage_Marker) + fileName);
        if (!HasLink(link)) {
            FinishDownloadStep();
            co_return;
        }
    }
    // The image step is queued before this one leaves. For a single marker the queue goes from 1
    // to 2, back to 1 and then to 0 when the image step ends; the other order could show an empty
    // queue in between and end the wait in CoDownloadMarker too early.
    StartDownloadStep(CoDownloadImage(std::move(link.url), std::move(fileName)));
    FinishDownloadStep();
}

engine::Routine AssetBundleMarker::CoDownloadImage(std::string url, std::string fileName) {
    std::unique_ptr<engine::WebRequestTexture> request =
        engine::WebRequestTexture::GetTexture(std::move(url));
    // Has to be set before the request is sent.
    if (httpTransport) request->SetTransport(httpTransport);
    co_await request->SendWebRequest();

    // A transfer that succeeds but yields no texture is treated as a failure as well, because the
    // file is written from the texture.
    if (request->result() != engine::WebRequest::Result::Success || !request->texture()) {
        Debug::LogError(std::string(kTag) + request->error());
    } else {
        // The file keeps the re-encoded image, not the downloaded bytes.
        const bool jpeg = Contains(fileName, ".jpg");
        const std::string bytes =
            jpeg ? request->texture()->EncodeToJPG(100) : request->texture()->EncodeToPNG();
        const fs::path file = dirPath / fileName;
        // The encoded bytes are held separately by now, so the texture need not stay in memory
        // during the write.
        request.reset();  // releases the texture
        if (bytes.empty()) {
            Debug::LogError(std::string(kTag) + "Cannot encode " + fileName);
        } else {
            // The atomic write (its flush to disk) runs off the main thread; the step, which the tracker
            // waits for before it reads the file, ends once the file is in place.
            std::future<std::string> written =
                std::async(std::launch::async, [file, bytes = std::move(bytes)] {
                    std::string error;
                    // An empty string stands for success; otherwise the text is the error to log.
                    return engine::WriteFileAtomically(file, bytes, &error) ? std::string() : error;
                });
            // Polls with a zero timeout, so the main thread is never blocked here. The future
            // lives in the routine's frame; as it comes from std::async, destroying it before the
            // write is done waits for the write.
            co_await engine::WaitUntil{[&written] {
                return written.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            }};
            const std::string error = written.get();
            if (!error.empty()) {
                Debug::LogError(std::string(kTag) + error);
            } else {
                Debug::Log(std::string(kTag) + "Success Load Image: " + file.string());
            }
        }
    }
    request.reset();
    FinishDownloadStep();
}

bool AssetBundleMarker::RemoveDamagedImages(const std::string& key) const {
    // A damaged image is as good as none: it is removed and downloaded again. With no image at all the
    // marker keeps the packaged one, as after a download that failed.
    bool damaged = false;
    bool whole = false;
    for (const char* extension : {".jpg", ".png"}) {
        // Built from the stem, so the keys "m-bs-1" and "m-bs-1.jpg" both check m-bs-1.jpg and
        // m-bs-1.png.
        const fs::path file = dirPath / (std::string(MarkerStem(key)) + extension);
        std::error_code missing;
        if (!fs::is_regular_file(file, missing)) continue;
        if (IsWholeImage(file)) {
            whole = true;
            continue;
        }
        Debug::LogWarning(std::string(kTag) + "Damaged marker image, downloading it again: " + file.string());
        std::error_code removal;
        // The removal error is not looked at: damaged is set either way.
        fs::remove(file, removal);
        damaged = true;
    }
    // A damaged .jpg beside a whole .png gives false, since the marker still has a usable image; a
    // damaged .jpg alone gives true; no file at all gives false.
    return damaged && !whole;
}

void AssetBundleMarker::DeleteLocalFiles(const std::vector<std::string>& deletions) const {
    // Matched by file name inside the folder, in name order; the version file is never a candidate.
    std::vector<fs::path> files;
    std::error_code error;
    // Uses the error_code forms, so a folder that cannot be read ends the loop instead of
    // throwing; files collected up to then are still handled.
    for (fs::directory_iterator it(dirPath, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (!it->is_regular_file(kind)) continue;
        if (it->path().filename() == Constants::GFirebase::MARKER_DATA_FILE_NAME) continue;
        files.push_back(it->path());
    }
    // Directory iteration has no defined order; sorting makes the order of deletion repeatable.
    std::sort(files.begin(), files.end());

    for (const std::string& key : deletions) {
        // Every image of exactly this marker: m-bs-1.jpg and m-bs-1.png, never m-bs-10.jpg.
        std::vector<fs::path> matches;
        for (const fs::path& file : files) {
            if (IsImageExtension(file.extension().string()) && file.stem().string() == MarkerStem(key)) {
                matches.push_back(file);
            }
        }
        if (matches.empty()) continue;
        std::string failure;
        bool removedAny = false;
        for (const fs::path& match : matches) {
            std::error_code removal;
            // remove returns false without an error when the file is already gone, which is why
            // removal and failure are tracked separately.
            if (fs::remove(match, removal)) removedAny = true;
            if (removal) failure = removal.message();
        }
        // One failed file decides the message, even if another image of the same marker was
        // deleted; with several failures the last one is shown.
        if (!failure.empty()) {
            Debug::LogError(std::string(kTag) + "File '" + key + "' could not be deleted: " + failure);
        } else if (removedAny) {
            Debug::Log(std::string(kTag) + "File '" + key + "' deleted successfully.");
        } else {
            Debug::Log(std::string(kTag) + "File '" + key + "' not found.");
        }
    }
}

void AssetBundleMarker::SaveLocalMarkerData(const engine::Json& markers) {
    if (!markers.is_object() || markers.empty()) return;
    engine::Json saved = engine::Json::object();
    Definition::MarkerList list;
    for (const auto& entry : markers.items()) {
        list.markers.push_back({entry.key(), entry.value()});
        saved[entry.key()] = entry.value();
    }
    // The list in memory takes the new versions before the file is written. If the write fails,
    // this run goes on with the new versions, while the next start reads whatever the file still
    // holds.
    localMarkerList = std::move(saved);
    const fs::path file = dirPath / Constants::GFirebase::MARKER_DATA_FILE_NAME;
    std::string error;
    if (!engine::WriteFileAtomically(file, list.ToJsonText(), &error)) {
        Debug::LogError(std::string(kTag) + "SaveLocalMarkerData: " + error);
        return;
    }
    Debug::Log(std::string(kTag) + "Success SaveLocalMarkerData: " + file.string());
}

}  // namespace vellora
