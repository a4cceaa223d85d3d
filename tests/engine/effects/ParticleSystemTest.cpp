// Particle system settings and play state.

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/effects/ParticleSystemRenderer.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Color;
using engine::ParticleSystem;
using testing_support::EngineTest;

// Checks that a configured particle system keeps its settings when cloned, and that its play state
// follows activation, scaled time and calls on a parent. The first test fills several modules with
// values unlike one another and reads them back from the copy. The second needs a fixed order: the
// object is deactivated before the component is added, so that activation is what starts playback,
// with the settings already made.
class ParticleSystemTest : public EngineTest {};

TEST_F(ParticleSystemTest, ModuleValuesSurviveInstantiate) {
    auto* go = engine::GameObject::Create("Particle System");
    auto* ps = go->AddComponent<ParticleSystem>();
    go->AddComponent<engine::ParticleSystemRenderer>()->sortingOrder = -1;
    ps->main.startSize = engine::MinMaxCurve(0.2f, 0.4f);
    ps->main.startColor = engine::MinMaxGradient(Color(1, 0.7254f, 0, 1), Color(1, 0, 1, 1));
    ps->main.simulationSpeed = 1.5f;
    ps->main.simulationSpace = engine::ParticleSystemSimulationSpace::World;
    ps->emission.rateOverTime = 180.0f;
    ps->shape.scale = engine::Vector3(20, 6, 3.2f);
    ps->velocityOverLifetime.enabled = true;
    ps->velocityOverLifetime.speedModifier = 2.0f;
    engine::Gradient g;
    // Each key is alpha first, then time, as the later check of alpha 0.8 at index 1 shows. The
    // two equal keys at the end must survive too, so a copy may not merge duplicates.
    g.alphaKeys = {{1, 0}, {0.8f, 0.2f}, {0, 0}, {0, 0}};
    ps->colorOverLifetime.color = g;

    // Instantiating one component clones the whole object it sits on, which is why the renderer
    // can be found on the copy further down.
    auto* copy = engine::Instantiate(ps);
    ASSERT_NE(copy, ps);
    EXPECT_EQ(copy->main.startSize.mode, engine::ParticleSystemCurveMode::TwoConstants);
    EXPECT_FLOAT_EQ(copy->main.startSize.constantMin, 0.2f);
    EXPECT_FLOAT_EQ(copy->main.startSize.constantMax, 0.4f);
    EXPECT_EQ(copy->main.startColor.mode, engine::ParticleSystemGradientMode::TwoColors);
    EXPECT_EQ(copy->main.startColor.colorMin, Color(1, 0.7254f, 0, 1));
    EXPECT_FLOAT_EQ(copy->main.simulationSpeed, 1.5f);
    EXPECT_EQ(copy->main.simulationSpace, engine::ParticleSystemSimulationSpace::World);
    EXPECT_FLOAT_EQ(copy->emission.rateOverTime.constant(), 180.0f);
    EXPECT_EQ(copy->shape.scale, engine::Vector3(20, 6, 3.2f));
    EXPECT_FLOAT_EQ(copy->velocityOverLifetime.speedModifier.constant(), 2.0f);
    ASSERT_EQ(copy->colorOverLifetime.color.gradient().alphaKeys.size(), 4u);
    EXPECT_FLOAT_EQ(copy->colorOverLifetime.color.gradient().alphaKeys[1].alpha, 0.8f);
    EXPECT_EQ(copy->GetComponent<engine::ParticleSystemRenderer>()->sortingOrder, -1);
}

TEST_F(ParticleSystemTest, PlaysOnAwakeAndANonLoopingSystemStopsAfterItsScaledDuration) {
    auto* parent = engine::GameObject::Create("Burst");
    // Adding the component to an active object could start it before loop, duration and speed are
    // set.
    parent->SetActive(false);
    auto* ps = parent->AddComponent<ParticleSystem>();
    ps->main.loop = false;
    ps->main.duration = 1.0f;
    ps->main.simulationSpeed = 2.0f;
    auto* child = engine::GameObject::Create("Sparks", parent->transform())->AddComponent<ParticleSystem>();
    // Keeps the child silent when the parent wakes, so that its later start can only come from
    // Play on the parent.
    child->main.playOnAwake = false;
    parent->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_FALSE(child->isPlaying());

    // At double speed 0.3 s advances the system by 0.6 of its 1.0 duration; the second run brings
    // it to 1.2, past the end.
    player().RunFor(0.3, 0.05);
    EXPECT_TRUE(ps->isPlaying());
    player().RunFor(0.3, 0.05);
    EXPECT_TRUE(ps->isStopped());

    ps->Play();  // with children
    EXPECT_TRUE(child->isPlaying());
    // Passing false leaves children out, so the child goes on playing while its parent is stopped.
    ps->Stop(false);
    EXPECT_TRUE(ps->isStopped());
    EXPECT_TRUE(child->isPlaying());
}

}  // namespace
