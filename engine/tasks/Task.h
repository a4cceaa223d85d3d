#pragma once
// Task<T>: an asynchronous operation whose continuations run on the main thread.
//
// A function returning Task<T> is a coroutine that starts eagerly and may `co_await` other tasks.
// Whoever awaits a task resumes on the main thread: inline when the task completes there, posted through
// MainThread otherwise. Exceptions travel to the awaiter; a faulted task that nobody observes logs its
// exception when the last reference to it goes away, so a fire-and-forget call never loses an error.
//
// Ownership: the coroutine frame owns itself and frees itself on completion; Task objects share the
// result. Thread safety: completion (TaskCompletionSource) may happen on any thread; awaiting and
// reading results belong to the main thread.

#include <coroutine>
#include <exception>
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
#include "engine/tasks/MainThread.h"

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
        if (error_ && !observed_) LogUnobservedTaskError(error_);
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

    // Registers the awaiter. False when the task is already done (the awaiter goes on at once).
    bool Await(std::coroutine_handle<> continuation) {
        std::lock_guard lock(mutex_);
        if (done_) return false;
        continuations_.push_back(continuation);
        return true;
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
        std::vector<std::coroutine_handle<>> waiting;
        {
            std::lock_guard lock(mutex_);
            if (done_) return false;
            store();
            done_ = true;
            waiting.swap(continuations_);
        }
        const bool onMain = MainThread::IsMainThread();
        for (auto handle : waiting) {
            if (onMain) {
                handle.resume();
            } else {
                MainThread::Post([handle] { handle.resume(); });
            }
        }
        return true;
    }

    mutable std::mutex mutex_;
    bool done_ = false;
    bool observed_ = false;
    std::optional<TaskValue<T>> value_;
    std::exception_ptr error_;
    std::vector<std::coroutine_handle<>> continuations_;
};

template <typename T>
struct TaskPromise;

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

    auto operator co_await() const noexcept {
        struct Awaiter {
            std::shared_ptr<State> state;
            bool await_ready() const { return state->IsDone(); }
            bool await_suspend(std::coroutine_handle<> h) { return state->Await(h); }
            decltype(auto) await_resume() {
                if constexpr (std::is_void_v<T>) {
                    state->Get();
                } else {
                    return std::move(state->Get());
                }
            }
        };
        return Awaiter{state_};
    }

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

template <typename T>
struct TaskPromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    std::optional<TaskValue<T>> result;
    std::exception_ptr error;

    Task<T> get_return_object() { return Task<T>(state); }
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
};

template <typename T>
struct TaskPromise : TaskPromiseBase<T> {
    template <typename U>
    void return_value(U&& value) {
        this->result.emplace(std::forward<U>(value));
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase<void> {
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
    bool TrySetCanceled() { return TrySetException(std::make_exception_ptr(TaskCanceledError())); }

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
