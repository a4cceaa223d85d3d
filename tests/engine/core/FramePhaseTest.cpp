// The frame runs the phases Player.h lists, in that order, and frame hooks are guarded like hooks.

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::FramePhase;
using engine::GameObject;
using testing_support::EngineTest;
using Lines = std::vector<std::string>;

// Records what runs in a frame as lines in one shared vector and compares their order. Journal's
// hooks, two endless coroutines and the player's frame hooks append to the same entries, so one
// comparison covers them together. The other tests count calls to see how the frame copes with
// hooks that throw, or that add and remove hooks while it runs.
class FramePhaseTest : public EngineTest {
protected:
    Lines entries;
};

struct Journal : engine::MonoBehaviour {
    Lines* out = nullptr;
    void Update() override { out->push_back("Update"); }
    void LateUpdate() override { out->push_back("LateUpdate"); }
};

engine::Routine EveryFrame(Lines& out) {
    for (;;) {
        // Waits before writing, so starting the routine adds no line of its own.
        co_await engine::NextFrame{};
        out.push_back("routine");
    }
}

engine::Routine AtEndOfFrame(Lines& out) {
    for (;;) {
        co_await engine::WaitForEndOfFrame{};
        out.push_back("end of frame");
    }
}

TEST_F(FramePhaseTest, PhasesRunInTheDocumentedOrderWithARBeforeLateUpdate) {
    auto* j = GameObject::Create("j")->AddComponent<Journal>();
    j->out = &entries;
    // Hooks added in reverse phase order: the phase decides, not the order of adding.
    player().AddFrameHook(
        FramePhase::Render, [&] { entries.push_back("render"); }, "render");
    player().AddFrameHook(
        FramePhase::Tweens, [&] { entries.push_back("tweens"); }, "tweens");
    player().AddFrameHook(
        FramePhase::AR, [&] { entries.push_back("AR"); }, "AR");
    player().Tick(1.0 / 60);  // Start frame
    j->StartCoroutine(EveryFrame(entries));
    j->StartCoroutine(AtEndOfFrame(entries));
    // The first tick has already written Update and hook lines; clearing them leaves one full
    // frame to compare.
    entries.clear();
    player().Tick(1.0 / 60);
    EXPECT_EQ(entries, (Lines{"Update", "routine", "AR", "LateUpdate", "tweens", "render", "end of frame"}));
}

TEST_F(FramePhaseTest, AThrowingHookIsLoggedByNameAndTheFrameGoesOn) {
    int later = 0;
    player().AddFrameHook(
        FramePhase::AR, [] { throw std::runtime_error("no pose"); }, "tracking");
    player().AddFrameHook(
        FramePhase::AR, [&] { ++later; }, "next");
    // An int carries no what() text, so the log falls back to "unknown exception".
    player().AddFrameHook(
        FramePhase::Render, [] { throw 42; }, "renderer");
    EXPECT_NO_THROW(player().Tick(1.0 / 60));
    EXPECT_NO_THROW(player().Tick(1.0 / 60));
    EXPECT_EQ(later, 2);
    EXPECT_TRUE(log_.Contains("Exception in tracking: no pose"));
    EXPECT_TRUE(log_.Contains("Exception in renderer: unknown exception"));
}

TEST_F(FramePhaseTest, AHookRemovedOrAddedInsideAFrameChangesFromItsNextRun) {
    int runs = 0, added = 0;
    engine::Player::HookId self = 0;
    // The hook captures self by reference because the id is only assigned once AddFrameHook
    // returns; by the time a frame runs the hook, it holds the real value.
    self = player().AddFrameHook(FramePhase::Tweens, [&] {
        ++runs;
        player().RemoveFrameHook(self);
        player().AddFrameHook(FramePhase::Tweens, [&] { ++added; });
    });
    player().RunFrames(3);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(added, 2);  // added during frame 1's tween phase: runs in frames 2 and 3
}

}  // namespace
