// Tasks are owned: a dead owner ends its member tasks at their await, the player ends what is still
// waiting when it shuts down, and what an ended task awaited is abandoned (an HTTP request aborted).

#include <memory>
#include <optional>

#include "engine/Engine.h"
#include "engine/tasks/TaskScheduler.h"
#include "engine/web/HttpClient.h"
#include "tests/engine/web/WebRequestFixture.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Task;
using engine::TaskCompletionSource;
using testing_support::EngineTest;

// Sets a flag when the frame holding it is destroyed.
struct Sentinel {
    explicit Sentinel(bool* destroyed) : destroyed_(destroyed) {}
    Sentinel(const Sentinel&) = delete;
    ~Sentinel() { *destroyed_ = true; }
    bool* destroyed_;
};

struct Reader : engine::MonoBehaviour {
    int steps = 0;
    Task<int> ReadTwice(Task<int> first, Task<int> second, bool* frameDestroyed) {
        Sentinel sentinel(frameDestroyed);
        const int a = co_await first;
        ++steps;  // touches `this`: must never run on a dead reader
        const int b = co_await second;
        ++steps;
        co_return a + b;
    }
};

class TaskOwnershipTest : public EngineTest {
protected:
    Reader* NewReader() { return engine::GameObject::Create("reader")->AddComponent<Reader>(); }
};

TEST_F(TaskOwnershipTest, AMemberTaskWhoseOwnerDiedEndsAtItsAwaitAsCanceled) {
    TaskCompletionSource<int> first, second;
    Reader* reader = NewReader();
    bool destroyed = false;
    Task<int> task = reader->ReadTwice(first.task(), second.task(), &destroyed);
    first.SetResult(1);
    EXPECT_EQ(reader->steps, 1);
    engine::Object::DestroyImmediate(reader->gameObject());
    EXPECT_FALSE(destroyed);  // still waiting
    second.SetResult(2);      // ends the frame where it waits instead of running on a dead reader
    EXPECT_TRUE(destroyed);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_THROW(task.Result(), engine::TaskCanceledError);
    player().RunFrames(1);
    EXPECT_FALSE(log_.ContainsSubstring("Unobserved task exception"));
    EXPECT_EQ(player().tasks().activeCount(), 0u);
}

TEST_F(TaskOwnershipTest, ASuspendedTaskOfADeadOwnerIsFreedAtTheEndOfTheFrameAndItsAwaitAbandoned) {
    TaskCompletionSource<int> never, second;
    bool abandoned = false;
    never.SetAbandonHandler([&] { abandoned = true; });
    bool frameDestroyed = false;
    Task<int> task = [&] {
        Reader* reader = NewReader();
        Task<int> t = reader->ReadTwice(never.task(), second.task(), &frameDestroyed);
        engine::Object::Destroy(reader->gameObject());
        return t;
    }();
    EXPECT_EQ(player().tasks().activeCount(), 1u);
    player().RunFrames(1);  // the deferred destroy, then the orphaned frame goes
    EXPECT_TRUE(frameDestroyed);
    EXPECT_EQ(player().tasks().activeCount(), 0u);
    EXPECT_TRUE(abandoned);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_THROW(task.Result(), engine::TaskCanceledError);
}

Task<int> Forward(Task<int> inner, bool* destroyed) {
    Sentinel sentinel(destroyed);
    co_return co_await inner;
}

TEST_F(TaskOwnershipTest, ThePlayerEndsEveryTaskStillWaitingWhenItShutsDown) {
    TaskCompletionSource<int> never;
    bool outerDestroyed = false, innerDestroyed = false, abandoned = false;
    never.SetAbandonHandler([&] { abandoned = true; });
    std::optional<Task<int>> task;
    {
        engine::Player inner;
        // Unowned free coroutines, one awaiting the other, both left waiting.
        task = Forward(Forward(never.task(), &innerDestroyed), &outerDestroyed);
        EXPECT_EQ(inner.tasks().activeCount(), 2u);
    }
    EXPECT_TRUE(outerDestroyed);
    EXPECT_TRUE(innerDestroyed);
    EXPECT_TRUE(abandoned);
    ASSERT_TRUE(task->IsCompleted());
    EXPECT_THROW(task->Result(), engine::TaskCanceledError);
    // Completing the source now finds nobody.
    EXPECT_TRUE(never.TrySetResult(1));
}

TEST_F(TaskOwnershipTest, ATaskAwaitedByANonOwnedCallerStaysAliveWhileSomeoneHoldsIt) {
    TaskCompletionSource<int> source;
    bool destroyed = false;
    Task<int> kept = Forward(source.task(), &destroyed);
    {
        engine::Player inner;  // a task of the outer player is not the inner one's to end
    }
    EXPECT_FALSE(destroyed);
    source.SetResult(5);
    ASSERT_TRUE(kept.IsCompleted());
    EXPECT_EQ(kept.Result(), 5);
    EXPECT_TRUE(destroyed);
}

class TaskHttpTest : public engine::testing::WebRequestFixture {
protected:
    TaskHttpTest() {
        server.server.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            gate.Pass();
            res.set_content("late", "text/plain");
        });
        server.Start();
    }
    ~TaskHttpTest() override {
        gate.Open();
        server.Stop();
    }
    engine::testing::Gate gate;
};

struct Downloader : engine::MonoBehaviour {
    engine::HttpTransport* transport = nullptr;
    bool answered = false;
    Task<void> Fetch(std::string url) {
        const engine::HttpResponse response = co_await engine::HttpClient(transport).GetAsync(url, 30);
        answered = true;
    }
};

TEST_F(TaskHttpTest, DestroyingTheOwnerOfAPendingDownloadAbortsTheRequest) {
    auto* downloader = engine::GameObject::Create("downloader")->AddComponent<Downloader>();
    downloader->transport = &transport;
    Task<void> task = downloader->Fetch(server.Url("/held"));
    ASSERT_TRUE(gate.WaitForArrivals(1));
    EXPECT_EQ(transport.inFlight(), 1u);
    engine::Object::Destroy(downloader->gameObject());
    // Aborted while the server still holds its answer.
    ASSERT_TRUE(Frames([&] { return transport.inFlight() == 0; }));
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_THROW(task.Result(), engine::TaskCanceledError);
}

}  // namespace
