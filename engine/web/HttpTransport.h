#pragma once
// The one place the engine talks HTTP: many requests in flight on one worker thread, connections reused.
//
// Ownership: whoever constructs an HttpTransport owns it; Shared() is the process-wide one, which lives
// until static destruction (call Shutdown() before exit to settle its requests earlier).
// Thread safety: every member may be called from any thread. Callbacks (onDone, onProgress) run on the
// transport's worker thread ("vellora-http"), so they must hand results elsewhere themselves (e.g. post
// to the main thread) and must not block for long: they hold up every other transfer.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct HttpRequest {
    std::string method = "GET";  // GET, POST, PUT, PATCH, DELETE, HEAD
    std::string url;             // http:// or https:// only
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double timeoutSeconds = 30.0;         // whole request: connect + transfer + body; 0 = none
    double connectTimeoutSeconds = 10.0;  // 0 = libcurl's default
    // Worker thread, each time the received byte count grows; total is 0 while unknown.
    std::function<void(std::uint64_t received, std::uint64_t total)> onProgress;
};

enum class HttpErrorKind {
    None,
    ConnectionFailed,  // refused, name not resolved, dropped, empty reply, cut short
    TimedOut,
    Cancelled,  // Cancel(), Shutdown() or the transport's destruction
    TooLarge,   // body over Options::maxBodyBytes
    Other,      // bad URL or method, TLS, anything else
};

const char* ToString(HttpErrorKind kind);

struct HttpResponse {
    long status = 0;  // 0 when no HTTP answer arrived
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // names as received, in order
    HttpErrorKind error = HttpErrorKind::None;
    std::string errorMessage;   // readable reason; the URL in it is redacted (no query, no user info)
    double elapsedSeconds = 0;  // from Send to completion

    bool ok() const { return error == HttpErrorKind::None && status >= 200 && status < 300; }
    std::optional<std::string> Header(std::string_view name) const;  // case-insensitive; first match
};

struct HttpTransportOptions {
    std::size_t maxBodyBytes = 512u * 1024u * 1024u;  // larger answers fail with TooLarge
    long maxConnectionsPerHost = 8;  // further requests to that host queue for a free connection; 0 = no cap
    std::string userAgent = "Vellora";
    bool followRedirects = false;
    long maxRedirects = 10;  // when followRedirects
};

class HttpTransport {
public:
    using RequestId = std::uint64_t;
    using Options = HttpTransportOptions;

    static HttpTransport& Shared();  // created on first use

    explicit HttpTransport(Options options = {});
    ~HttpTransport();  // Shutdown(); must not run on the worker thread (i.e. inside a callback)
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // onDone runs exactly once on the worker thread; after Shutdown() it runs at once on the caller's
    // thread, with Cancelled. onDone may be empty.
    RequestId Send(HttpRequest request, std::function<void(HttpResponse)> onDone);
    // onDone then runs once with Cancelled, unless the request already completed. Unknown ids are ignored.
    void Cancel(RequestId id);
    // Completes everything in flight with Cancelled and stops the worker; returns once all onDone have
    // run (except when called from a callback, where it only asks). Idempotent.
    void Shutdown();
    std::size_t inFlight() const;  // sent and not yet completed
    // Blocks until every request sent so far has completed and its onDone has returned (so whatever it
    // posted to the main thread is queued), or until `deadline`; true when none is left. Any thread but
    // the worker's.
    bool WaitUntilIdle(std::chrono::steady_clock::time_point deadline) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
