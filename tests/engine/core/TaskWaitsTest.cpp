// A task's frame waits follow simulated time and end with their owner.

#include "engine/Engine.h"
#include "engine/core/TaskWaits.h"
#include "tests/support/EngineFixture.h"

namespace {

using testing_support::EngineTest;

// The value of `frames` shows how far the coroutine has got: 0 during the timed wait, 1 once it
// ends, 2 after the following frame.
struct Waiter : engine::MonoBehaviour {
    int frames = 0;
    engine::Task<void> WaitThenCount(double seconds) {
        co_await engine::WaitSecondsTask(*this, seconds);
        ++frames;
        co_await engine::NextFrameTask(*this);
        ++frames;
    }
};

class TaskWaitsTest : public EngineTest {};

TEST_F(TaskWaitsTest, ATaskWaitsItsSecondsOfSimulatedTimeThenOneFrame) {
    auto* waiter = engine::GameObject::Create("waiter")->AddComponent<Waiter>();
    engine::Task<void> task = waiter->WaitThenCount(1.0);
    player().RunFor(0.9);
    EXPECT_EQ(waiter->frames, 0);
    // Stopping as soon as the count moves leaves the one-frame wait still pending, so exactly 1 is
    // seen here.
    ASSERT_TRUE(player().RunUntil([&] { return waiter->frames > 0; }, 0.2));
    EXPECT_EQ(waiter->frames, 1);
    EXPECT_FALSE(task.IsCompleted());
    player().RunFrames(1);
    EXPECT_EQ(waiter->frames, 2);
    EXPECT_TRUE(task.IsCompletedSuccessfully());
}

TEST_F(TaskWaitsTest, AWaitWhoseOwnerIsDeactivatedCompletesCanceled) {
    auto* waiter = engine::GameObject::Create("waiter")->AddComponent<Waiter>();
    // Held directly rather than awaited in a coroutine, so the result checked is the wait's own.
    engine::Task<void> wait = engine::WaitSecondsTask(*waiter, 5.0);
    player().RunFrames(2);
    waiter->gameObject()->SetActive(false);
    // No frame runs after the deactivation, so the wait must already have been canceled within
    // SetActive.
    ASSERT_TRUE(wait.IsCompleted());
    EXPECT_THROW(wait.Result(), engine::TaskCanceledError);
}

}  // namespace
