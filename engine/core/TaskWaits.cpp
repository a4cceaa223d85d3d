/*
 * Bridges routines to Tasks: the caller gets a completion source's task, while a routine started
 * on the owner carries the guard that settles it.
 */
#include "engine/core/TaskWaits.h"

#include <utility>

#include "engine/core/MonoBehaviour.h"
#include "engine/routines/Routine.h"

namespace engine {

namespace {

// Completes the wait when the routine ends, however it ends: at its time, or stopped with its owner.
class WaitDone {
public:
    explicit WaitDone(TaskCompletionSource<void> source) : source_(std::move(source)) {}
    // Disarms the moved-from guard, or its destructor would cancel a wait that is still running.
    WaitDone(WaitDone&& other) noexcept
        : source_(other.source_), armed_(std::exchange(other.armed_, false)) {}
    WaitDone(const WaitDone&) = delete;
    WaitDone& operator=(const WaitDone&) = delete;
    WaitDone& operator=(WaitDone&&) = delete;
    ~WaitDone() {
        if (armed_) source_.TrySetCanceled();
    }
    void Complete() {
        // Disarmed first, so the destructor does not try to cancel a finished wait.
        armed_ = false;
        source_.TrySetResult();
    }

private:
    TaskCompletionSource<void> source_;
    bool armed_ = true;
};

// Taking done by value keeps it in the coroutine frame, so destroying that frame early cancels the
// wait.
Routine CoWaitSeconds(double seconds, WaitDone done) {
    co_await WaitForSeconds{seconds};
    done.Complete();
}

Routine CoNextFrame(WaitDone done) {
    co_await NextFrame{};
    done.Complete();
}

}  // namespace

Task<void> WaitSecondsTask(MonoBehaviour& owner, double seconds) {
    TaskCompletionSource<void> source;
    Task<void> waiting = source.task();
    owner.StartCoroutine(CoWaitSeconds(seconds, WaitDone(source)));
    return waiting;
}

Task<void> NextFrameTask(MonoBehaviour& owner) {
    TaskCompletionSource<void> source;
    Task<void> waiting = source.task();
    owner.StartCoroutine(CoNextFrame(WaitDone(source)));
    return waiting;
}

}  // namespace engine
