/*
 * Turns each co_await in a routine into a wait stored on its RoutineRecord, which the scheduler
 * later checks. An await_transform overload calls Arm, the returned Park suspends the frame, and
 * control goes back to whoever resumed it. A nested routine shares its parent's record and sits
 * above it on the stack, so the innermost frame is the one that waits and is resumed. The record
 * must therefore be set on the promise before a frame first runs.
 */
#include "engine/routines/Routine.h"

#include "engine/routines/RoutineScheduler.h"
#include "engine/services/Debug.h"

namespace engine {

namespace detail {

// Seconds are compared with a little slack so that 120 steps of 1/60 s reach 2 s on the 120th frame.
constexpr double kTimeSlack = 1e-9;

RoutineRecord::~RoutineRecord() {
    DestroyFrames();
}

void RoutineRecord::DestroyFrames() {
    // Innermost first: a parent frame's locals may refer to its child.
    while (!stack.empty()) {
        // Taken off the stack before it is destroyed, so code run by the destructors of the
        // frame's locals never finds a dead handle there.
        RoutineHandle h = stack.back();
        stack.pop_back();
        if (h) h.destroy();
    }
}

Routine RoutinePromise::get_return_object() {
    return Routine(RoutineHandle::from_promise(*this));
}

// Runs while the routine is still executing, just before it suspends. The frame and fixed step
// noted here let the scheduler tell a new wait from one that is due.
RoutinePromise::Park RoutinePromise::Arm(WaitKind kind, double until, std::function<bool()> ready) {
    RoutineRecord* r = record;
    const TimeState& time = RoutineScheduler::Current().time();
    r->wait = kind;
    r->until = until;
    r->ready = std::move(ready);
    r->armedFrame = time.frameCount;
    r->armedFixedStep = time.fixedStepCount;
    // A wait armed inside the end-of-frame phase of frame 10 is marked 11, so it comes due at the
    // end of the next frame.
    if (kind == WaitKind::EndOfFrame && RoutineScheduler::Current().inEndOfFrame()) r->armedFrame += 1;
    return {};
}

RoutinePromise::Park RoutinePromise::await_transform(NextFrame) {
    return Arm(WaitKind::NextFrame);
}

RoutinePromise::Park RoutinePromise::await_transform(WaitForSeconds w) {
    // Stored as an absolute time: 2 seconds awaited at 12.0 gives 14.0, less the slack. Zero
    // seconds still waits for the next frame, because ResumeFrame skips waits armed in the current
    // one.
    return Arm(WaitKind::Seconds, RoutineScheduler::Current().time().time + w.seconds - kTimeSlack);
}

RoutinePromise::Park RoutinePromise::await_transform(WaitForSecondsRealtime w) {
    return Arm(WaitKind::Realtime,
               RoutineScheduler::Current().time().realtimeSinceStartup + w.seconds - kTimeSlack);
}

RoutinePromise::Park RoutinePromise::await_transform(WaitUntil w) {
    return Arm(WaitKind::Condition, 0, std::move(w.predicate));
}

RoutinePromise::Park RoutinePromise::await_transform(WaitWhile w) {
    return Arm(WaitKind::Condition, 0, [p = std::move(w.predicate)] { return !p(); });
}

RoutinePromise::Park RoutinePromise::await_transform(WaitForEndOfFrame) {
    return Arm(WaitKind::EndOfFrame);
}

RoutinePromise::Park RoutinePromise::await_transform(WaitForFixedUpdate) {
    return Arm(WaitKind::FixedUpdate);
}

RoutinePromise::Park RoutinePromise::await_transform(const AsyncOperationHandle& op) {
    // A null handle costs one frame instead of failing.
    if (!op) return Arm(WaitKind::NextFrame);
    // The captured handle keeps the operation alive while the routine waits on it.
    return Arm(WaitKind::Ready, 0, [op] { return op->isDone(); });
}

RoutinePromise::Park RoutinePromise::await_transform(const Coroutine& other) {
    // The copy holds only a weak pointer, so waiting does not prolong the other routine's record.
    // An empty handle counts as ended.
    return Arm(WaitKind::Ready, 0, [other] { return !other.isRunning(); });
}

RoutinePromise::NestedAwaiter RoutinePromise::await_transform(Routine&& nested) {
    // Release moves ownership of the frame to the awaiter; otherwise the Routine's destructor
    // would destroy it too.
    return {nested.Release()};
}

std::coroutine_handle<> RoutinePromise::NestedAwaiter::await_suspend(RoutineHandle parent) noexcept {
    RoutineRecord* r = parent.promise().record;
    child.promise().record = r;
    child.promise().parent = parent;
    // Pushed before control passes to the child, since the child may park at once and the
    // scheduler resumes whatever is on top.
    r->stack.push_back(child);
    return child;  // the nested routine runs at once, up to its first wait
}

void RoutinePromise::NestedAwaiter::await_resume() {
    if (!child) return;
    RoutineRecord* r = child.promise().record;
    // Copied out first, because the promise that holds it dies with the child's frame. The rethrow
    // comes last, when the stack again ends with the parent.
    std::exception_ptr error = child.promise().error;
    if (!r->stack.empty() && r->stack.back() == child) r->stack.pop_back();
    child.destroy();
    child = {};
    if (error) std::rethrow_exception(error);
}

}  // namespace detail

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    // Only a routine that was never started or awaited still owns its frame here.
    if (handle_) handle_.destroy();
}

// True for a parked routine as well: it means not yet finished, not executing at this moment.
bool Coroutine::isRunning() const {
    auto r = record_.lock();
    return r && !r->finished;
}

}  // namespace engine
