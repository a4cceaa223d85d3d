// Frame loop cost: the player's behaviour registry against walking the scene tree every frame (the
// obvious alternative), and routine resumes against plain per-frame callbacks.
//
//   build/bench/frame_loop_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/Engine.h"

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
