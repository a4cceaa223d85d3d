// The pool behind OpenCV's parallel loops: every piece runs once whatever the split, on the workers and the
// caller; a nested or concurrent loop runs on its caller; a piece's exception reaches the caller. (That idle
// workers sleep is measured, not asserted: see the guide's walk figures.)

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "sdk/ar/detail/SleepingPool.h"

namespace sdk::ar::detail {
namespace {

struct Counts {
    std::vector<std::atomic<int>> runs;
    std::mutex mutex;
    std::set<int> threads;
    explicit Counts(int n) : runs(std::size_t(n)) {}
};

void CountPieces(int begin, int end, void* data) {
    auto& c = *static_cast<Counts*>(data);
    for (int i = begin; i < end; ++i) c.runs[std::size_t(i)]++;
    std::lock_guard lock(c.mutex);
    c.threads.insert(SleepingPool::CurrentIndex());
}

TEST(SleepingPoolTest, EveryTaskRunsOnceWhateverTheCountAndThreads) {
    for (int threads : {1, 2, 4}) {
        SleepingPool pool(threads);
        EXPECT_EQ(pool.threads(), threads);
        for (int tasks : {1, 2, 3, 7, 64, 1000}) {
            Counts counts(tasks);
            pool.Run(tasks, CountPieces, &counts);
            for (int i = 0; i < tasks; ++i)
                ASSERT_EQ(counts.runs[std::size_t(i)], 1)
                    << threads << " threads, " << tasks << " tasks, #" << i;
            for (int index : counts.threads) EXPECT_TRUE(index >= 0 && index < threads);
        }
    }
}

TEST(SleepingPoolTest, ANestedLoopAndALoopFromASecondThreadRunOnTheirCaller) {
    SleepingPool pool(3);
    struct Outer {
        SleepingPool* pool;
        std::atomic<int> inner{0};
    } outer{&pool};
    pool.Run(
        8,
        [](int begin, int end, void* data) {
            auto& o = *static_cast<Outer*>(data);
            for (int i = begin; i < end; ++i) {
                Counts counts(5);
                o.pool->Run(5, CountPieces, &counts);
                if (counts.threads == std::set<int>{SleepingPool::CurrentIndex()}) o.inner++;
            }
        },
        &outer);
    EXPECT_EQ(outer.inner, 8) << "each nested loop ran whole on the thread that asked";

    // Two threads start loops at once, many times: each loop completes, whoever gets the workers.
    std::atomic<int> whole{0};
    auto loops = [&] {
        for (int k = 0; k < 200; ++k) {
            Counts counts(50);
            pool.Run(50, CountPieces, &counts);
            bool ok = true;
            for (auto& r : counts.runs) ok = ok && r == 1;
            if (ok) whole++;
        }
    };
    std::thread other(loops);
    loops();
    other.join();
    EXPECT_EQ(whole, 400);
}

TEST(SleepingPoolTest, AnExceptionInAPieceReachesTheCallerAfterTheRest) {
    SleepingPool pool(4);
    Counts counts(100);
    struct Data {
        Counts* counts;
    } data{&counts};
    EXPECT_THROW(pool.Run(
                     100,
                     [](int begin, int end, void* d) {
                         CountPieces(begin, end, static_cast<Data*>(d)->counts);
                         if (begin <= 42 && 42 < end) throw std::runtime_error("piece 42");
                     },
                     &data),
                 std::runtime_error);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(counts.runs[std::size_t(i)], 1);
    // The pool is still whole.
    Counts again(10);
    pool.Run(10, CountPieces, &again);
    for (auto& r : again.runs) EXPECT_EQ(r, 1);
}

TEST(SleepingPoolTest, ResizeKeepsEveryTaskRunningOnce) {
    SleepingPool pool(4);
    for (int threads : {2, 1, 3}) {
        pool.Resize(threads);
        EXPECT_EQ(pool.threads(), threads);
        Counts counts(30);
        pool.Run(30, CountPieces, &counts);
        for (auto& r : counts.runs) EXPECT_EQ(r, 1);
    }
}

}  // namespace
}  // namespace sdk::ar::detail
