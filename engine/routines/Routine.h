#pragma once
// Frame routines: C++20 coroutines resumed by the player once per frame (or per fixed step, or at the
// end of the frame), the engine's form of the coroutines game code yields from.
//
//   engine::Routine CoBlink() {
//       while (true) { co_await engine::WaitForSeconds{0.5}; Toggle(); }
//   }
//   StartCoroutine("CoBlink", CoBlink());
//
// What a routine may await:
//   NextFrame{}                  resumes in the routine phase of the next frame
//   WaitForSeconds{s}            first frame whose scaled Time::time reaches the start time + s
//   WaitForSecondsRealtime{s}    the same on the unscaled clock
//   WaitUntil{pred}/WaitWhile{p} checked once per frame from the next frame on
//   WaitForEndOfFrame{}          after rendering, this frame
//   WaitForFixedUpdate{}         after the next fixed step
//   another Routine              runs it at once, resumes when it ends (its exception rethrows here)
//   Coroutine                    resumes once that started routine has ended
//   AsyncOperationHandle         resumes once the operation is done
//   Task<T>                      resumes once the task completes, with its result
//
// Ownership: a started routine belongs to the MonoBehaviour that started it; it stops when stopped by
// handle, by name or all at once, when the game object is deactivated, or when the behaviour is
// destroyed. Disabling the behaviour alone does not stop it. An exception escaping a routine is logged
// with the object's name; the frame goes on. Thread safety: main thread only.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/routines/AsyncOperation.h"
#include "engine/tasks/Task.h"

namespace engine {

class MonoBehaviour;
class RoutineScheduler;

struct NextFrame {};
struct WaitForSeconds {
    double seconds;
};
struct WaitForSecondsRealtime {
    double seconds;
};
struct WaitUntil {
    std::function<bool()> predicate;
};
struct WaitWhile {
    std::function<bool()> predicate;
};
struct WaitForEndOfFrame {};
struct WaitForFixedUpdate {};

class Routine;
class Coroutine;

namespace detail {

enum class WaitKind { None, NextFrame, Seconds, Realtime, Condition, EndOfFrame, FixedUpdate, Ready };

struct RoutinePromise;
using RoutineHandle = std::coroutine_handle<RoutinePromise>;

// One started routine: the stack of nested routine frames and what its top frame waits for.
struct RoutineRecord {
    std::string name;
    MonoBehaviour* owner = nullptr;
    std::function<std::string()> ownerName;  // for the log line of an exception
    std::vector<RoutineHandle> stack;        // [0] is the started routine, back() is running or waiting
    WaitKind wait = WaitKind::None;
    double until = 0;                 // Seconds / Realtime
    std::int64_t armedFrame = 0;      // frame in which the wait began
    std::int64_t armedFixedStep = 0;  // fixed step count when a fixed wait began
    std::function<bool()> ready;      // Condition / Ready
    bool running = false;
    bool finished = false;
    bool stopRequested = false;

    ~RoutineRecord();
    void DestroyFrames();
};

struct RoutinePromise {
    RoutineRecord* record = nullptr;
    std::coroutine_handle<> parent;
    std::exception_ptr error;

    Routine get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(RoutineHandle h) noexcept {
            auto parent = h.promise().parent;
            return parent ? parent : std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    // Suspends the record until the scheduler sees the wait satisfied.
    struct Park {
        bool await_ready() noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) noexcept {}
        void await_resume() noexcept {}
    };
    Park Arm(WaitKind kind, double until = 0, std::function<bool()> ready = {});

    Park await_transform(NextFrame);
    Park await_transform(WaitForSeconds w);
    Park await_transform(WaitForSecondsRealtime w);
    Park await_transform(WaitUntil w);
    Park await_transform(WaitWhile w);
    Park await_transform(WaitForEndOfFrame);
    Park await_transform(WaitForFixedUpdate);
    Park await_transform(const AsyncOperationHandle& op);
    Park await_transform(const Coroutine& other);

    template <typename T>
    auto await_transform(const Task<T>& task) {
        struct TaskWait {
            Park park;
            Task<T> task;
            bool await_ready() noexcept { return task.IsCompleted(); }
            void await_suspend(std::coroutine_handle<> h) noexcept { park.await_suspend(h); }
            decltype(auto) await_resume() { return task.Result(); }
        };
        if (task.IsCompleted()) return TaskWait{Park{}, task};
        return TaskWait{Arm(WaitKind::Ready, 0, [task] { return task.IsCompleted(); }), task};
    }

    struct NestedAwaiter {
        RoutineHandle child;
        bool await_ready() noexcept { return !child; }
        std::coroutine_handle<> await_suspend(RoutineHandle parent) noexcept;
        void await_resume();
    };
    NestedAwaiter await_transform(Routine&& nested);
};

}  // namespace detail

// The return type of a frame routine. Inert until started with StartCoroutine.
class [[nodiscard]] Routine {
public:
    using promise_type = detail::RoutinePromise;

    Routine() = default;
    explicit Routine(detail::RoutineHandle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    detail::RoutineHandle Release() { return std::exchange(handle_, {}); }

private:
    detail::RoutineHandle handle_;
};

// A handle on a started routine; empty when the start was refused.
class Coroutine {
public:
    Coroutine() = default;
    explicit Coroutine(std::weak_ptr<detail::RoutineRecord> record) : record_(std::move(record)) {}

    bool isRunning() const;
    explicit operator bool() const { return !record_.expired(); }
    const std::weak_ptr<detail::RoutineRecord>& record() const { return record_; }

private:
    std::weak_ptr<detail::RoutineRecord> record_;
};

}  // namespace engine
