// Frame loop cost: the player's behaviour registry against walking the scene tree every frame (the
// obvious alternative), a drawn scene's frame (the player's phases and the renderer, as the app runs
// them), and routine resumes against plain per-frame callbacks.
//
// all_threads_cpu_ms is the CPU time of every thread per frame, llvmpipe's rasterisers included.
//
//   LP_NUM_THREADS=1 taskset -c 0 build/bench/frame_loop_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SceneRenderer.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/Light.h"
#include "engine/rendering/MeshFilter.h"
#include "engine/rendering/Renderer.h"

namespace {

// The update is a single addition, so the frame benchmarks mostly measure the cost of reaching
// each behaviour rather than the work inside it.
struct Spinner : engine::MonoBehaviour {
    float angle = 0;
    void Update() override { angle += 1.0f; }
};

struct Looper : engine::MonoBehaviour {
    long resumes = 0;
    // Never finishes: each resume adds one and suspends again at the await, so the number of live
    // routines stays constant through a run.
    engine::Routine Loop() {
        while (true) {
            ++resumes;
            co_await engine::NextFrame{};
        }
    }
};

// The player is declared first, so it exists before the constructor body creates any object and is
// destroyed after the roots vector, which holds plain pointers.
struct World {
    engine::Player player;
    std::vector<engine::GameObject*> roots;

    World(int objects, int routines) {
        engine::Debug::SetStderrEnabled(false);
        // Objects in groups of ten under a root, like content under target nodes.
        for (int i = 0; i < objects; i += 10) {
            auto* root = engine::GameObject::Create("group");
            roots.push_back(root);
            // The second bound trims the last group: 25 objects give three roots holding 10, 10
            // and 5 items.
            for (int j = 0; j < 10 && i + j < objects; ++j) {
                engine::GameObject::Create("item", root->transform())->AddComponent<Spinner>();
            }
        }
        for (int i = 0; i < routines; ++i) {
            auto* looper = engine::GameObject::Create("looper")->AddComponent<Looper>();
            looper->StartCoroutine(looper->Loop());
        }
        // This tick runs before the timing loop, which keeps first-frame costs out of the measured
        // iterations.
        player.Tick(1.0 / 60);  // Start everything
    }
};

void BM_PlayerFrame(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const int routines = static_cast<int>(state.range(1));
    World world(objects, routines);
    for (auto _ : state) world.player.Tick(1.0 / 60);
    // A rate divides the count by elapsed time and the invert flag flips that to seconds per item.
    // With 10000 objects and 1000 routines, a 1.1 ms frame is shared by 11000 items and shows as
    // 100n.
    state.counters["ns/object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * (objects + routines),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The second argument set drops the routines, so the gap between the two frame times shows what
// 1000 of them add.
BENCHMARK(BM_PlayerFrame)->Args({10000, 1000})->Args({10000, 0})->Unit(benchmark::kMicrosecond);

// The alternative: find every behaviour by walking the tree each frame and call Update on it.
void BM_TreeWalkFrame(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    World world(objects, 0);
    for (auto _ : state) {
        for (auto* root : world.roots) {
            // The search is repeated for each root on every iteration, so 10000 objects mean 1000
            // searches per frame, all inside the timed region. The player is not ticked here.
            for (auto* behaviour : root->GetComponentsInChildren<engine::MonoBehaviour>())
                behaviour->Update();
        }
    }
    state.counters["ns/object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * objects,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TreeWalkFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 10,000 objects, 500 of them drawn (small quads in a grid before the camera), a directional light:
// one frame of the player with the renderer in its render phase, like the app's display.
void BM_DrawnSceneFrame(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const int drawn = static_cast<int>(state.range(1));
    World world(objects, 0);
    std::string error;
    auto device = engine::render::CreateHeadlessDevice(320, 240, &error);
    if (!device) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::render::SceneRenderer renderer(*device);
    auto quad = engine::Mesh::UnitQuad();
    auto material = std::make_shared<engine::Material>(std::string_view("Standard"), "Standard");
    auto* cameraObject = engine::GameObject::Create("Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->AddComponent<engine::Camera>()->clearFlags = engine::CameraClearFlags::SolidColor;
    auto* sun = engine::GameObject::Create("Sun");
    sun->transform()->SetRotation(engine::Quaternion::Euler(50, -30, 0));
    sun->AddComponent<engine::Light>()->type = engine::LightType::Directional;
    // Every (objects / drawn)-th item carries a renderer.
    int item = 0;
    const int every = std::max(1, objects / std::max(1, drawn));
    for (engine::GameObject* root : world.roots) {
        for (int i = 0; i < root->transform()->childCount(); ++i, ++item) {
            if (item % every != 0 || item / every >= drawn) continue;
            const int n = item / every;
            engine::GameObject* go = root->transform()->GetChild(i)->gameObject();
            go->transform()->SetPosition(engine::Vector3(static_cast<float>(n % 25) * 0.4f - 5.0f,
                                                         static_cast<float>(n / 25) * 0.3f - 3.0f, 10.0f));
            go->transform()->SetLocalScale(engine::Vector3(0.3f, 0.3f, 0.3f));
            go->AddComponent<engine::MeshFilter>()->sharedMesh = quad;
            go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
        }
    }
    world.player.AddFrameHook(
        engine::FramePhase::Render, [&] { renderer.RenderFrame(); }, "renderer");
    world.player.Tick(1.0 / 60);  // uploads out of the way
    device->Finish();
    auto processCpu = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    };
    double draws = 0;
    const double cpuStart = processCpu();
    for (auto _ : state) {
        world.player.Tick(1.0 / 60);
        device->Finish();
        draws += renderer.stats().drawCalls;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["all_threads_cpu_ms"] = (processCpu() - cpuStart) / n;
    state.counters["draws"] = draws / n;
}
BENCHMARK(BM_DrawnSceneFrame)->Args({10000, 500})->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RoutineResume(benchmark::State& state) {
    const int routines = static_cast<int>(state.range(0));
    World world(0, routines);
    // Bypasses Tick to time the resumes alone, so the frame count has to be advanced by hand; the
    // comma operator guarantees that happens after the resume.
    for (auto _ : state) world.player.routines().ResumeFrame(), world.player.time().frameCount++;
    state.counters["ns/resume"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * routines,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResume)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The alternative to a routine: a callback per frame with its state captured by hand.
void BM_CallbackResume(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    // Sized once and never resized, because each callback keeps a reference to its element and a
    // reallocation would leave it dangling.
    std::vector<long> counters(static_cast<std::size_t>(count));
    std::vector<std::function<bool()>> callbacks;
    for (auto& c : counters)
        callbacks.emplace_back([&c] {
            ++c;
            return true;
        });
    for (auto _ : state) {
        // Consuming the result stops the compiler from discarding it as unused.
        for (auto& cb : callbacks) benchmark::DoNotOptimize(cb());
    }
    state.counters["ns/resume"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CallbackResume)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
