/*
 * Turns a marker catalog into two file trees: a data folder for the emulator and the files packed
 * with the app. BuildContent reads the seed database, copies the seed storage and then takes the
 * markers one at a time, painting, bundling, checking on request and writing each piece. Writes go
 * through one OutputFiles, which keeps the totals in the caller's BuildSummary. The target list
 * and the version map grow in memory during the loop and are written after it. The first failure
 * ends the build and leaves the files already written where they are.
 */
#include "ContentBuilder.h"

#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "ContentCheck.h"
#include "ExhibitBundleBuilder.h"
#include "MarkerCatalog.h"
#include "MarkerImagePainter.h"
#include "SeededRandom.h"
#include "cloud/BundleTransformData.h"
#include "cloud/CloudDataSupport.h"
#include "core/Constants.h"
#include "engine/io/Files.h"
#include "engine/json/Json.h"

namespace vellora::content {

namespace fs = std::filesystem;
using engine::Json;

namespace {

// Keeps a reference to the summary, so the summary has to outlive it. A path written twice, such
// as a seed file that a marker's image later replaces, counts as two files and adds both sizes.
class OutputFiles {
public:
    explicit OutputFiles(BuildSummary& summary) : summary_(summary) {}

    bool Write(const fs::path& path, std::string_view bytes, std::string* error) {
        std::string reason;
        if (!engine::WriteFileAtomically(path, bytes, &reason)) {
            if (error) *error = "cannot write " + path.string() + ": " + reason;
            return false;
        }
        // Counted after the write has succeeded, so a failed file leaves the totals as they were.
        ++summary_.files;
        summary_.bytes += bytes.size();
        return true;
    }

private:
    BuildSummary& summary_;
};

// The list names the marker image by file name: the guide finds it under "TargetImage/" in the packaged
// files and, once refreshed, under the same name in the "Markers" folder.
std::string MarkerImageFile(const std::string& marker) {
    // The extension is fixed: a pngOnly marker still gets a JPEG in the packaged files and this
    // name in the list, and its PNG goes to storage alone.
    return marker + ".jpg";
}

// The published placement: the captured tree with a nudged pose and a raised version on some children.
std::string TransformDocument(const MarkerEntry& entry, const std::vector<BundleNodePose>& nodes) {
    SeededRandom random(entry.seed ^ 0x5bd1e995u);
    BundleTransformData data;
    // front() needs the root to be there. BuildContent calls this after it has turned away bundles
    // with empty bytes, and a finished bundle has its root first.
    const BundleNodePose& root = nodes.front();
    data.RootData.emplace(root.name, MarkerImageFile(entry.name), root.position, root.rotation, root.scale,
                          1);
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        const BundleNodePose& node = nodes[i];
        // The first child is raised without a draw, so a tree with any child has at least one
        // change to publish. For the others the draws run in the order chance, offset, version;
        // adding one in between would change the nodes after it.
        const bool raised = i == 1 || random.Chance(0.4f);
        engine::Vector3 position = node.position;
        if (raised) position.y += random.Range(0.005f, 0.05f);
        const int version = raised ? random.Range(1, 3) : 0;
        auto record = std::make_shared<TargetTransformElementData>(
            node.name, node.parentName, node.siblingIndex, position, node.rotation, node.scale, version);
        data.ChildTransformDatas.push_back(record);
        // A copy, so the two lists do not share one record.
        if (raised) data.ChangeTransformData.push_back(std::make_shared<TargetTransformElementData>(*record));
    }
    return data.ToJson();
}

bool CopySeedStorage(const fs::path& from, const fs::path& to, OutputFiles& files, BuildSummary& summary,
                     std::string* error) {
    std::error_code ec;
    // A seed folder without a storage tree is no error: nothing is copied.
    if (!fs::is_directory(from, ec)) return true;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        auto bytes = engine::ReadFileBytes(it->path());
        if (!bytes) {
            if (error) *error = "cannot read " + it->path().string();
            return false;
        }
        if (!files.Write(to / fs::relative(it->path(), from, ec), *bytes, error)) return false;
        ++summary.seedFiles;
    }
    // A listing error ends the loop just as the last entry does, so the code is looked at here to
    // tell the two apart.
    if (ec) {
        if (error) *error = "cannot list " + from.string() + ": " + ec.message();
        return false;
    }
    return true;
}

std::optional<Json> SeedDatabase(const fs::path& seedDir, std::string* error) {
    if (seedDir.empty()) return Json::object();
    std::error_code ec;
    if (!fs::is_directory(seedDir, ec)) {
        if (error) *error = "the cloud seed folder " + seedDir.string() + " does not exist";
        return std::nullopt;
    }
    const fs::path path = seedDir / "database.json";
    if (!fs::exists(path, ec)) return Json::object();
    auto text = engine::ReadFileBytes(path);
    std::string reason;
    // An unreadable file never reaches the parser, so reason stays empty and the message below
    // goes without a cause.
    auto parsed = text ? engine::ParseJson(*text, &reason) : std::nullopt;
    if (!parsed || !parsed->is_object()) {
        if (error) *error = path.string() + " is not a JSON object" + (reason.empty() ? "" : ": " + reason);
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

bool BuildContent(const BuildOptions& options, BuildSummary& summary, std::string* error) {
    summary = {};
    OutputFiles files(summary);
    const fs::path cloud = options.out / "cloud";
    const fs::path storage = cloud / "storage" / options.bucket;
    const fs::path packaged = options.out / "packaged";

    // Read before anything is written, so a bad seed folder or database stops the build with no
    // output.
    std::optional<Json> seedDatabase = SeedDatabase(options.seedDir, error);
    if (!seedDatabase) return false;
    Json database = std::move(*seedDatabase);
    if (!options.seedDir.empty() &&
        !CopySeedStorage(options.seedDir / "storage", cloud / "storage", files, summary, error))
        return false;

    const std::vector<MarkerEntry> catalog = BuildCatalog(options.seed, options.markers);
    Json targets = Json::array();
    Json& markerList = database["markerData"]["markerList"];
    // A seed without a list, or with something other than an object there, starts from an empty
    // one.
    if (!markerList.is_object()) markerList = Json::object();

    for (const MarkerEntry& entry : catalog) {
        const CloudRegion* region = FindCloudRegion(entry.name, error);
        if (!region) return false;

        const engine::Texture2D image = PaintMarkerImage(entry.seed);
        const std::string jpg = image.EncodeToJPG(90);
        const std::string stored = entry.pngOnly ? image.EncodeToPNG() : jpg;
        if (jpg.empty() || stored.empty()) {
            if (error) *error = "cannot encode the image of " + entry.name;
            return false;
        }
        if (!files.Write(packaged / "TargetImage" / MarkerImageFile(entry.name), jpg, error)) return false;
        if (!files.Write(storage / (Constants::GFirebase::storage_Marker + entry.name +
                                    (entry.pngOnly ? ".png" : ".jpg")),
                         stored, error))
            return false;
        ++summary.images;

        std::string reason;
        const ExhibitBundle bundle = BuildExhibitBundle(entry, &reason);
        if (bundle.bytes.empty()) {
            if (error) *error = "cannot build the bundle of " + entry.name + ": " + reason;
            return false;
        }
        const std::string bundlePath =
            std::string("AssetBundles/") + region->bundleFolder + entry.name + ".assetbundle";
        if (options.check) {
            // The check runs on the bytes in memory, before the write, so a bundle that fails it
            // is not stored.
            if (std::string problem = CheckBundle(bundle.bytes, entry.name); !problem.empty()) {
                if (error) *error = entry.name + ": " + problem;
                return false;
            }
            ++summary.checked;
        }
        if (!files.Write(storage / bundlePath, bundle.bytes, error)) return false;
        ++summary.bundles;
        // Strictly greater, so the first of two equally large bundles keeps the name.
        if (bundle.bytes.size() > summary.largestBundle) {
            summary.largestBundle = bundle.bytes.size();
            summary.largestBundleName = entry.name;
        }

        if (entry.transformData) {
            const std::string path =
                std::string("TransformData/android/") + region->transformFolder + entry.name + ".json";
            const std::string document = TransformDocument(entry, bundle.nodes);
            if (options.check) {
                if (std::string problem = CheckTransformDocument(document, entry.name); !problem.empty()) {
                    if (error) *error = entry.name + ": " + problem;
                    return false;
                }
                ++summary.checked;
            }
            if (!files.Write(storage / path, document, error)) return false;
            ++summary.transformDocuments;
        }

        // default_Bundle appears in the list alone; the bundle itself is stored under the marker's
        // name either way.
        targets.push_back({{"name", entry.name},
                           {"filePath", MarkerImageFile(entry.name)},
                           {"assetBundleName", entry.defaultBundleName ? "default_Bundle" : entry.name}});
        // A version from the seed database wins: with 7 there and 1 in the catalog, 7 stays.
        if (!markerList.contains(entry.name)) markerList[entry.name] = entry.version;
        ++summary.markers;
    }

    const std::string list = Json{{"targets", targets}}.dump(2) + "\n";
    const std::string listPath = Constants::GFirebase::Storage_ImageTargetList;
    if (!files.Write(storage / listPath, list, error) || !files.Write(packaged / listPath, list, error))
        return false;
    return files.Write(cloud / "database.json", database.dump(2) + "\n", error);
}

}  // namespace vellora::content
