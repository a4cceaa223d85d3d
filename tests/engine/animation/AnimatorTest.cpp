// The animator in simulated frames: parameters, transitions, speed and state time.

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/animation/Animator.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Animator;
using engine::AnimatorConditionMode;
using engine::AnimatorController;
using Type = engine::AnimatorControllerParameterType;
using testing_support::EngineTest;

// Builds a small state machine whose defaults hold it in Idle: Interaction starts unset, and Count
// starts at 2, under the limit of 5. Close starts true, so a door that reaches Open will also shut
// unless a test clears it.
std::shared_ptr<const AnimatorController> DoorController() {
    auto c = std::make_shared<AnimatorController>();
    c->parameters = {{"Interaction", Type::Trigger},
                     {"Close", Type::Bool, 0, 0, true},
                     {"Count", Type::Int, 0, 2},
                     {"Blend", Type::Float, 0.5f}};
    c->states = {{"Idle", 1.0f, 1.0f, true, {}, {}, {}},
                 {"Open", 2.0f, 1.0f, false, {}, {}, {}},
                 {"Shut", 1.0f, 1.0f, false, {}, {}, {}}};
    // Open to Shut needs both Close and the exit time of 1.0, a full pass through the state. The
    // empty source name in the last entry matches whatever state is current.
    c->transitions = {{"Idle", "Open", {{"Interaction", AnimatorConditionMode::If}}},
                      {"Open", "Shut", {{"Close", AnimatorConditionMode::If}}, true, 1.0f},
                      {"", "Idle", {{"Count", AnimatorConditionMode::Greater, 5}}}};
    return c;
}

class AnimatorTest : public EngineTest {
protected:
    // The component is added before any frame has run, so a test that needs a settled state runs
    // one frame first.
    AnimatorTest() {
        animator = engine::GameObject::Create("Door")->AddComponent<Animator>();
        animator->SetController(DoorController());
    }
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, ParametersStartAtTheirDefaultsAndUnknownNamesOnlyWarn) {
    EXPECT_TRUE(animator->GetBool("Close"));
    EXPECT_EQ(animator->GetInteger("Count"), 2);
    EXPECT_FLOAT_EQ(animator->GetFloat("Blend"), 0.5f);
    EXPECT_EQ(animator->parameterCount(), 4);
    animator->SetBool("Close", false);
    animator->SetInteger("Count", 4);
    animator->SetFloat("Blend", 0.25f);
    EXPECT_FALSE(animator->GetBool("Close"));
    EXPECT_EQ(animator->GetInteger("Count"), 4);
    EXPECT_FLOAT_EQ(animator->GetFloat("Blend"), 0.25f);
    animator->SetTrigger("Missing");
    EXPECT_TRUE(log_.Contains("Parameter 'Missing' does not exist."));
    animator->SetFloat("Close", 1.0f);  // wrong kind: unchanged
    EXPECT_FALSE(animator->GetBool("Close"));
}

TEST_F(AnimatorTest, TriggerFiresOneTransitionAndIsConsumedWhileResetCancelsIt) {
    player().RunFrames(1);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    // Set and reset happen with no frame between them, so no transition gets to see the trigger
    // and Idle stays current.
    animator->SetTrigger("Interaction");
    animator->ResetTrigger("Interaction");
    player().RunFrames(2);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));

    animator->SetTrigger("Interaction");
    // A trigger reads as a bool until a transition consumes it, which is how the test sees both
    // sides of the consumption.
    EXPECT_TRUE(animator->GetBool("Interaction"));
    player().RunFrames(1);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Open"));
    EXPECT_FALSE(animator->GetBool("Interaction"));
}

// Open is 2 s long, so 0.5 s at speed 1 adds 0.25 to the normalized time. Another 0.5 s at speed 2
// adds 0.5, making 0.75. The last 0.3 s adds 0.3 and passes 1.0, which lets the transition to Shut
// go.
TEST_F(AnimatorTest, NormalizedTimeAdvancesWithFramesAndSpeedAndExitTimeHolds) {
    animator->SetBool("Close", true);
    animator->Play("Open");
    player().RunFrames(1);  // Start frame
    // Subtracting this value leaves whatever the first frame added out of the measurements.
    const float startNt = animator->GetCurrentAnimatorStateInfo().normalizedTime;
    player().RunFor(0.5, 0.05);
    auto info = animator->GetCurrentAnimatorStateInfo();
    EXPECT_TRUE(info.IsName("Open"));
    EXPECT_FLOAT_EQ(info.length, 2.0f);
    EXPECT_NEAR(info.normalizedTime - startNt, 0.25f, 0.03f);

    animator->SetSpeed(2.0f);
    player().RunFor(0.5, 0.05);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo().normalizedTime - startNt, 0.75f, 0.06f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Open"));  // exit time not reached
    player().RunFor(0.3, 0.05);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Shut"));
}

TEST_F(AnimatorTest, PlaybackTimeRestartsAndAnyStateTransitionsAndPlayChecksNames) {
    animator->Play("Open", 0.5f);
    // Read with no frame in between: Play and SetPlaybackTime must take effect at once.
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.5f);
    animator->SetPlaybackTime(0);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.0f);
    // A state name the controller lacks must leave the current state alone.
    animator->Play("Nowhere");
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Open"));
    // 6 is greater than 5, so the any-state transition applies. Close is true as well, but a step
    // of 0.01 s takes Open only to 0.005, far from its exit time, so Shut cannot win.
    animator->SetInteger("Count", 6);
    animator->Step(0.01f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Idle"));
}

TEST_F(AnimatorTest, DisabledAnimatorDoesNotAdvanceAndCopiesKeepValues) {
    // 3 differs from the default of 2 yet stays under the limit of 5, so the copy check means
    // something and no transition disturbs the time.
    animator->SetInteger("Count", 3);
    animator->SetSpeed(0.3f);
    player().RunFrames(1);
    animator->SetEnabled(false);
    const float before = animator->GetCurrentAnimatorStateInfo().normalizedTime;
    player().RunFrames(10);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo().normalizedTime, before);

    auto* copy = engine::Instantiate(animator);
    EXPECT_EQ(copy->GetInteger("Count"), 3);
    EXPECT_FLOAT_EQ(copy->speed(), 0.3f);
    EXPECT_FALSE(copy->enabled());
    // Compares pointers: the copy shares the controller, while its parameter values and speed are
    // its own.
    EXPECT_EQ(copy->runtimeAnimatorController(), animator->runtimeAnimatorController());
}

}  // namespace
