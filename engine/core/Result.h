#pragma once
// Result<T>: the outcome of an operation that can fail for reasons outside the program (network, disk,
// decode, camera, a missing object): a value, or an Error saying what kind of failure and why.
//
// The engine's and the SDKs' operations on the visitor's roads return one (wrapped in a Task when they
// wait), and completion events pass it on, so a caller is never told "done" for something that was not.
// A broken precondition is a programmer error and asserts instead.
// Thread safety: a plain value; usable from any thread, like the T it holds.

#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace engine {

enum class ErrorCode {
    Failed,    // no finer kind applies
    Offline,   // the device reports no network at all
    NotFound,  // the object, file or node asked for does not exist
    Refused,   // no access, or a server answered with a non-success status
    Timeout,
    Network,   // no answer: the connection failed or dropped
    BadData,   // an answer or a file that does not read as what it should be
    BadInput,  // the request itself is unusable (a name that maps to no place)
    Canceled,
};

const char* ToString(ErrorCode code);

struct Error {
    ErrorCode code = ErrorCode::Failed;
    std::string message;  // readable reason, for log lines

    bool Is(ErrorCode c) const { return code == c; }
};

inline std::ostream& operator<<(std::ostream& out, const Error& error) {
    return out << ToString(error.code) << ": " << error.message;
}

template <typename T>
struct Result {
    std::optional<T> value;
    Error error;  // meaningful only without a value

    static Result Ok(T v) { return Result{std::move(v), {}}; }
    static Result Fail(Error e) { return Result{std::nullopt, std::move(e)}; }
    static Result Fail(std::string reason, ErrorCode code = ErrorCode::Failed) {
        return Fail(Error{code, std::move(reason)});
    }

    bool ok() const { return value.has_value(); }
    explicit operator bool() const { return ok(); }
    T& operator*() & { return *value; }
    const T& operator*() const& { return *value; }
    T&& operator*() && { return std::move(*value); }
    T* operator->() { return &*value; }
    const T* operator->() const { return &*value; }
};

template <>
struct Result<void> {
    bool succeeded = false;
    Error error;  // meaningful only when it did not succeed

    static Result Ok() { return Result{true, {}}; }
    static Result Fail(Error e) { return Result{false, std::move(e)}; }
    static Result Fail(std::string reason, ErrorCode code = ErrorCode::Failed) {
        return Fail(Error{code, std::move(reason)});
    }

    bool ok() const { return succeeded; }
    explicit operator bool() const { return ok(); }
};

}  // namespace engine
