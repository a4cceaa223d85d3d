// Content bundle cost: open + LoadAsset + Instantiate of generated bundles from a few KB to a few MB, and
// of the sample museum's own bundles (build/sample-data, built with the app: the smallest, the median, the
// largest, and all of them), against tinygltf's bare parse of the same bytes (the floor any glTF importer
// pays).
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
#include "src/exhibits/ExhibitSupport.h"

namespace {

struct Shape {
    int nodes;
    int grid;  // vertices per side of each node's mesh
};

// Shape index -> nodes with a grid mesh each, a BoxCollider and an AudioSource, one textured material.
const std::vector<Shape> kShapes = {{1, 8}, {8, 32}, {8, 64}, {4, 180}};

std::string MakeBundle(const Shape& shape) {
    engine::AssetBundleWriter w;
    engine::Texture2D image(64, 64);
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
                mesh.positions.emplace_back(fx, fy, 0.1f * std::sin(fx * 6.0f + static_cast<float>(n)));
                mesh.normals.emplace_back(0.0f, 0.0f, -1.0f);
                mesh.uvs.emplace_back(fx, fy);
            }
        }
        for (int y = 0; y + 1 < k; ++y) {
            for (int x = 0; x + 1 < k; ++x) {
                const int i = y * k + x;
                mesh.indices.insert(mesh.indices.end(), {i, i + k, i + 1, i + 1, i + k, i + k + 1});
            }
        }
        const int node = w.AddNode("Panel" + std::to_string(n), root, {{"components", engine::Json::parse(R"([
                                        {"type": "BoxCollider", "size": [1, 1, 0.1]},
                                        {"type": "AudioSource", "clip": 0, "playOnAwake": false}])")}});
        w.SetPose(node, {static_cast<float>(n), 0, 1});
        w.SetMesh(node, w.AddMesh(std::move(mesh)));
    }
    w.AddScene("Exhibit", {root});
    return w.Write();
}

const std::string& Bundle(int index) {
    static std::vector<std::string> bundles(kShapes.size());
    std::string& glb = bundles[static_cast<std::size_t>(index)];
    if (glb.empty()) glb = MakeBundle(kShapes[static_cast<std::size_t>(index)]);
    return glb;
}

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
        const auto root = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() /
                          "sample-data" / "cloud" / "storage";
        for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->path().extension() != ".assetbundle") continue;
            if (auto bytes = engine::ReadFileBytes(it->path())) out.push_back(std::move(*bytes));
        }
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
        return out;
    }();
    return bundles;
}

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
    engine::Object::DestroyImmediate(copy);
    return true;
}

void SetSizeCounters(benchmark::State& state, const std::string& glb) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(glb.size()));
    state.counters["KB"] = static_cast<double>(glb.size()) / 1024.0;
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
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        if (!BareParse(glb)) state.SkipWithError("tinygltf did not parse the bundle");
    }
    const double parseSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    SetSizeCounters(state, glb);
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

BENCHMARK(BM_BundleOpenLoadInstantiate)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SampleBundleOpenLoadInstantiate)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TinyGltfBareParse)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
