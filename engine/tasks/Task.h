#pragma once
// Task<T>: an asynchronous operation whose continuations run on the main thread.
//
// A function returning Task<T> is a coroutine that starts eagerly and may `co_await` other tasks.
// Whoever awaits a task resumes on the main thread: inline when the task completes there, posted through
// MainThread otherwise. Exceptions travel to the awaiter; a faulted task that nobody observes logs its
// exception when the last reference to it goes away, so a fire-and-forget call never loses an error.
//
// Ownership: a task started on the main thread while a player runs is owned by the player's
// TaskScheduler, which frees it on completion and ends it when nobody will resume it (at shutdown, or
// when its owner object died). A member coroutine of an engine::Object (anything with `lifetime()`) is
// owned by that object too: once the object is destroyed the task stops at its next await, completing
// as canceled, so the body never runs on a dead `this`. Ending a suspended task abandons what it awaited;
// an operation nobody waits for any more is canceled (TaskCompletionSource::SetAbandonHandler).
// Elsewhere (no player, another thread) the frame owns itself and frees itself on completion.
// Task objects share the result.
// Thread safety: completion (TaskCompletionSource) may happen on any thread; awaiting and reading
// results belong to the main thread.

#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/services/Debug.h"
#include "engine/tasks/Lifetime.h"
#include "engine/tasks/MainThread.h"
#include "engine/tasks/TaskScheduler.h"

namespace engine {

class TaskCanceledError : public std::runtime_error {
public:
    TaskCanceledError() : std::runtime_error("The task was canceled") {}
};

namespace detail {

void LogUnobservedTaskError(const std::exception_ptr& error);

template <typename T>
using TaskValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
class TaskState {
public:
    ~TaskState() {
        if (error_ && !observed_ && !canceled_) LogUnobservedTaskError(error_);
    }

    bool IsDone() const {
        std::lock_guard lock(mutex_);
        return done_;
    }

    bool SetValue(TaskValue<T> value) {
        return Finish([&] { value_.emplace(std::move(value)); });
    }
    bool SetError(std::exception_ptr error) {
        return Finish([&] { error_ = std::move(error); });
    }
    // Canceled is not a fault: nobody is told of an unobserved cancellation.
    bool SetCanceled() {
        return Finish([&] {
            error_ = std::make_exception_ptr(TaskCanceledError());
            canceled_ = true;
        });
    }

    // Registers the awaiter. False when the task is already done (the awaiter goes on at once).
    bool Await(TaskContinuation continuation) {
        std::lock_guard lock(mutex_);
        if (done_) return false;
        continuations_.push_back(std::move(continuation));
        return true;
    }
    // An awaiter that goes away unresumed (its frame was ended). When it was the last one, the
    // abandon handler learns that nobody waits any more; `holders` counts the Task handles left.
    void Unawait(std::coroutine_handle<> continuation, long holders) {
        std::function<void(long)> abandoned;
        {
            std::lock_guard lock(mutex_);
            if (done_) return;
            std::erase_if(continuations_,
                          [&](const TaskContinuation& c) { return c.handle == continuation; });
            if (continuations_.empty()) abandoned = onAbandoned_;
        }
        if (abandoned) abandoned(holders);
    }
    void SetAbandonHandler(std::function<void(long)> handler) {
        std::lock_guard lock(mutex_);
        if (!done_) onAbandoned_ = std::move(handler);
    }

    TaskValue<T>& Get() {
        std::lock_guard lock(mutex_);
        observed_ = true;
        if (error_) std::rethrow_exception(error_);
        if (!value_) throw std::logic_error("Task result read before completion");
        return *value_;
    }

    std::exception_ptr Error() {
        std::lock_guard lock(mutex_);
        observed_ = true;
        return error_;
    }

    bool HasError() const {
        std::lock_guard lock(mutex_);
        return error_ != nullptr;
    }

private:
    template <typename Store>
    bool Finish(Store store) {
        std::vector<TaskContinuation> waiting;
        std::function<void(long)> abandoned;
        {
            std::lock_guard lock(mutex_);
            if (done_) return false;
            store();
            done_ = true;
            waiting.swap(continuations_);
            abandoned.swap(onAbandoned_);  // released outside the lock
        }
        if (waiting.empty()) return true;
        if (MainThread::IsMainThread()) {
            for (const auto& c : waiting) ResumeContinuation(c);
        } else {
            for (auto& c : waiting) MainThread::Post([c = std::move(c)] { ResumeContinuation(c); });
        }
        return true;
    }

    mutable std::mutex mutex_;
    bool done_ = false;
    bool observed_ = false;
    bool canceled_ = false;
    std::optional<TaskValue<T>> value_;
    std::exception_ptr error_;
    std::vector<TaskContinuation> continuations_;
    std::function<void(long)> onAbandoned_;
};

template <typename T>
struct TaskPromise;

// What `co_await task` suspends on.
template <typename T>
struct TaskAwaiter {
    std::shared_ptr<TaskState<T>> state;
    std::coroutine_handle<> waiting;  // set while suspended here

    explicit TaskAwaiter(std::shared_ptr<TaskState<T>> s) : state(std::move(s)) {}
    TaskAwaiter(TaskAwaiter&& other) noexcept
        : state(std::move(other.state)), waiting(std::exchange(other.waiting, {})) {}
    TaskAwaiter& operator=(TaskAwaiter&&) = delete;
    // Destroyed while suspended: the awaiting frame was ended, so it stops waiting.
    ~TaskAwaiter() {
        if (!waiting || !state) return;
        auto s = std::move(state);
        s->Unawait(waiting, s.use_count());
    }

    bool await_ready() const { return state->IsDone(); }
    template <typename Promise>
    bool await_suspend(std::coroutine_handle<Promise> h) {
        TaskContinuation continuation{h, nullptr};
        if constexpr (requires { h.promise().frame; }) continuation.frame = h.promise().frame;
        if (!state->Await(std::move(continuation))) return false;
        waiting = h;
        return true;
    }
    decltype(auto) await_resume() {
        waiting = {};
        if constexpr (std::is_void_v<T>) {
            state->Get();
        } else {
            return std::move(state->Get());
        }
    }
};

}  // namespace detail

template <typename T = void>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using State = detail::TaskState<T>;

    Task() = default;
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool valid() const { return state_ != nullptr; }
    bool IsCompleted() const { return state_ && state_->IsDone(); }
    bool IsFaulted() const { return IsCompleted() && state_->HasError(); }
    bool IsCompletedSuccessfully() const { return IsCompleted() && !state_->HasError(); }

    // The result (rethrows the task's exception). Only valid once completed.
    decltype(auto) Result() const {
        if constexpr (std::is_void_v<T>) {
            state_->Get();
        } else {
            return (state_->Get());
        }
    }
    // The exception, if any; reading it counts as observing it.
    std::exception_ptr Exception() const { return state_ ? state_->Error() : nullptr; }

    // Marks the task as observed without waiting: for callers that deliberately drop errors.
    void Forget() const {
        if (state_) state_->Error();
    }

    auto operator co_await() const noexcept { return detail::TaskAwaiter<T>(state_); }

    static Task FromResult(detail::TaskValue<T> value) requires(!std::is_void_v<T>) {
        auto state = std::make_shared<State>();
        state->SetValue(std::move(value));
        return Task(state);
    }
    static Task CompletedTask() requires(std::is_void_v<T>) {
        auto state = std::make_shared<State>();
        state->SetValue({});
        return Task(state);
    }
    static Task FromException(std::exception_ptr error) {
        auto state = std::make_shared<State>();
        state->SetError(std::move(error));
        return Task(state);
    }

    const std::shared_ptr<State>& state() const { return state_; }

private:
    std::shared_ptr<State> state_;
};

namespace detail {

// A class whose objects own their member tasks.
template <typename Self>
concept TaskOwner = requires(const Self& self) {
    { self.lifetime() } -> std::convertible_to<const std::shared_ptr<Lifetime>&>;
};

template <typename T>
struct TaskPromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    std::optional<TaskValue<T>> result;
    std::exception_ptr error;
    std::shared_ptr<TaskFrame> frame;  // the scheduler's record; null when unowned

    TaskPromiseBase() = default;
    // A member coroutine (or one whose first parameter is an object): that object owns the task.
    template <typename Self, typename... Args>
    requires TaskOwner<std::remove_cvref_t<Self>>
    explicit TaskPromiseBase(Self& self, Args&...) : owner_(self.lifetime()) {}

    std::suspend_never initial_suspend() noexcept { return {}; }

    // Completes after the body's locals are gone, then frees the frame.
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename Promise>
        void await_suspend(std::coroutine_handle<Promise> h) noexcept {
            auto& promise = h.promise();
            auto state = std::move(promise.state);
            auto error = std::move(promise.error);
            auto result = std::move(promise.result);
            promise.Unadopt();
            h.destroy();
            if (error) {
                state->SetError(std::move(error));
            } else {
                state->SetValue(std::move(*result));
            }
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() { error = std::current_exception(); }

protected:
    // Hands the frame to the running player's scheduler (main thread only).
    void Adopt(std::coroutine_handle<> handle) {
        TaskScheduler* scheduler = TaskScheduler::Current();
        if (!scheduler || !MainThread::IsMainThread()) return;
        frame = std::make_shared<TaskFrame>();
        frame->handle = handle;
        frame->scheduler = scheduler;
        if (owner_) {
            owner_->ownsTasks = true;
            frame->owner = std::move(owner_);
        }
        // Ends the frame where it waits: destroys it (its locals, its await) and completes it canceled.
        frame->end = [handle, task = std::weak_ptr<TaskState<T>>(state)] {
            auto keep = task.lock();  // the promise's reference goes with the frame
            handle.destroy();
            if (keep) keep->SetCanceled();
        };
        // Nobody waits for this task any more and no handle to it is left: it ends at the next safe point.
        state->SetAbandonHandler([weak = std::weak_ptr<TaskFrame>(frame)](long holders) {
            auto record = weak.lock();
            if (!record || !record->alive || holders > 2) return;  // the promise's and the leaving awaiter's
            record->cancelRequested = true;
            if (record->scheduler) record->scheduler->NoteReapNeeded();
        });
        scheduler->Adopt(frame);
    }

public:
    void Unadopt() {
        if (!frame) return;
        frame->alive = false;
        frame->end = nullptr;
        if (frame->scheduler) frame->scheduler->Release(*frame);
        frame.reset();
    }

private:
    std::shared_ptr<Lifetime> owner_;
};

template <typename T>
struct TaskPromise : TaskPromiseBase<T> {
    using TaskPromiseBase<T>::TaskPromiseBase;
    Task<T> get_return_object() {
        this->Adopt(std::coroutine_handle<TaskPromise>::from_promise(*this));
        return Task<T>(this->state);
    }
    template <typename U>
    void return_value(U&& value) {
        this->result.emplace(std::forward<U>(value));
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase<void> {
    using TaskPromiseBase<void>::TaskPromiseBase;
    Task<void> get_return_object() {
        this->Adopt(std::coroutine_handle<TaskPromise>::from_promise(*this));
        return Task<void>(this->state);
    }
    void return_void() { this->result.emplace(); }
};

}  // namespace detail

// Completes a task from a callback, a routine or another thread.
template <typename T = void>
class TaskCompletionSource {
public:
    using State = detail::TaskState<T>;

    TaskCompletionSource() : state_(std::make_shared<State>()) {}

    Task<T> task() const { return Task<T>(state_); }

    bool TrySetResult(detail::TaskValue<T> value = {}) { return state_->SetValue(std::move(value)); }
    bool TrySetException(std::exception_ptr error) { return state_->SetError(std::move(error)); }
    bool TrySetCanceled() { return state_->SetCanceled(); }
    // Runs (once, on the thread of the last awaiter's end) when every awaiter of the task was ended
    // before completion: the place to abort the operation behind it. Dropped once the task completes.
    void SetAbandonHandler(std::function<void()> handler) {
        state_->SetAbandonHandler([handler = std::move(handler)](long) { handler(); });
    }

    void SetResult(detail::TaskValue<T> value = {}) {
        if (!TrySetResult(std::move(value))) throw std::logic_error("Task already completed");
    }
    void SetException(std::exception_ptr error) {
        if (!TrySetException(std::move(error))) throw std::logic_error("Task already completed");
    }

private:
    std::shared_ptr<State> state_;
};

}  // namespace engine
