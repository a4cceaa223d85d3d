#pragma once
// SleepingPool: the threads behind OpenCV's parallel loops in recognition and tracking. A loop's pieces
// are shared out among the workers and the calling thread, which joins in and returns once every piece
// is done. Idle workers sleep on a condition variable until the next loop: OpenCV's default pool (TBB)
// spins and yields between loops, and a frame's loops come a few milliseconds apart, so that spinning
// took CPU from the frame loop and the recognition thread.
//
// One loop at a time: a loop started while another runs (from a second thread, or nested) runs on its
// caller alone. An exception thrown by a piece is rethrown to the caller once the others are done.
// Ownership: owned by RecognitionThreads' OpenCV backend for the process's life (or by a test).
// Thread safety: Run and threads() from any thread; Resize while no loop runs.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sdk::ar::detail {

class SleepingPool {
public:
    using Body = void (*)(int begin, int end, void* data);

    explicit SleepingPool(int threads);  // threads counts the caller: threads - 1 workers
    ~SleepingPool();
    SleepingPool(const SleepingPool&) = delete;
    SleepingPool& operator=(const SleepingPool&) = delete;

    // Calls body over [0, tasks) in pieces, on the workers and the caller; returns when all are done.
    void Run(int tasks, Body body, void* data);
    int threads() const { return static_cast<int>(workers_.size()) + 1; }
    void Resize(int threads);
    // 0 on any thread but a worker; a worker's own number, 1 to threads() - 1.
    static int CurrentIndex();

private:
    struct Loop;
    void Work(int index, std::stop_token stop);
    void Start(int threads);
    void Stop();

    std::mutex runMutex_;  // held by the running loop's caller
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::uint64_t generation_ = 0;  // loops started
    std::shared_ptr<Loop> loop_;    // the newest loop; a late worker finds it already done
    std::vector<std::jthread> workers_;
};

}  // namespace sdk::ar::detail
