#pragma once
// What the typed JSON requests of UtilModule::Network share: their fixed time-out, the error a failed
// request carries, and the one exchange both send.

#include <stdexcept>
#include <string>

#include "engine/tasks/Task.h"
#include "engine/web/HttpTransport.h"

namespace UtilModule::Network {

// The fixed whole-request time-out of Get and Post. Generous on purpose: these are general requests of
// unknown size on a phone's line, and the cloud reads that must be quick carry their own 5 s limit.
inline constexpr double kRequestTimeoutSeconds = 30.0;

// A request that did not end in a 2xx answer: a bad address, a network error, a time-out (kind) or a
// status outside 200-299 (statusCode). The message names the request without its query.
class HttpRequestException : public std::runtime_error {
public:
    HttpRequestException(const std::string& message, long statusCode, engine::HttpErrorKind kind)
        : std::runtime_error(message), statusCode_(statusCode), kind_(kind) {}

    long StatusCode() const { return statusCode_; }  // 0 when no answer arrived
    engine::HttpErrorKind Kind() const { return kind_; }

private:
    long statusCode_;
    engine::HttpErrorKind kind_;
};

namespace detail {

// One exchange with its own client: the body of a 2xx answer, or the task fails with
// HttpRequestException. A POST sends body as "text/plain; charset=utf-8".
engine::Task<std::string> SendForTextAsync(std::string method, std::string requestPath, std::string body,
                                           double timeoutSeconds);

}  // namespace detail

}  // namespace UtilModule::Network
