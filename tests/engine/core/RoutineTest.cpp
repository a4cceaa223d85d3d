// Frame routines resume at the simulated moments their waits name.

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Routine;
using testing_support::EngineTest;

// Drives coroutines on a behaviour attached to one object and advances a simulated player frame by
// frame, to pin down when a wait resumes and what ends a routine. The usual path is a lambda
// returning Routine, passed to StartCoroutine, then player ticks, then checks on locals the lambda
// wrote by reference. Starting runs the body at once up to its first wait, so side effects before
// that wait show without a tick. Captures live in the lambda object and not in the coroutine
// frame, so a capturing lambda has to stay in scope for as long as its routine may resume.
class Host : public engine::MonoBehaviour {
public:
    std::vector<std::string> marks;
    int lateUpdates = 0;
    void LateUpdate() override { ++lateUpdates; }
};

class RoutineTest : public EngineTest {
protected:
    // This initializer runs after the EngineTest constructor but before SetUp(), so whatever
    // Create needs must already be in place by the end of that constructor.
    Host* host = GameObject::Create("host")->AddComponent<Host>();
    int Frame() const { return engine::Time::frameCount(); }
};

TEST_F(RoutineTest, WaitForSecondsResumesOnTheFrameWhereTheWaitedTimeIsReached) {
    int resumedAt = -1;
    // Starting at frame 1 instead of 0 shows that the wait counts from the moment of the start,
    // not from time zero.
    player().Tick(1.0 / 60);  // frame 1
    auto wait = [&]() -> Routine {
        co_await engine::WaitForSeconds{2.0};
        resumedAt = engine::Time::frameCount();
    };
    host->StartCoroutine(wait());
    // Reaches frame 120, where 119/60 = 1.98 s have passed, just short of the 2 s asked for.
    player().RunFrames(119);
    EXPECT_EQ(resumedAt, -1);
    player().Tick(1.0 / 60);  // frame 121: 120 frames of 1/60 s after the start
    EXPECT_EQ(resumedAt, 121);
}

TEST_F(RoutineTest, EachWaitResumesAtItsPointOfTheFrame) {
    struct Case {
        const char* name;
        // The int& stays a reference inside the coroutine frame, so the routine writes straight
        // into the loop's own variable.
        std::function<Routine(int&)> make;
        int framesUntilResume;
    };
    bool flag = false;
    const std::vector<Case> cases = {
        {"next frame",
         [](int& at) -> Routine {
             co_await engine::NextFrame{};
             at = engine::Time::frameCount();
         },
         1},
        {"realtime",
         [](int& at) -> Routine {
             // 0.5 s must take exactly 30 ticks of 1/60 s, so the realtime wait also follows the
             // simulated clock; these ticks run far faster than the wall clock.
             co_await engine::WaitForSecondsRealtime{0.5};
             at = engine::Time::frameCount();
         },
         30},
        {"until",
         [&flag](int& at) -> Routine {
             co_await engine::WaitUntil{[&flag] { return flag; }};
             at = engine::Time::frameCount();
         },
         5},
        {"while",
         [&flag](int& at) -> Routine {
             co_await engine::WaitWhile{[&flag] { return !flag; }};
             at = engine::Time::frameCount();
         },
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flag = false;
        int at = -1;
        const int start = Frame();
        host->StartCoroutine(c.make(at));
        // The bound of 40 lies above the longest wait, 30 frames, and ends the loop if a routine
        // never resumes; at then stays -1 and the comparison fails.
        for (int i = 0; i < 40 && at < 0; ++i) {
            // Set after four ticks and before the fifth, so both predicate waits see the change
            // during frame start + 5.
            if (Frame() - start == 4) flag = true;
            player().Tick(1.0 / 60);
        }
        EXPECT_EQ(at - start, c.framesUntilResume);
    }
}

TEST_F(RoutineTest, EndOfFrameComesAfterLateUpdateAndFixedWaitsAfterAFixedStep) {
    int lateSeen = -1;
    auto end = [&]() -> Routine {
        co_await engine::WaitForEndOfFrame{};
        lateSeen = host->lateUpdates;
    };
    player().Tick(1.0 / 60);
    host->StartCoroutine(end());
    player().Tick(1.0 / 60);
    // The first tick ran LateUpdate once before the routine started. Seeing 2 proves the resume
    // came after this frame's LateUpdate; an earlier resume would have seen 1.
    EXPECT_EQ(lateSeen, 2);

    std::int64_t stepAtResume = -1;
    auto fixed = [&]() -> Routine {
        co_await engine::WaitForFixedUpdate{};
        stepAtResume = player().time().fixedStepCount;
    };
    const auto before = player().time().fixedStepCount;
    host->StartCoroutine(fixed());
    player().Tick(0.05);  // two fixed steps: resumes after the first
    // A resume only after both fixed steps of the tick would read before + 2.
    EXPECT_EQ(stepAtResume, before + 1);
}

TEST_F(RoutineTest, StopByNameByHandleAndAll) {
    int ticks = 0;
    auto forever = [&]() -> Routine {
        while (true) {
            // Counts before waiting, so each start adds one at once; the counter is therefore
            // reset before the frame that is measured.
            ++ticks;
            co_await engine::NextFrame{};
        }
    };
    host->StartCoroutine("Spin", forever());
    auto handle = host->StartCoroutine(forever());
    host->StartCoroutine("Other", forever());
    EXPECT_EQ(host->runningRoutineCount(), 3u);
    // Only the routine started under this name goes. The unnamed one and "Other" keep running,
    // which takes the count from 3 to 2.
    host->StopCoroutine("Spin");
    EXPECT_EQ(host->runningRoutineCount(), 2u);
    host->StopCoroutine(handle);
    EXPECT_FALSE(handle.isRunning());
    ticks = 0;
    player().Tick(1.0 / 60);
    // One resume in one frame: "Other" is the sole survivor of the two stops.
    EXPECT_EQ(ticks, 1);
    host->StopAllCoroutines();
    player().RunFrames(3);
    EXPECT_EQ(ticks, 1);
}

TEST_F(RoutineTest, DeactivationStopsRoutinesButDisablingTheBehaviourDoesNot) {
    int ticks = 0;
    auto forever = [&]() -> Routine {
        while (true) {
            co_await engine::NextFrame{};
            // Counts after the wait, so ticks equals the number of resumes and the start itself
            // adds nothing.
            ++ticks;
        }
    };
    host->StartCoroutine(forever());
    host->SetEnabled(false);
    player().RunFrames(2);
    EXPECT_EQ(ticks, 2);
    host->SetEnabled(true);
    host->gameObject()->SetActive(false);
    player().RunFrames(2);
    EXPECT_EQ(ticks, 2);
    host->gameObject()->SetActive(true);
    player().RunFrames(2);
    EXPECT_EQ(ticks, 2);  // not restarted by reactivation
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefusedWithALogLine) {
    host->gameObject()->SetActive(false);
    auto none = []() -> Routine { co_return; };
    auto handle = host->StartCoroutine(none());
    // A refused start gives back a handle that tests false, so callers can detect the refusal
    // without reading the log.
    EXPECT_FALSE(handle);
    EXPECT_TRUE(log_.ContainsSubstring("Coroutine couldn't be started"));
}

TEST_F(RoutineTest, DestroyingTheOwnerStopsItsRoutines) {
    int ticks = 0;
    auto forever = [&]() -> Routine {
        while (true) {
            co_await engine::NextFrame{};
            ++ticks;
        }
    };
    host->StartCoroutine(forever());
    engine::Object::Destroy(host->gameObject());
    player().RunFrames(3);
    EXPECT_EQ(ticks, 1);  // the frame of Destroy still resumed it once
    // This count covers the whole player, so the routine must really be removed, not merely
    // skipped because its owner is gone.
    EXPECT_EQ(player().routines().activeCount(), 0u);
}

TEST_F(RoutineTest, NestedRoutinesRunAtOnceAndTheirErrorsReachTheCaller) {
    std::vector<std::string>& marks = host->marks;
    auto inner = [&]() -> Routine {
        marks.push_back("inner-start");
        co_await engine::NextFrame{};
        marks.push_back("inner-end");
        throw std::runtime_error("inner failed");
    };
    auto outer = [&]() -> Routine {
        marks.push_back("outer-start");
        try {
            // Awaits the Routine directly, without StartCoroutine. The inner body runs inside this
            // call up to its own wait, and its exception is rethrown here, in the same tick in
            // which the inner routine resumes.
            co_await inner();
        } catch (const std::exception& e) {
            marks.push_back(std::string("caught ") + e.what());
        }
        marks.push_back("outer-end");
    };
    host->StartCoroutine(outer());
    EXPECT_EQ(marks, (std::vector<std::string>{"outer-start", "inner-start"}));
    player().Tick(1.0 / 60);
    EXPECT_EQ(marks, (std::vector<std::string>{"outer-start", "inner-start", "inner-end",
                                               "caught inner failed", "outer-end"}));
}

TEST_F(RoutineTest, AnUncaughtRoutineErrorIsLoggedWithItsNameAndObject) {
    auto failing = []() -> Routine {
        co_await engine::NextFrame{};
        throw std::runtime_error("bad data");
    };
    host->StartCoroutine("CoLoad", failing());
    player().Tick(1.0 / 60);
    // The error must not escape Tick. The message joins the name given to StartCoroutine with the
    // name of the owning object.
    EXPECT_TRUE(log_.Contains("Exception in routine 'CoLoad' of 'host': bad data"));
}

TEST_F(RoutineTest, ARoutineCanWaitForAnotherStartedRoutineAndForASceneLoad) {
    player().RegisterScene("Next", [](engine::Scene&) { GameObject::Create("in-next"); });
    bool loaded = false, otherDone = false;
    auto other = []() -> Routine { co_await engine::WaitForSeconds{0.1}; };
    auto waiter = [&](engine::Coroutine started) -> Routine {
        // Waits on the handle of a routine that is already running, unlike awaiting a fresh
        // Routine, which would start it.
        co_await started;
        otherDone = true;
        // Additive loading keeps the current scene, and with it the host that owns this routine.
        co_await engine::SceneManager::LoadSceneAsync("Next", engine::LoadSceneMode::Additive);
        loaded = GameObject::Find("in-next") != nullptr;
    };
    auto started = host->StartCoroutine(other());
    host->StartCoroutine(waiter(started));
    // 0.2 s has to cover the 0.1 s wait of the first routine and also the frames the scene load
    // needs afterwards.
    player().RunFor(0.2);
    EXPECT_TRUE(otherDone);
    EXPECT_TRUE(loaded);
}

}  // namespace
