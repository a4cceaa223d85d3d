// The particle system's CPU simulation: seeded runs repeat, bursts and rates emit what they say, lifetimes
// end, gravity pulls, the cap holds, and stopping keeps or clears the live particles as asked.

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/effects/ParticleSystem.h"
#include "support/EngineFixture.h"

namespace {

using engine::ParticleSystem;

class ParticleSimulationTest : public testing_support::EngineTest {
protected:
    ParticleSystem* Make(std::uint32_t seed) {
        auto* ps = engine::GameObject::Create("Effect")->AddComponent<ParticleSystem>();
        ps->useAutoRandomSeed = false;
        ps->randomSeed = seed;
        ps->Stop();
        ps->Play();
        return ps;
    }
};

TEST_F(ParticleSimulationTest, ASeededSystemRepeatsExactlyAndAnotherSeedDiffers) {
    auto positions = [&](std::uint32_t seed) {
        ParticleSystem* ps = Make(seed);
        ps->main.startSpeed = engine::MinMaxCurve(0.5f, 2.0f);
        for (int i = 0; i < 30; ++i) ps->Simulate(1.0f / 30);
        std::vector<float> out;
        for (const auto& p : ps->particles())
            out.push_back(p.position.x + p.position.y * 3 + p.position.z * 7);
        return out;
    };
    const auto a = positions(7), b = positions(7), c = positions(8);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(ParticleSimulationTest, RatesBurstsLifetimesAndTheCapCountAsSet) {
    ParticleSystem* ps = Make(1);
    ps->main.startLifetime = 1.0f;
    ps->emission.rateOverTime = 8.0f;
    ps->emission.bursts = {{0.5f, engine::MinMaxCurve(25.0f), 1, 0.01f}};
    const float step = 1.0f / 32;                     // exact in binary: a quarter particle a step
    for (int i = 0; i < 16; ++i) ps->Simulate(step);  // 0.5 s: 4 from the rate, none from the burst yet
    EXPECT_EQ(ps->particleCount(), 4);
    ps->Simulate(step);
    EXPECT_EQ(ps->particleCount(), 25 + 4) << "the burst at 0.5 s";
    for (int i = 0; i < 32; ++i) ps->Simulate(step);  // 1.53 s: the burst has died, the rate keeps ~8 alive
    EXPECT_NEAR(ps->particleCount(), 8, 1);
    ps->main.maxParticles = 3;
    ps->Clear();
    ps->Emit(10);
    EXPECT_EQ(ps->particleCount(), 3);
}

TEST_F(ParticleSimulationTest, GravityPullsDownAndStoppingKeepsOrClearsParticles) {
    ParticleSystem* ps = Make(2);
    ps->shape.enabled = false;
    ps->main.startSpeed = 0.0f;
    ps->main.gravityModifier = 1.0f;
    ps->emission.enabled = false;
    ps->Emit(1);
    for (int i = 0; i < 10; ++i) ps->Simulate(0.1f);
    ASSERT_EQ(ps->particleCount(), 1);
    EXPECT_LT(ps->particles()[0].position.y, -4.0f) << "about g t^2 / 2 after one second";
    ps->Stop(true, engine::ParticleSystemStopBehavior::StopEmitting);
    EXPECT_EQ(ps->particleCount(), 1);
    ps->Stop(true, engine::ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps->particleCount(), 0);
}

}  // namespace
