#pragma once
// AssetBundleMarker: keeps the local folder of refreshed marker images ("Markers" in the persistent data
// folder) and the file of their versions ("markerList.json"). On request it reads the marker versions
// from the cloud database, downloads the images that are new or changed, deletes images of markers the
// cloud no longer lists, saves the cloud versions and reports the markers that have a local image.
//
// Marker keys come from the cloud and become file names, so a key that is not a plain file name (see
// IsSafeMarkerKey) is refused with a logged error wherever it is read, and never touches a file.
// Map order: the cloud map keeps the member order of the database answer (the emulator and the REST
// service answer in key order); the local map keeps the order of "markerList.json".
//
// Threads: main thread only; the database continuation and every routine resume there.
// Ownership: owned by its game object; borrows the cloud services (the process default unless
// cloudServices is set) and the HTTP transport (the shared one unless httpTransport is set).

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/json/Json.h"
#include "engine/routines/Routine.h"
#include "engine/tasks/Task.h"

namespace engine {
class HttpTransport;
}

namespace sdk::cloud {
class CloudDatabase;
class CloudServices;
}  // namespace sdk::cloud

namespace vellora {

class AssetBundleMarker : public engine::MonoBehaviour {
public:
    using UpdateListCallback = std::function<void(std::vector<std::string>)>;

    // Wiring for tests and tools; null: CloudServices::Default() and HttpTransport::Shared().
    sdk::cloud::CloudServices* cloudServices = nullptr;
    engine::HttpTransport* httpTransport = nullptr;

    void Awake() override;
    void OnDestroy() override;

    // Starts an update; updateList gets the marker keys with a local image, once, when it succeeds.
    void UpdateMarkerData(UpdateListCallback updateList);
    // From UpdateMarkerData until the update has reported or given up.
    bool IsUpdating() const { return updating; }

    const std::filesystem::path& DirectoryPath() const { return dirPath; }

    // A key usable as a file name inside the marker folder: not empty, no '/', '\\' or ':', no "..",
    // no control characters.
    static bool IsSafeMarkerKey(std::string_view key);

private:
    struct UpdateLists {
        std::vector<std::string> downloads;
        std::vector<std::string> matches;
        std::vector<std::string> deletions;
    };

    void GetLocalMarkerData();
    engine::Task<void> GetMarkerData(UpdateListCallback updateList);
    // The node's members with the refused keys left out.
    engine::Json SafeMarkers(const engine::Json& node) const;
    UpdateLists GetDownloadList() const;
    // Removes the marker's local images that are not whole; true when it had no whole one left.
    bool RemoveDamagedImages(const std::string& key) const;
    engine::Routine CoDownloadMarker(UpdateListCallback updateList);
    engine::Routine CoGetImageLink(std::string key);
    engine::Routine CoDownloadImage(std::string url, std::string fileName);
    void DeleteLocalFiles(const std::vector<std::string>& deletions) const;
    void SaveLocalMarkerData(const engine::Json& markers);
    // Counts the step in downloadQueue before it runs, since a step may end before StartCoroutine returns.
    void StartDownloadStep(engine::Routine step);
    void FinishDownloadStep();
    sdk::cloud::CloudServices* Cloud() const;

    sdk::cloud::CloudDatabase* firebaseDatabase = nullptr;
    std::filesystem::path dirPath;
    engine::Json serverMarkerList = engine::Json::object();  // key -> version, answer order
    engine::Json localMarkerList = engine::Json::object();   // key -> version, file order
    std::deque<engine::Coroutine> downloadQueue;             // one entry per unfinished step
    bool updating = false;
};

}  // namespace vellora
