// Instantiate cost: copying components through their field tables (what the engine does) beside copying
// them with their copy constructors (the obvious alternative, what it did before), on the same tree in one
// run. The tree is a content-like exhibit: a root and 8 children, each with a mesh filter and renderer, a
// collider, a particle system and its renderer, an animator and an audio source.
//
//   build/bench/instantiate_bench [--benchmark_filter=REGEX]
//
// The copy-constructor side uses subclasses that declare no table of their own, which Instantiate copies
// with their (implicit) copy constructors; their fields and values are the same.

#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/effects/ParticleSystemRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/rendering/MeshFilter.h"
#include "engine/rendering/Renderer.h"

namespace {

struct CopiedMeshFilter final : engine::MeshFilter {};
struct CopiedMeshRenderer final : engine::MeshRenderer {};
struct CopiedBoxCollider final : engine::BoxCollider {};
struct CopiedParticleSystem final : engine::ParticleSystem {};
struct CopiedParticleRenderer final : engine::ParticleSystemRenderer {};
struct CopiedAnimator final : engine::Animator {};
struct CopiedAudioSource final : engine::AudioSource {};

template <typename Filter, typename MeshRenderer, typename Collider, typename Particles,
          typename ParticleRenderer, typename Animator, typename Audio>
std::unique_ptr<engine::GameObject> Exhibit() {
    auto root = engine::GameObject::CreateDetached("Exhibit");
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->states = {{"Idle", 2.0f, 1.0f, true, {}, {}, {}}};
    auto material = std::make_shared<engine::Material>(engine::Shader::Find("Standard"), "Body");
    for (int i = 0; i < 8; ++i) {
        auto* part = engine::GameObject::Create("Part " + std::to_string(i), root->transform());
        part->AddComponent<Filter>()->sharedMesh = std::make_shared<engine::Mesh>("Cube");
        part->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
        part->AddComponent<Collider>()->size = engine::Vector3(0.5f, 1, 0.5f);
        auto* ps = part->AddComponent<Particles>();
        ps->main.startSize = engine::MinMaxCurve(0.02f, 0.08f);
        ps->emission.bursts = {{0.5f, 20.0f, 1, 0.1f}};
        part->AddComponent<ParticleRenderer>()->SetSharedMaterial(material);
        part->AddComponent<Animator>()->SetController(controller);
        part->AddComponent<Audio>()->volume = 0.8f;
    }
    return root;
}

template <typename... Types>
void Run(benchmark::State& state) {
    engine::Debug::SetStderrEnabled(false);
    engine::Player player;
    const auto original = Exhibit<Types...>();
    for (auto _ : state) {
        engine::GameObject* copy = engine::Instantiate(original.get(), nullptr, {.inactive = true});
        benchmark::DoNotOptimize(copy);
        engine::Object::DestroyImmediate(copy);
    }
    state.counters["components"] = 9 + 8 * 7;  // transforms included
}

void BM_InstantiateThroughFieldTables(benchmark::State& state) {
    Run<engine::MeshFilter, engine::MeshRenderer, engine::BoxCollider, engine::ParticleSystem,
        engine::ParticleSystemRenderer, engine::Animator, engine::AudioSource>(state);
}

void BM_InstantiateWithCopyConstructors(benchmark::State& state) {
    Run<CopiedMeshFilter, CopiedMeshRenderer, CopiedBoxCollider, CopiedParticleSystem, CopiedParticleRenderer,
        CopiedAnimator, CopiedAudioSource>(state);
}

}  // namespace

BENCHMARK(BM_InstantiateThroughFieldTables);
BENCHMARK(BM_InstantiateWithCopyConstructors);
BENCHMARK_MAIN();
