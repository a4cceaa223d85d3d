#pragma once
// What went wrong with a cloud operation, as a value: a kind to branch on and a readable reason.
// The reason never holds a token, a key or a query string.
//
// Ownership: plain values. Thread safety: share like any other value.

#include <string>

namespace sdk::cloud {

enum class CloudErrorKind {
    None,
    InvalidArgument,   // refused before sending: a bad path, key or credential
    PermissionDenied,  // 401/403: no user, a refused token, or the access rules
    NotFound,          // 404: no such object (or no such database)
    Network,           // no connection, refused, dropped, cut short
    Timeout,           // the operation's whole-request time-out passed
    ServerError,       // 5xx: the service is in trouble
    BadAnswer,         // an answer the client cannot read (not JSON, fields missing, unexpected status)
    Cancelled,         // the transport was shut down or the request cancelled
};

const char* ToString(CloudErrorKind kind);

struct CloudError {
    CloudErrorKind kind = CloudErrorKind::None;
    std::string message;  // readable reason; empty when kind is None
    long status = 0;      // the HTTP status, when an answer arrived

    explicit operator bool() const { return kind != CloudErrorKind::None; }  // true when there is an error
};

}  // namespace sdk::cloud
