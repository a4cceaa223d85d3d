// Exhibit costs, each beside the obvious alternative in one run:
// - 1,000 running tweens advanced per frame by the player's tween manager, beside 1,000 frame routines
//   that move their object themselves (one routine per moving object);
// - spawning the largest sample exhibit (m-sg-58): copy, interaction, activation, exhibit set-up, sound
//   synchroniser and the first frame, beside the same copy and first frame without the exhibit steps.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/content/AssetBundle.h"
#include "engine/io/Files.h"
#include "engine/services/Debug.h"
#include "engine/tween/Tweens.h"
#include "exhibits/AudioSourceSync.h"
#include "exhibits/BaseArContent.h"
#include "exhibits/ExhibitRegistry.h"
#include "exhibits/ExhibitSupport.h"
#include "exhibits/ObjectInteraction.h"

namespace {

using engine::GameObject;
using engine::Vector3;

constexpr double kStep = 1.0 / 60.0;

struct QuietPlayer {
    QuietPlayer() { engine::Debug::SetStderrEnabled(false); }
    ~QuietPlayer() { engine::Debug::SetStderrEnabled(true); }
    engine::Player player;
};

void BM_TweensAdvancedByTheManager(benchmark::State& state) {
    QuietPlayer quiet;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        GameObject* object = GameObject::Create("t" + std::to_string(i));
        engine::tween::DOLocalMove(object->transform(), {1, float(i % 7), 0}, 2.0f)
            .SetEase(engine::tween::Ease::InOutQuad)
            .SetLoops(-1, engine::tween::LoopType::Yoyo);
    }
    quiet.player.Tick(kStep);
    for (auto _ : state) quiet.player.Tick(kStep);
    state.SetItemsProcessed(state.iterations() * count);
}

// The alternative: each object moves itself in a routine, eased by hand, one frame at a time.
class RoutineMover : public engine::MonoBehaviour {
public:
    Vector3 to;
    void Start() override { StartCoroutine(Move()); }
    engine::Routine Move() {
        const Vector3 from = transform()->localPosition();
        double t = 0;
        while (true) {
            t += engine::Time::deltaTime();
            const double pass = std::fmod(t, 4.0);
            const float f = static_cast<float>(pass < 2.0 ? pass / 2.0 : 2.0 - pass / 2.0);
            const float eased = f < 0.5f ? 2 * f * f : 1 - std::pow(-2 * f + 2, 2.0f) / 2;
            transform()->SetLocalPosition(Vector3::LerpUnclamped(from, to, eased));
            co_await engine::NextFrame{};
        }
    }
};

void BM_OneRoutinePerMovingObject(benchmark::State& state) {
    QuietPlayer quiet;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        GameObject* object = GameObject::Create("r" + std::to_string(i));
        object->AddComponent<RoutineMover>()->to = {1, float(i % 7), 0};
    }
    quiet.player.Tick(kStep);
    for (auto _ : state) quiet.player.Tick(kStep);
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_TweensAdvancedByTheManager)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneRoutinePerMovingObject)->Arg(1000)->Unit(benchmark::kMicrosecond);

std::shared_ptr<engine::AssetBundle> LargestBundle() {
    const auto path =
        std::filesystem::path(VELLORA_SAMPLE_DATA_DIR) /
        "cloud/storage/vellora-demo.appspot.com/AssetBundles/SP/2020_1_17/android/m-sg-58.assetbundle";
    const auto bytes = engine::ReadFileBytes(path);
    if (!bytes) return nullptr;
    std::string error;
    return engine::AssetBundle::LoadFromMemory(*bytes, &error);
}

// withExhibit: the spawn road's exhibit steps; without: copy and first frame only.
void Spawn(benchmark::State& state, bool withExhibit) {
    QuietPlayer quiet;
    vellora::ExhibitSupport::Install();
    auto bundle = LargestBundle();
    GameObject* prefab = bundle ? bundle->LoadAsset("m-sg-58") : nullptr;
    if (!prefab) {
        state.SkipWithError("no sample bundle m-sg-58 (build the sample museum first)");
        return;
    }
    GameObject* node = GameObject::Create("m-sg-58");
    for (auto _ : state) {
        GameObject* copy = engine::Instantiate(prefab, node->transform(), {.inactive = true});
        if (withExhibit) copy->AddComponent<vellora::ObjectInteraction>();
        copy->SetActive(true);
        if (withExhibit) {
            if (vellora::BaseArContent* content = vellora::ExhibitRegistry::AddExhibit(*copy, "m-sg-58"))
                content->SetContent(copy);
            copy->AddComponent<vellora::AudioSourceSync>();
        }
        quiet.player.Tick(kStep);
        state.PauseTiming();
        engine::Object::DestroyImmediate(copy);
        engine::tween::KillAll();
        state.ResumeTiming();
    }
}

void BM_SpawnLargestExhibitWithItsSetUp(benchmark::State& state) {
    Spawn(state, true);
}
void BM_SpawnLargestExhibitCopyOnly(benchmark::State& state) {
    Spawn(state, false);
}

BENCHMARK(BM_SpawnLargestExhibitWithItsSetUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpawnLargestExhibitCopyOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
