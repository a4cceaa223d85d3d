/*
 * Turns a model and its poster, or a folder of such pairs, into bundle, marker image and placement
 * files, plus two JSON documents that describe them. RunPack resolves the options into jobs, loads
 * the pack.json and database.json that earlier runs left, and passes both by reference to PackOne
 * for each job that has a poster. PackOne checks the name, region, poster and model before it
 * writes anything, and changes the two documents only after its last file is on disk. A failed job
 * is reported and counted while the loop goes on. Both documents are saved once, after the loop.
 */
#include "PackCommand.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <regex>
#include <vector>

#include "cloud/BundleTransformData.h"
#include "cloud/CloudDataSupport.h"
#include "core/Constants.h"
#include "engine/Engine.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/ModelPack.h"
#include "engine/io/Files.h"
#include "engine/json/Json.h"
#include "engine/rendering/MeshFilter.h"
#include "engine/rendering/SkinnedMeshRenderer.h"
#include "engine/rendering/Texture2D.h"
#include "sdk/ar/MarkerQuality.h"
#include "src/exhibits/ExhibitSupport.h"

namespace vellora::content {

namespace fs = std::filesystem;
using engine::Json;

namespace {

// The comparison is case-sensitive, so a folder scan takes "m-hd-120.glb" and passes over
// "m-hd-120.GLB".
bool IsModel(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".glb" || ext == ".gltf";
}

// Marker names become object paths in the cloud: only the form the guide routes is taken.
bool IsMarkerName(const std::string& name) {
    // Static, so the pattern is compiled once. regex_match needs the whole name to fit: "m-hd-120"
    // passes, while "m-hd-12345" (five digits) and "M-hd-1" do not.
    static const std::regex form("m-[a-z]{2}-[0-9]{1,4}");
    return std::regex_match(name, form);
}

// An empty poster path means that none was found beside the model; RunPack then reports the job as
// failed without calling PackOne.
struct Job {
    fs::path model;
    fs::path poster;
    std::string name;
};

struct Outcome {
    bool ok = false;
    std::string line;  // what was packed, or why not
};

// Swaps the first occurrence only and returns the text unchanged when there is none: "hd/android/"
// with "android/" to "ios/" becomes "hd/ios/".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    if (auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The largest side of the box around every mesh of the tree, in the root's space.
float LargestExtent(engine::GameObject& root) {
    // The box starts inside out, so the first vertex sets both corners, and a box that no vertex
    // touched can still be recognised at the end.
    engine::Vector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    const engine::Matrix4x4 toRoot = root.transform()->worldToLocalMatrix();
    // m takes a vertex from mesh space to the world and toRoot takes it on into the root's space,
    // so the root's own position, rotation and scale do not enter the result.
    auto grow = [&](const engine::Mesh& mesh, const engine::Matrix4x4& m) {
        for (const engine::Vector3& v : mesh.vertices) {
            const engine::Vector3 p = (toRoot * m).MultiplyPoint3x4(v);
            lo = engine::Vector3::Min(lo, p);
            hi = engine::Vector3::Max(hi, p);
        }
    };
    for (auto* filter : root.GetComponentsInChildren<engine::MeshFilter>(true))
        if (filter->sharedMesh) grow(*filter->sharedMesh, filter->transform()->localToWorldMatrix());
    for (auto* skinned : root.GetComponentsInChildren<engine::SkinnedMeshRenderer>(true)) {
        const auto& mesh = skinned->sharedMesh;
        if (!mesh) continue;
        // A skinned mesh is placed by its bones, not by its own transform. Bone matrix times bind
        // pose takes a vertex to the world, and in the bind pose each bone gives the same answer,
        // so the first one stands for them all. Without bones or bind poses the renderer's
        // transform is used.
        if (!mesh->bindposes.empty() && !skinned->bones.empty() && skinned->bones[0])
            grow(*mesh, skinned->bones[0]->localToWorldMatrix() * mesh->bindposes[0]);
        else
            grow(*mesh, skinned->transform()->localToWorldMatrix());
    }
    // No vertex was seen, so lo.x is still 1e30 and hi.x -1e30. The 0 tells PackOne not to scale,
    // which also keeps it from dividing by zero.
    if (lo.x > hi.x) return 0;
    const engine::Vector3 size = hi - lo;
    return std::max({size.x, size.y, size.z});
}

// Each failure comes back as an Outcome that starts with the marker's name. If a write fails half
// way, the files written before it stay on disk, but the manifest and the database get no entry
// for this run.
Outcome PackOne(const Job& job, const PackOptions& options, Json& manifest, Json& database) {
    auto fail = [&](const std::string& reason) { return Outcome{false, job.name + ": " + reason}; };
    if (!IsMarkerName(job.name)) return fail("not a marker name (m-xx-NN, as m-hd-120)");
    std::string error;
    const CloudRegion* region = FindCloudRegion(job.name, &error);
    if (!region) return fail(error);

    // The poster: readable, and strong enough for the tracker to find.
    auto posterBytes = engine::ReadFileBytes(job.poster);
    engine::Texture2D poster(0, 0);
    if (!posterBytes || !poster.LoadImage(*posterBytes))
        return fail("cannot read the poster " + job.poster.string() + " as a PNG or JPEG image");
    const sdk::ar::MarkerQuality quality = sdk::ar::AssessMarker(sdk::ar::GrayImage::FromTexture(poster));
    std::string advice;
    for (std::size_t i = 0; i < quality.advice.size(); ++i) advice += (i ? "; " : "") + quality.advice[i];
    // The limit itself passes: with a minimum of 60, a poster scoring 60 is packed and one scoring
    // 59 is refused. With --force the job goes on, and the advice gathered above comes back as a
    // note in the result line.
    if (quality.score < options.minScore && !options.force) {
        return fail("the poster scores " + std::to_string(quality.score) + "/100, below " +
                    std::to_string(options.minScore) + (advice.empty() ? "" : ": " + advice) +
                    " (--force packs it anyway)");
    }

    // Unnamed scenes named now: the guide opens the bundle without knowing the file's name.
    auto glb = engine::PackModelFile(job.model, &error, job.name);
    if (!glb) return fail(job.model.string() + ": " + error);
    auto bundle = engine::AssetBundle::LoadFromMemory(*glb, &error);
    if (!bundle) return fail(job.model.string() + ": " + error);
    // The first asset name is the one used throughout: its object gives the placement, and the
    // manifest's target entry carries the name as assetBundleName.
    const auto assets = bundle->GetAllAssetNames();
    if (assets.empty()) return fail(job.model.string() + ": the model has nothing to show (no scene)");
    engine::GameObject* asset = bundle->LoadAsset(assets.front());

    const fs::path storage = fs::path(options.out) / "storage" / options.bucket;
    std::vector<std::string> platforms;
    if (options.platform == "both")
        platforms = {"android", "ios"};
    else
        platforms = {options.platform};
    Json written = Json::array();
    // Throws on failure so that the whole sequence below stops at the first bad write. The object
    // is listed only after its write succeeded, so "objects" in the manifest, which publish later
    // reads from disk, names nothing that was not written.
    auto write = [&](const std::string& object, std::string_view bytes) {
        std::string reason;
        if (!engine::WriteFileAtomically(storage / object, bytes, &reason))
            throw std::runtime_error("cannot write " + (storage / object).string() + ": " + reason);
        written.push_back(object);
    };
    const std::string markerImage = job.name + ".jpg";
    try {
        // The same bundle bytes are written for each platform; only the folder differs. With
        // "both", the region's "android/" folder is kept for the first copy and swapped for "ios/"
        // in the second.
        for (const std::string& platform : platforms) {
            write("AssetBundles/" + Replace(region->bundleFolder, "android/", platform + "/") + job.name +
                      ".assetbundle",
                  *glb);
        }
        // The marker image is always a JPEG, as the guide's list names it.
        write(std::string(Constants::GFirebase::storage_Marker) + markerImage, poster.EncodeToJPG(92));
        // The placement as modelled, scaled so the model's largest side is --fit of the marker's width
        // (content under a target is laid out in units of its width; tools export in metres, or
        // millimetres); the guide's editor moves it from there.
        engine::GameObject* copy = engine::Instantiate(asset, nullptr, {.inactive = true});
        // Starts from the model's own placement. That stays the published one when --fit is 0 or
        // when the copy has no mesh vertices to measure.
        BundleTransformData placement(copy->transform(), markerImage);
        if (options.fit > 0) {
            const float extent = LargestExtent(*copy);
            if (extent > 0) {
                // For a root scale of 1, a model whose largest side is 3 with a fit of 0.6 gets a
                // scale of 0.2, and 3 * 0.2 gives the 0.6 asked for. The factor multiplies the
                // root's existing scale, so uneven proportions set in the model survive.
                const float scale = options.fit / extent;
                engine::Transform* root = copy->transform();
                // Version 1: the published placement wins over the one captured at spawn (version 0).
                placement.RootData.emplace(root->name(), markerImage, root->localPosition(),
                                           root->localRotation(), root->localScale() * scale, 1);
            }
        }
        const std::string document = placement.ToJson();
        engine::Object::DestroyImmediate(copy);
        for (const std::string& platform : platforms)
            write("TransformData/" + platform + "/" + region->transformFolder + job.name + ".json", document);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    // Missing levels are created on the way, and the versions of other markers already in the
    // document are left alone, so runs into one folder add up.
    database["markerData"]["markerList"][job.name] = options.markerVersion;
    // The index list holds three entries per triangle, so 36 indices count as 12 triangles.
    std::size_t triangles = 0;
    for (const auto& mesh : bundle->meshes()) triangles += mesh->triangles.size() / 3;
    std::string clips;
    for (const auto& clip : bundle->animationClips()) clips += (clips.empty() ? "" : ", ") + clip->name;
    // filePath is the bare image name, without the storage folder; the full object paths are under
    // "objects". Publish copies "target" as it stands into the cloud's image target list.
    manifest["markers"].push_back(
        {{"name", job.name},
         {"target", {{"name", job.name}, {"filePath", markerImage}, {"assetBundleName", assets.front()}}},
         {"markerVersion", options.markerVersion},
         {"objects", written},
         {"posterScore", quality.score}});
    char line[512];
    // snprintf cuts the text to the buffer, so a long list of clip names can lose its end but
    // cannot overrun it. The warnings are appended to a std::string afterwards and are not cut.
    // The temporary behind (clips + ")").c_str() lives until the call is complete.
    std::snprintf(line, sizeof line,
                  "%s: %.1f KB bundle, %zu triangles, %zu textures, %zu clips%s%s, poster %d/100",
                  job.name.c_str(), double(glb->size()) / 1024.0, triangles, bundle->textures().size(),
                  bundle->animationClips().size(), clips.empty() ? "" : " (",
                  clips.empty() ? "" : (clips + ")").c_str(), quality.score);
    std::string text = line;
    for (const auto& warning : bundle->warnings()) text += "\n  note: " + warning;
    // Only a forced pack gets here with a low score, since the check near the top returned
    // otherwise.
    if (quality.score < options.minScore) text += "\n  note: weak poster packed with --force: " + advice;
    return Outcome{true, text};
}

// The order of the extensions is the order of preference: when both a .jpg and a .png lie beside
// the model, the .jpg is taken.
std::optional<fs::path> PosterBeside(const fs::path& model) {
    for (const char* ext : {".jpg", ".jpeg", ".png"}) {
        fs::path p = model;
        p.replace_extension(ext);
        if (fs::exists(p)) return p;
    }
    return std::nullopt;
}

}  // namespace

// The parser writes straight into options, so that object has to outlive the parse. The defaults
// shown in the help are the values it holds at this point. --name and --poster are not marked as
// required because a folder takes neither; RunPack checks them once it knows what the input is.
CLI::App* AddPackCommand(CLI::App& app, PackOptions& options) {
    CLI::App* pack = app.add_subcommand(
        "pack", "Make a model and its poster into a marker with content, in the cloud's layout");
    pack->add_option("model", options.input, "A .glb or .gltf model, or a folder of them")->required();
    pack->add_option("--poster", options.poster, "The printed poster that becomes the marker image");
    pack->add_option("--name", options.name, "The marker name, as m-hd-120");
    pack->add_option("--platform", options.platform, "android, ios or both")
        ->check(CLI::IsMember({"android", "ios", "both"}))
        ->capture_default_str();
    pack->add_option("--out", options.out, "Output folder (the cloud's data folder layout)")->required();
    pack->add_option("--bucket", options.bucket, "Storage bucket folder")->capture_default_str();
    pack->add_option("--min-score", options.minScore, "Lowest poster score packed without --force")
        ->check(CLI::Range(0, 100))
        ->capture_default_str();
    pack->add_option("--marker-version", options.markerVersion, "The marker version published")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    pack->add_option("--fit", options.fit,
                     "The model's largest side as a share of the marker's width (0: the model's own size)")
        ->check(CLI::Range(0.0f, 10.0f))
        ->capture_default_str();
    pack->add_flag("--force", options.force, "Pack a poster that scores below --min-score");
    return pack;
}

int RunPack(const PackOptions& options) {
    engine::Debug::SetStderrEnabled(false);
    engine::Player player;
    ExhibitSupport::Install();
    std::vector<Job> jobs;
    std::error_code ec;
    const fs::path input(options.input);
    // With the error code a missing path gives false instead of throwing. It is then handled as a
    // single model, and the failure to read it is reported by PackOne.
    if (fs::is_directory(input, ec)) {
        if (!options.name.empty() || !options.poster.empty()) {
            std::cerr
                << "vellora-content pack: a folder takes no --name or --poster: each model is named after "
                   "its file and its poster lies beside it\n";
            return 1;
        }
        std::vector<fs::path> models;
        for (const auto& e : fs::directory_iterator(input, ec))
            if (e.is_regular_file(ec) && IsModel(e.path())) models.push_back(e.path());
        // Directory order is unspecified; sorting makes the job order, and with it the manifest
        // and the messages, the same from run to run.
        std::sort(models.begin(), models.end());
        // The file name without its extension becomes the marker name: "m-hd-120.glb" packs as
        // m-hd-120. A name of another form still becomes a job, so it is reported as a failure
        // rather than silently skipped.
        for (const auto& m : models)
            jobs.push_back({m, PosterBeside(m).value_or(fs::path()), m.stem().string()});
        if (jobs.empty()) {
            std::cerr << "vellora-content pack: no .glb or .gltf models in " << input.string() << "\n";
            return 1;
        }
    } else {
        if (options.name.empty() || options.poster.empty()) {
            std::cerr << "vellora-content pack: a model needs --name and --poster\n";
            return 1;
        }
        jobs.push_back({input, options.poster, options.name});
    }

    // What earlier runs into the same folder packed stays listed.
    const fs::path out(options.out);
    Json manifest = Json{{"markers", Json::array()}};
    Json database = Json::object();
    // An absent file, text that does not parse or a document without "markers" leaves the empty
    // list in place.
    if (auto text = engine::ReadFileBytes(out / "pack.json")) {
        if (auto parsed = engine::ParseJson(*text); parsed && parsed->contains("markers")) manifest = *parsed;
    }
    if (auto text = engine::ReadFileBytes(out / "database.json")) {
        if (auto parsed = engine::ParseJson(*text); parsed && parsed->is_object()) database = *parsed;
    }
    int failed = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const Job& job = jobs[i];
        // Re-packing a marker replaces its entry.
        Json kept = Json::array();
        // This also settles duplicates within one run: m-hd-1.glb and m-hd-1.gltf are both named
        // m-hd-1, the .glb sorts first, and if both pack, the .gltf's entry and files remain.
        for (const Json& m : manifest["markers"])
            if (m.value("name", "") != job.name) kept.push_back(m);
        manifest["markers"] = kept;
        Outcome outcome = job.poster.empty() ? Outcome{false, job.name + ": no poster beside the model (" +
                                                                  job.name + ".jpg, .jpeg or .png)"}
                                             : PackOne(job, options, manifest, database);
        if (jobs.size() > 1) {
            // Integer division rounds down, so job 1 of 3 shows 20 / 3 = 6 marks and 14 blanks,
            // and the bar is full only at the last job. It goes to stderr, which keeps stdout to
            // the results.
            const int filled = static_cast<int>(20 * (i + 1) / jobs.size());
            std::fprintf(stderr, "[%s%s] %zu/%zu\n",
                         std::string(static_cast<std::size_t>(filled), '#').c_str(),
                         std::string(static_cast<std::size_t>(20 - filled), ' ').c_str(), i + 1, jobs.size());
        }
        if (outcome.ok) {
            std::printf("vellora-content pack: %s\n", outcome.line.c_str());
        } else {
            std::fprintf(stderr, "vellora-content pack: %s\n", outcome.line.c_str());
            ++failed;
        }
    }
    std::string error;
    // Saved even when some jobs failed, so the markers that did pack are on record. If the
    // database cannot be written, pack.json is not attempted.
    if (!engine::WriteFileAtomically(out / "database.json", database.dump(2) + "\n", &error) ||
        !engine::WriteFileAtomically(out / "pack.json", manifest.dump(2) + "\n", &error)) {
        std::cerr << "vellora-content pack: " << error << "\n";
        return 1;
    }
    std::printf("vellora-content pack: %zu of %zu packed -> %s\n",
                jobs.size() - static_cast<std::size_t>(failed), jobs.size(), options.out.c_str());
    return failed > 0 ? 1 : 0;
}

}  // namespace vellora::content
