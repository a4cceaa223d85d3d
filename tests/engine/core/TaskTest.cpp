// Tasks resume on the main thread, carry errors to their awaiters and log the errors nobody sees.

#include <thread>

#include "engine/Engine.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Task;
using engine::TaskCompletionSource;
using testing_support::EngineTest;

// Checks on which thread and at what moment a task's continuation runs, and where its result,
// error or cancellation ends up. The small coroutines below start running when called and stop at
// the first await that is not yet complete. A TaskCompletionSource plays the outside operation:
// completing it on the main thread continues the awaiter inside that call, while completing it on
// a worker leaves the continuation for a later player tick.
class TaskTest : public EngineTest {};

Task<int> AddOne(Task<int> input, std::thread::id* resumedOn) {
    const int value = co_await input;
    *resumedOn = std::this_thread::get_id();
    co_return value + 1;
}

TEST_F(TaskTest, ATaskCompletedOnAWorkerResumesOnTheMainThreadAtTheNextFrame) {
    TaskCompletionSource<int> source;
    std::thread::id resumedOn;
    Task<int> result = AddOne(source.task(), &resumedOn);
    std::thread worker([&] { source.SetResult(41); });
    worker.join();
    EXPECT_FALSE(result.IsCompleted());  // posted, not run on the worker
    player().Tick(1.0 / 60);
    ASSERT_TRUE(result.IsCompleted());
    EXPECT_EQ(result.Result(), 42);
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

TEST_F(TaskTest, CompletionOnTheMainThreadResumesInline) {
    TaskCompletionSource<int> source;
    std::thread::id resumedOn;
    Task<int> result = AddOne(source.task(), &resumedOn);
    source.SetResult(1);
    // No tick comes before this, so the awaiter must have finished inside SetResult.
    EXPECT_EQ(result.Result(), 2);
}

Task<> Fails() {
    // The awaited task is already complete, so nothing suspends: the throw happens during the call
    // to Fails() and is stored in the returned task.
    co_await Task<int>::FromResult(0);
    throw std::runtime_error("cloud said no");
}

Task<std::string> Catches() {
    try {
        co_await Fails();
    } catch (const std::exception& e) {
        co_return std::string("caught: ") + e.what();
    }
    co_return std::string("nothing");
}

TEST_F(TaskTest, ExceptionsTravelToTheAwaiter) {
    EXPECT_EQ(Catches().Result(), "caught: cloud said no");
    // Awaiting counts as observing the error, even though the awaiter swallows it.
    EXPECT_FALSE(log_.ContainsSubstring("Unobserved"));
}

TEST_F(TaskTest, AFaultedTaskNobodyObservesIsLogged) {
    { (void)Fails(); }
    // The temporary task died at the end of its statement, and the log line must exist by then,
    // without a tick.
    EXPECT_TRUE(log_.Contains("Unobserved task exception: cloud said no"));
}

TEST_F(TaskTest, CancelledSourceFaultsTheAwaiterAndDoubleCompletionIsRefused) {
    TaskCompletionSource<int> source;
    EXPECT_TRUE(source.TrySetCanceled());
    // Cancelling already completed the source; the first completion wins and a later one returns
    // false.
    EXPECT_FALSE(source.TrySetResult(3));
    EXPECT_THROW(source.task().Result(), engine::TaskCanceledError);
}

TEST_F(TaskTest, ARoutineCanAwaitATask) {
    struct Host : engine::MonoBehaviour {};
    auto* host = engine::GameObject::Create("host")->AddComponent<Host>();
    TaskCompletionSource<std::string> source;
    std::string got;
    auto routine = [&]() -> engine::Routine { got = co_await source.task(); };
    host->StartCoroutine(routine());
    player().RunFrames(2);
    EXPECT_TRUE(got.empty());
    // The join ensures the result is set before the frames run, so the routine has to pick it up
    // within two of them.
    std::thread([&] { source.SetResult("bytes"); }).join();
    player().RunFrames(2);
    EXPECT_EQ(got, "bytes");
}

TEST_F(TaskTest, EventsAcceptHandlersFromManyThreads) {
    engine::Event<int> event;
    std::atomic<int> sum{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                auto token = event.Add([&](int v) { sum += v; });
                // Every even i takes its handler out again, leaving 50 of 100 per thread and 8 *
                // 50 = 400 in total. A lost add or remove under contention would change that
                // number.
                if (i % 2 == 0) event.Remove(token);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(event.size(), 400u);
    event.Invoke(1);
    EXPECT_EQ(sum.load(), 400);
}

}  // namespace
