// Content bundle cost: open + LoadAsset + Instantiate of generated bundles from a few KB to a few MB, and
// of the sample museum's own bundles (build/sample-data, built with the app: the smallest, the median, the
// largest, and all of them), against tinygltf's bare parse of the same bytes (the floor any glTF importer
// pays). BM_SkinnedModelOpenFirstFrame: a museum's own ~10 MB textured, skinned, animated model as a tool
// writes it (a 1024x1024 photo-like texture, a 90,000-vertex skin on a 16-joint chain, one clip): open,
// copy into the scene, pose, and draw the first frame headless (uploads included), beside the bare parse.
// BM_SkinnedModelFrameGpuVsCpu: the same model's steady frames, skinned on the GPU against on the CPU.
//
//   build/bench/bundle_load_bench --benchmark_counters_tabular=true
//
// Counters: MB/s of bundle bytes, and vsParse = bundle path time / bare parse time in the same run.

#include <benchmark/benchmark.h>

#include <tiny_gltf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/AssetBundleWriter.h"
#include "engine/io/Files.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SceneRenderer.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/Light.h"
#include "src/exhibits/ExhibitSupport.h"

namespace {

// Makes GLB files in memory or reads them from the sample data, then times the engine opening,
// copying and drawing them. The inputs are kept in function statics and fetched before the
// measured loops, so making them costs no measured time and references to them stay valid. The
// rows that report vsParse sum the engine's time with their own steady clock, then run tinygltf
// over the same bytes as many times after the loop, so the two sums divide directly. Each row that
// uses the engine keeps a Player alive for as long as its objects.
struct Shape {
    int nodes;
    int grid;  // vertices per side of each node's mesh
};

// Shape index -> nodes with a grid mesh each, a BoxCollider and an AudioSource, one textured material.
const std::vector<Shape> kShapes = {{1, 8}, {8, 32}, {8, 64}, {4, 180}};

// Writes one textured material and one audio clip that all nodes share, then a separate mesh for
// each node under a single root. Shape {8, 32} gives 8 meshes of 32 * 32 = 1,024 vertices and 31 *
// 31 * 6 = 5,766 indices each. The grid must be at least 2, because the coordinates are divided by
// k - 1.
std::string MakeBundle(const Shape& shape) {
    engine::AssetBundleWriter w;
    engine::Texture2D image(64, 64);
    // The last pixel of a row or column gets 63 * 4 = 252, so the gradient stays within a byte.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) image.SetPixel(x, y, engine::Color32(x * 4, y * 4, 128, 255));
    const int texture = w.AddTexture("Label", image.EncodeToPNG());
    const int material = w.AddMaterial("Panel", engine::Color(1, 1, 1, 1),
                                       {{"shader", "Standard"}, {"floats", {{"_Glossiness", 0.2}}}}, texture);
    w.AddAudioClip("Chime", 1.0f);
    const int root = w.AddNode("Root");
    for (int n = 0; n < shape.nodes; ++n) {
        engine::AssetBundleWriter::MeshData mesh;
        mesh.name = "Grid" + std::to_string(n);
        mesh.material = material;
        const int k = shape.grid;
        for (int y = 0; y < k; ++y) {
            for (int x = 0; x < k; ++x) {
                const float fx = static_cast<float>(x) / static_cast<float>(k - 1);
                const float fy = static_cast<float>(y) / static_cast<float>(k - 1);
                // The node number shifts the phase of the wave, so the meshes of one bundle differ
                // in their bytes.
                mesh.positions.emplace_back(fx, fy, 0.1f * std::sin(fx * 6.0f + static_cast<float>(n)));
                mesh.normals.emplace_back(0.0f, 0.0f, -1.0f);
                mesh.uvs.emplace_back(fx, fy);
            }
        }
        for (int y = 0; y + 1 < k; ++y) {
            for (int x = 0; x + 1 < k; ++x) {
                const int i = y * k + x;
                // Two triangles for each cell: with k = 8 the first cell gives 0, 8, 1 and 1, 8,
                // 9. They turn the opposite way to those in SkinnedModel, as the normals here
                // point along -z and there along +z.
                mesh.indices.insert(mesh.indices.end(), {i, i + k, i + 1, i + 1, i + k, i + k + 1});
            }
        }
        const int node = w.AddNode("Panel" + std::to_string(n), root, {{"components", engine::Json::parse(R"([
                                        {"type": "BoxCollider", "size": [1, 1, 0.1]},
                                        {"type": "AudioSource", "clip": 0, "playOnAwake": false}])")}});
        w.SetPose(node, {static_cast<float>(n), 0, 1});
        w.SetMesh(node, w.AddMesh(std::move(mesh)));
    }
    // The scene's name is the asset that OpenAndInstantiate asks for by default, so the two must
    // change together.
    w.AddScene("Exhibit", {root});
    return w.Write();
}

// Builds a bundle on first use and keeps it, so the engine row and the bare parse row with the
// same index read the same bytes. The vector gets its full size at once and never grows, which
// keeps the returned references valid. The index must be one of kShapes.
const std::string& Bundle(int index) {
    static std::vector<std::string> bundles(kShapes.size());
    std::string& glb = bundles[static_cast<std::size_t>(index)];
    if (glb.empty()) glb = MakeBundle(kShapes[static_cast<std::size_t>(index)]);
    return glb;
}

// The model and the loader are new on each call, so no parse gains from the one before. The
// messages are dropped and only success is returned. The size is passed as an unsigned int, so the
// input must be under 4 GiB.
bool BareParse(const std::string& glb) {
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    std::string err, warn;
    return loader.LoadBinaryFromMemory(&model, &err, &warn,
                                       reinterpret_cast<const unsigned char*>(glb.data()),
                                       static_cast<unsigned int>(glb.size()));
}

// The sample museum's bundles, smallest first (none when the sample data was not built).
const std::vector<std::string>& SampleBundles() {
    static const std::vector<std::string> bundles = [] {
        std::vector<std::string> out;
        std::error_code ec;
        // The program's own path is build/bench/bundle_load_bench, so two parents up is build,
        // whatever directory the bench is started from.
        const auto root = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() /
                          "sample-data" / "cloud" / "storage";
        // Errors go to ec instead of being thrown. A missing directory therefore leaves the list
        // empty, and an error on the way ends the walk but keeps the bundles already read.
        for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->path().extension() != ".assetbundle") continue;
            if (auto bytes = engine::ReadFileBytes(it->path())) out.push_back(std::move(*bytes));
        }
        // SampleSet picks the smallest, median and largest by position, so it relies on this
        // order.
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
        return out;
    }();
    return bundles;
}

// Runs the whole path once and returns false as soon as a step gives nothing. A null or empty
// asset name means the first name the bundle lists, which lets the sample rows open bundles
// without knowing what is in them.
bool OpenAndInstantiate(const std::string& glb, const char* asset = "Exhibit") {
    auto bundle = engine::AssetBundle::LoadFromMemory(glb);
    if (!bundle) return false;
    std::string name = asset ? asset : "";
    if (name.empty()) {
        const auto names = bundle->GetAllAssetNames();
        if (names.empty()) return false;
        name = names.front();
    }
    engine::GameObject* copy = engine::Instantiate(bundle->LoadAsset(name));
    if (!copy) return false;
    // The copy is destroyed within the call, so copies do not pile up from one iteration to the
    // next. The callers' clocks are still running here, so their times include it.
    engine::Object::DestroyImmediate(copy);
    return true;
}

// A camera looking at the origin from behind and a sun: what the drawing rows draw with.
void AddCameraAndLight() {
    auto* cameraObject = engine::GameObject::Create("Camera");
    // Height 1 is the middle of the skinned model, whose vertices run from y = 0 to y = 2.
    cameraObject->transform()->SetPosition(engine::Vector3(0, 1, -3));
    cameraObject->AddComponent<engine::Camera>()->clearFlags = engine::CameraClearFlags::SolidColor;
    engine::GameObject::Create("Light")->AddComponent<engine::Light>()->type = engine::LightType::Directional;
}

// Call it after the measured loop, when state.iterations() holds the final count that the byte
// total is multiplied by.
void SetSizeCounters(benchmark::State& state, const std::string& glb) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(glb.size()));
    state.counters["KB"] = static_cast<double>(glb.size()) / 1024.0;
    // The flag makes the library multiply by the iterations and divide by the time, so the value
    // given is for one iteration. MB here is 1e6 bytes while KB is 1,024: a bundle of 1,048,576
    // bytes shows 1,024 KB and counts as 1.048576 MB.
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(glb.size()) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BundleOpenLoadInstantiate(benchmark::State& state) {
    engine::Debug::SetStderrEnabled(false);
    engine::Player player;
    const std::string& glb = Bundle(static_cast<int>(state.range(0)));
    double bundleSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!OpenAndInstantiate(glb)) state.SkipWithError("the bundle did not open");
        bundleSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The bare parse of the same bytes, the same number of times, outside the measured loop.
    const auto start = std::chrono::steady_clock::now();
    // Outside the loop the parse stays out of the time the library reports for this row, while the
    // equal number of runs lets the sums be divided without scaling.
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        if (!BareParse(glb)) state.SkipWithError("tinygltf did not parse the bundle");
    }
    const double parseSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    SetSizeCounters(state, glb);
    // A ratio of 3 means that the engine's path took three times as long as the bare parse; a
    // parse time of zero gives 0 instead of a division by zero.
    state.counters["vsParse"] = parseSeconds > 0 ? bundleSeconds / parseSeconds : 0;
}

void BM_TinyGltfBareParse(benchmark::State& state) {
    const std::string& glb = Bundle(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (!BareParse(glb)) state.SkipWithError("tinygltf did not parse the bundle");
    }
    SetSizeCounters(state, glb);
}

// Sample bundles: arg 0 the smallest, 1 the median, 2 the largest, 3 every one in turn.
std::vector<const std::string*> SampleSet(int which) {
    const auto& all = SampleBundles();
    std::vector<const std::string*> set;
    if (all.empty()) return set;
    if (which == 3) {
        for (const auto& b : all) set.push_back(&b);
    } else {
        // With an even count the median is the upper of the middle two: 4 bundles give index 2, as
        // do 5.
        set.push_back(&all[which == 0 ? 0 : which == 1 ? all.size() / 2 : all.size() - 1]);
    }
    return set;
}

void BM_SampleBundleOpenLoadInstantiate(benchmark::State& state) {
    engine::Debug::SetStderrEnabled(false);
    engine::Player player;
    // The guide's registry: sample bundles carry the exhibits' own behaviours (BoxPivot, MovePath...).
    vellora::ExhibitSupport::Install();
    const auto set = SampleSet(static_cast<int>(state.range(0)));
    if (set.empty()) {
        state.SkipWithError("no sample data: build the sample_data target");
        return;
    }
    // One iteration opens the whole set, so the sizes are added up and the counters below describe
    // the set and not a single bundle.
    std::size_t bytes = 0;
    for (const auto* glb : set) bytes += glb->size();
    double bundleSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const auto* glb : set) {
            if (!OpenAndInstantiate(*glb, nullptr)) state.SkipWithError("a sample bundle did not open");
        }
        bundleSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const auto start = std::chrono::steady_clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        for (const auto* glb : set) {
            if (!BareParse(*glb)) state.SkipWithError("tinygltf did not parse a sample bundle");
        }
    }
    const double parseSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
    state.counters["bundles"] = static_cast<double>(set.size());
    state.counters["KB"] = static_cast<double>(bytes) / 1024.0;
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["vsParse"] = parseSeconds > 0 ? bundleSeconds / parseSeconds : 0;
}

// ---- a museum's own model -------------------------------------------------------------------------

template <typename T>
void Put(std::string& bin, const T& v) {
    // Copies the value's bytes as they lie in memory. T must therefore be a plain type, and the
    // host must be little-endian, because glTF stores its numbers that way.
    bin.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Builds the binary data first, noting a view and an accessor for each block, then the JSON that
// refers to them by index, and last joins both into one GLB. The 300 x 300 sheet has 90,000
// vertices and is 1 wide and 2 high.
std::string SkinnedModel() {
    constexpr int kSide = 300, kJoints = 16;
    std::string bin;
    engine::Json views = engine::Json::array(), accessors = engine::Json::array();
    // Closes the block that began at start and returns its accessor's index. The caller must save
    // bin.size() as start before its first Put, and the component type must match what was put:
    // 5126 goes with floats, 5121 with bytes and 5125 with 32-bit indices.
    auto add = [&](std::size_t start, int componentType, std::size_t count, const char* type) {
        while (bin.size() % 4) bin.push_back('\0');
        views.push_back({{"buffer", 0}, {"byteOffset", start}, {"byteLength", bin.size() - start}});
        accessors.push_back({{"bufferView", views.size() - 1},
                             {"componentType", componentType},
                             {"count", count},
                             {"type", type}});
        return static_cast<int>(accessors.size() - 1);
    };
    const std::size_t vertices = kSide * kSide;
    std::size_t at = bin.size();
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            Put(bin, x / float(kSide - 1) - 0.5f);
            Put(bin, y / float(kSide - 1) * 2.0f);
            Put(bin, 0.05f * std::sin(x * 0.1f));
        }
    const int position = add(at, 5126, vertices, "VEC3");
    // glTF requires bounds on positions. They follow from the loop above: x / 299 - 0.5 runs from
    // -0.5 to 0.5, y / 299 * 2 from 0 to 2, and z stays within the sine's factor of 0.05. Change
    // them along with the formulas.
    accessors[position]["min"] = {-0.5, 0, -0.05};
    accessors[position]["max"] = {0.5, 2, 0.05};
    at = bin.size();
    for (std::size_t i = 0; i < vertices; ++i) Put(bin, 0.0f), Put(bin, 0.0f), Put(bin, 1.0f);
    const int normal = add(at, 5126, vertices, "VEC3");
    at = bin.size();
    // v is turned over because glTF counts it from the top of the image: the lowest row, y = 0,
    // gets v = 1.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) Put(bin, x / float(kSide - 1)), Put(bin, 1.0f - y / float(kSide - 1));
    const int uv = add(at, 5126, vertices, "VEC2");
    at = bin.size();
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Each row hangs on two neighbouring joints. Row 150 gives 150 * 15 / 300 = 7, so
            // joints 7 and 8. The cap at 14 keeps j + 1 within the 16 joints.
            const int j = std::min(kJoints - 2, y * (kJoints - 1) / kSide);
            Put(bin, std::uint8_t(j)), Put(bin, std::uint8_t(j + 1)), Put(bin, std::uint8_t(0)),
                Put(bin, std::uint8_t(0));
        }
    const int joints = add(at, 5121, vertices, "VEC4");
    at = bin.size();
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // The fraction that the integer division above dropped: row 150 gives 7.5 - 7 = 0.5,
            // half to each joint, and row 299 gives 14.95 - 14 = 0.95. The joint must be computed
            // just as in the loop above, or weights and joints would no longer match. The pair
            // always adds up to 1.
            const float f =
                y * (kJoints - 1) / float(kSide) - std::min(kJoints - 2, y * (kJoints - 1) / kSide);
            Put(bin, 1.0f - f), Put(bin, f), Put(bin, 0.0f), Put(bin, 0.0f);
        }
    const int weights = add(at, 5126, vertices, "VEC4");
    at = bin.size();
    for (int y = 0; y + 1 < kSide; ++y)
        for (int x = 0; x + 1 < kSide; ++x) {
            // Indices need 32 bits, as 90,000 vertices are more than 16 bits can number. The first
            // cell gives 0, 1, 300 and 1, 301, 300, both counter-clockwise seen from +z, where the
            // normals point.
            const std::uint32_t i = std::uint32_t(y * kSide + x);
            for (std::uint32_t v : {i, i + 1, i + kSide, i + 1, i + kSide + 1, i + kSide}) Put(bin, v);
        }
    const int indices = add(at, 5125, std::size_t(kSide - 1) * (kSide - 1) * 6, "SCALAR");
    at = bin.size();
    // 16 joints leave 15 gaps over the height of 2, so the step is about 0.133.
    const float step = 2.0f / (kJoints - 1);
    for (int j = 0; j < kJoints; ++j) {
        // An inverse bind matrix, stored by columns, so the translation sits in elements 12 to 14.
        // It moves joint j from its rest height of step * j back to the origin: joint 15 is moved
        // by -2. It must agree with the bone translations below.
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -step * j, 0, 1};
        for (float v : m) Put(bin, v);
    }
    const int bind = add(at, 5126, kJoints, "MAT4");
    at = bin.size();
    // 21 keys, 0.1 apart, run from 0 to 2 seconds.
    for (int k = 0; k <= 20; ++k) Put(bin, k * 0.1f);
    const int times = add(at, 5126, 21, "SCALAR");
    at = bin.size();
    for (int k = 0; k <= 20; ++k) {
        // The quaternion (0, 0, sin a, cos a) turns by 2a about z, so a joint turns by at most 0.1
        // radian. Key 20 gives 20 * 0.314 = 6.28, almost a full period, so the clip ends about
        // where it began.
        const float a = 0.05f * std::sin(k * 0.314f);
        Put(bin, 0.0f), Put(bin, 0.0f), Put(bin, std::sin(a)), Put(bin, std::cos(a));
    }
    const int turns = add(at, 5126, 21, "VEC4");
    // A photo-like texture: noise over gradients, so PNG cannot squeeze it much.
    engine::Texture2D image(1024, 1024);
    // A fixed seed gives the same texture, and so the same bytes, on every run.
    std::uint32_t seed = 12345;
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top 6 bits give noise from 0 to 63. They are used because the low bits of such a
            // generator repeat after short periods.
            const int n = int(seed >> 26);
            image.SetPixel(x, y,
                           engine::Color32(std::uint8_t((x / 4 + n) & 255), std::uint8_t((y / 4 + n) & 255),
                                           std::uint8_t((x + y) / 8 + n), 255));
        }
    const std::string png = image.EncodeToPNG();
    while (bin.size() % 4) bin.push_back('\0');
    // This view has no accessor. The image entry finds it as views.size() - 1, so it must remain
    // the last one added.
    views.push_back({{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", png.size()}});
    bin += png;
    engine::Json nodes = engine::Json::array();
    for (int j = 0; j < kJoints; ++j) {
        // The bones are added first, so bone j is also node j; the joint list, the children and
        // the animation targets rely on that. Each bone above the first sits one step over its
        // parent.
        engine::Json node = {{"name", "Bone" + std::to_string(j)}, {"translation", {0, j ? step : 0, 0}}};
        if (j + 1 < kJoints) node["children"] = {j + 1};
        nodes.push_back(node);
    }
    nodes.push_back({{"name", "Skin"}, {"mesh", 0}, {"skin", 0}});
    // Skin is node 16 and Statue node 17, which the scene names as its root with kJoints + 1. The
    // benches load the model by the name Statue.
    nodes.push_back({{"name", "Statue"}, {"children", {0, kJoints}}});
    engine::Json channels = engine::Json::array();
    // Bone 0 gets no channel, so the foot of the chain stays still. The other 15 share one
    // sampler, and their turns add up along the chain to about 1.5 radians at the top.
    for (int j = 1; j < kJoints; ++j)
        channels.push_back({{"sampler", 0}, {"target", {{"node", j}, {"path", "rotation"}}}});
    engine::Json jointList = engine::Json::array();
    for (int j = 0; j < kJoints; ++j) jointList.push_back(j);
    engine::Json gltf = {
        {"asset", {{"version", "2.0"}, {"generator", "bundle_load_bench"}}},
        {"scene", 0},
        {"scenes", {{{"nodes", {kJoints + 1}}}}},
        {"nodes", nodes},
        {"meshes",
         {{{"primitives",
            {{{"attributes",
               {{"POSITION", position},
                {"NORMAL", normal},
                {"TEXCOORD_0", uv},
                {"JOINTS_0", joints},
                {"WEIGHTS_0", weights}}},
              {"indices", indices},
              {"material", 0}}}}}}},
        {"skins", {{{"joints", jointList}, {"inverseBindMatrices", bind}}}},
        {"materials",
         {{{"name", "Bronze"},
           {"pbrMetallicRoughness",
            {{"baseColorTexture", {{"index", 0}}}, {"metallicFactor", 0.8}, {"roughnessFactor", 0.4}}}}}},
        {"textures", {{{"source", 0}}}},
        {"images", {{{"bufferView", views.size() - 1}, {"mimeType", "image/png"}}}},
        {"animations",
         {{{"name", "Sway"}, {"samplers", {{{"input", times}, {"output", turns}}}}, {"channels", channels}}}},
        {"accessors", accessors},
        {"bufferViews", views},
        {"buffers", {{{"byteLength", bin.size()}}}}};
    std::string json = gltf.dump();
    while (json.size() % 4) json += ' ';
    std::string glb = "glTF";
    Put(glb, std::uint32_t(2));
    // The total counts the 12-byte file header and 8 bytes of length and type before each of the
    // two chunks.
    Put(glb, std::uint32_t(12 + 8 + json.size() + 8 + bin.size()));
    Put(glb, std::uint32_t(json.size()));
    glb += "JSON" + json;
    Put(glb, std::uint32_t(bin.size()));
    // The explicit length of 4 keeps the zero byte in the chunk type, which a plain C string would
    // lose.
    glb += std::string("BIN\0", 4) + bin;
    return glb;
}

void BM_SkinnedModelOpenFirstFrame(benchmark::State& state) {
    engine::Debug::SetStderrEnabled(false);
    engine::Player player;
    // The library may call this function several times while it settles on an iteration count, so
    // the model is built just once.
    static const std::string glb = SkinnedModel();
    std::string error;
    auto device = engine::render::CreateHeadlessDevice(540, 960, &error);
    if (!device) {
        state.SkipWithError(("no headless GL: " + error).c_str());
        return;
    }
    engine::render::SceneRenderer renderer(*device);
    renderer.Install();
    AddCameraAndLight();
    double modelSeconds = 0, openSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto bundle = engine::AssetBundle::LoadFromMemory(glb, &error);
        if (!bundle) {
            // SkipWithError does not leave the loop body, so the break keeps the null bundle from
            // being used below.
            state.SkipWithError(error.c_str());
            break;
        }
        engine::GameObject* copy = engine::Instantiate(bundle->LoadAsset("Statue"));
        // 0.5 seconds is key 5, where the sway is near its peak, so the first frame shows a bent
        // model and not the rest pose.
        copy->GetComponent<engine::Animator>()->SetPlaybackTime(0.5f);
        // openSeconds stops before drawing and modelSeconds runs on from the same start, so the
        // second includes the first.
        openSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        renderer.RenderFrame();
        auto picture = renderer.ReadScreen();  // waits for the frame
        modelSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(picture);
        // Clearing up stays out of both sums and of the library's time. It has to happen in each
        // iteration, so that the next one uploads the model afresh and its frame is again a first
        // one.
        state.PauseTiming();
        engine::Object::DestroyImmediate(copy);
        bundle->Unload(true);
        renderer.RenderFrame();  // lets the GPU copies of the dead assets go
        state.ResumeTiming();
    }
    const auto start = std::chrono::steady_clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        if (!BareParse(glb)) state.SkipWithError("tinygltf did not parse the model");
    }
    const double parseSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    SetSizeCounters(state, glb);
    state.counters["parse_ms"] = 1e3 * parseSeconds / static_cast<double>(state.iterations());
    state.counters["open_ms"] = 1e3 * openSeconds / static_cast<double>(state.iterations());
    state.counters["openVsParse"] = parseSeconds > 0 ? openSeconds / parseSeconds : 0;
    state.counters["vsParse"] = parseSeconds > 0 ? modelSeconds / parseSeconds : 0;
}

// Steady frames of the same skinned model posed anew each frame (its mesh already on the GPU), skinned on
// the GPU and, by a second renderer (its own context: renderers keep their own GL state), on the CPU: side
// by side, alternating.
void BM_SkinnedModelFrameGpuVsCpu(benchmark::State& state) {
    engine::Debug::SetStderrEnabled(false);
    engine::Player player;
    static const std::string glb = SkinnedModel();
    std::string error;
    auto gpuDevice = engine::render::CreateHeadlessDevice(540, 960, &error);
    // The second device is tried only if the first was made, so error still tells why the first
    // one failed.
    auto cpuDevice = gpuDevice ? engine::render::CreateHeadlessDevice(540, 960, &error) : nullptr;
    if (!gpuDevice || !cpuDevice) {
        state.SkipWithError(("no headless GL: " + error).c_str());
        return;
    }
    engine::render::SceneRenderer gpu(*gpuDevice);
    engine::render::RenderOptions cpuOptions;
    cpuOptions.cpuSkinning = true;
    engine::render::SceneRenderer cpu(*cpuDevice, cpuOptions);
    gpu.Install();
    AddCameraAndLight();
    auto bundle = engine::AssetBundle::LoadFromMemory(glb, &error);
    if (!bundle) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::GameObject* copy = engine::Instantiate(bundle->LoadAsset("Statue"));
    auto* animator = copy->GetComponent<engine::Animator>();
    for (auto* r : {&gpu, &cpu}) {  // uploads out of the way
        r->RenderFrame();
        benchmark::DoNotOptimize(r->ReadScreen());
    }
    double seconds[2] = {0, 0};
    int onGpu = 0;
    float t = 0;
    for (auto _ : state) {
        int k = 0;
        // The order of this list decides the slots of seconds: 0 is the GPU renderer and 1 the CPU
        // one.
        for (auto* r : {&gpu, &cpu}) {
            // The time moves on before each draw, not once per iteration, so neither renderer
            // meets a pose that has already been drawn. Posing happens before the clock starts and
            // is not in the sums.
            animator->SetPlaybackTime(t += 0.04f);
            const auto start = std::chrono::steady_clock::now();
            r->RenderFrame();
            auto picture = r->ReadScreen();  // waits for the frame
            seconds[k++] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            benchmark::DoNotOptimize(picture);
        }
        onGpu = gpu.stats().skinnedOnGpu;
    }
    // Without this check a GPU renderer that had skinned nothing on the GPU would still give a
    // plausible ratio.
    if (onGpu != 1) state.SkipWithError("the GPU renderer did not skin the model");
    const auto n = static_cast<double>(state.iterations());
    state.counters["gpu_ms"] = 1e3 * seconds[0] / n;
    state.counters["cpu_ms"] = 1e3 * seconds[1] / n;
    // Above 1 the CPU path is the slower one: 6 ms against 2 ms gives 3.
    state.counters["cpuVsGpu"] = seconds[0] > 0 ? seconds[1] / seconds[0] : 0;
    engine::Object::DestroyImmediate(copy);
    bundle->Unload(true);
}

// The arguments are indices into kShapes, so a new shape needs a wider range here and in the bare
// parse row.
BENCHMARK(BM_BundleOpenLoadInstantiate)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkinnedModelOpenFirstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinnedModelFrameGpuVsCpu)->Unit(benchmark::kMillisecond);
// Here 0 to 3 are the choices of SampleSet, not shapes.
BENCHMARK(BM_SampleBundleOpenLoadInstantiate)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TinyGltfBareParse)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
