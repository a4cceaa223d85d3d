/*
 * Splits a loop's index range into pieces that the sleeping workers and the caller take from one
 * atomic counter. Run publishes a Loop under mutex_, bumps generation_ and wakes the workers; they
 * and the caller drain it, and the caller then waits until the finished tasks add up to the total.
 * Shared ownership keeps the Loop alive for a worker that wakes late or is still notifying after
 * Run has returned.
 */
#include "sdk/ar/detail/SleepingPool.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/services/ThreadName.h"

namespace sdk::ar::detail {

namespace {
thread_local int currentIndex = 0;
thread_local bool inLoop = false;  // this thread is a loop's caller (a nested loop runs inline)
}  // namespace

struct SleepingPool::Loop {
    Body body = nullptr;
    void* data = nullptr;
    int tasks = 0;
    // With 4 threads, 100 tasks give 100 / 16 = 6: sixteen pieces of 6 and a last one of 4.
    int piece = 1;             // tasks taken at a time
    std::atomic<int> next{0};  // the first task not yet taken
    std::atomic<int> done{0};  // tasks finished
    std::mutex errorMutex;
    std::exception_ptr error;

    // Takes pieces until none is left.
    void Drain() {
        while (true) {
            const int begin = next.fetch_add(piece);
            // A late worker leaves here without touching body or data, which may be gone by then.
            if (begin >= tasks) return;
            const int end = std::min(tasks, begin + piece);
            try {
                body(begin, end, data);
            } catch (...) {
                std::lock_guard lock(errorMutex);
                if (!error) error = std::current_exception();
            }
            // A piece that threw counts as finished too, or the caller would wait forever.
            if (done.fetch_add(end - begin) + (end - begin) == tasks) done.notify_all();
        }
    }
};

SleepingPool::SleepingPool(int threads) {
    Start(threads);
}

SleepingPool::~SleepingPool() {
    Stop();
}

int SleepingPool::CurrentIndex() {
    return currentIndex;
}

void SleepingPool::Start(int threads) {
    for (int i = 1; i < threads; ++i)
        workers_.emplace_back([this, i](std::stop_token stop) { Work(i, stop); });
}

void SleepingPool::Stop() {
    for (auto& worker : workers_) worker.request_stop();
    wake_.notify_all();
    // Destroying a jthread joins it, so a worker still draining finishes first.
    workers_.clear();
}

void SleepingPool::Resize(int threads) {
    std::lock_guard run(runMutex_);
    if (std::max(threads, 1) == this->threads()) return;
    Stop();
    Start(threads);
}

void SleepingPool::Run(int tasks, Body body, void* data) {
    if (tasks <= 0) return;
    // Tested before the try-lock, since a thread must not try a std::mutex it already holds.
    if (inLoop || currentIndex != 0 || tasks == 1) {
        body(0, tasks, data);
        return;
    }
    std::unique_lock run(runMutex_, std::try_to_lock);
    if (!run.owns_lock() || workers_.empty()) {
        body(0, tasks, data);
        return;
    }
    inLoop = true;
    struct Leave {
        ~Leave() { inLoop = false; }
    } leave;
    auto loop = std::make_shared<Loop>();
    loop->body = body;
    loop->data = data;
    loop->tasks = tasks;
    // A few pieces per thread: even shares when pieces cost alike, and room to balance when they do not.
    loop->piece = std::max(1, tasks / (threads() * 4));
    {
        std::lock_guard lock(mutex_);
        loop_ = loop;
        ++generation_;
    }
    wake_.notify_all();
    loop->Drain();
    for (int done = loop->done.load(); done < tasks; done = loop->done.load()) loop->done.wait(done);
    // Needs no lock: each write to error came before the count that ended the wait.
    if (loop->error) std::rethrow_exception(loop->error);
}

void SleepingPool::Work(int index, std::stop_token stop) {
    engine::SetCurrentThreadName(("ar-pool-" + std::to_string(index)).c_str());
    currentIndex = index;
    std::uint64_t seen = 0;
    {
        std::lock_guard lock(mutex_);
        seen = generation_;
    }
    while (true) {
        std::shared_ptr<Loop> loop;
        {
            std::unique_lock lock(mutex_);
            // False only on a stop with no new loop. Loops slept through are skipped, being
            // already over.
            if (!wake_.wait(lock, stop, [&] { return generation_ != seen; })) return;
            seen = generation_;
            loop = loop_;
        }
        loop->Drain();
    }
}

}  // namespace sdk::ar::detail
