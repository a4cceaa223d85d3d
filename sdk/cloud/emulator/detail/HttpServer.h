#pragma once
// The emulator's HTTP/1.1 server on 127.0.0.1, on Boost.Asio with Beast's request parser
// (HttpRequestParser). One event loop ("cloud-emulator") per usable core; each connection stays on the
// loop that accepted it and never blocks it: reads, writes (headers and sendfile for large files) and
// deadlines (a request's head from its first byte, its body from the head's end, an idle connection, an
// answer) are all waited for by the loop, so a slow, idle or unread connection costs a buffer, never a
// thread. Answers that may block (mayBlock: writes to disk, injected delays) are made by a pool of
// "cloud-http" threads (made as needed, up to a cap) and written by the connection's loop.
//
// Ownership: Start() returns the only owner; destroying it stops the server. Thread safety: Stop() from any
// thread; the handler is called from many threads at once.

#include "sdk/cloud/emulator/detail/HttpExchange.h"
#include "sdk/cloud/emulator/detail/HttpRequestParser.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace sdk::cloud::emulator_detail {

struct HttpServerSettings {
    uint16_t port = 0;  // 0: a free one
    HttpParseLimits limits;
    std::chrono::milliseconds headerTimeout{10'000};  // a request's line and headers, from its first byte
    std::chrono::milliseconds bodyTimeout{60'000};    // its body, from the end of its headers
    std::chrono::milliseconds idleTimeout{30'000};    // a kept-alive connection with no request
    std::chrono::milliseconds writeTimeout{30'000};   // one answer
    size_t keepAliveRequests = 1000;                  // then the connection is closed
    size_t maxConnections = 1024;                     // further ones are closed at once
    size_t loops = 0;                                 // event loops; 0: one per usable core
    size_t maxWorkers = 64;                           // answers that may block, made at once
    // Bytes of requests being received at once, in all connections, counted as they arrive (chunked
    // bodies raw and decoded); the request that passes it gets 503.
    size_t maxBufferedBodyBytes = size_t(1) << 30;
    // Whether the answer to a request may block (disk writes, waits): made off the loops. Empty: never.
    std::function<bool(const HttpRequest&)> mayBlock;
    // Called with the bound port before any connection is served (on the starting thread).
    std::function<void(uint16_t)> onListening;
};

class HttpServer {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;
    using Log = std::function<void(std::string_view)>;

    static std::unique_ptr<HttpServer> Start(HttpServerSettings settings, Handler handler, Log log,
                                             std::string* error);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    uint16_t port() const;
    // Stops accepting, closes every connection (requests being answered finish first) and joins the
    // threads. Idempotent.
    void Stop();

    struct Impl;

private:
    explicit HttpServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace sdk::cloud::emulator_detail
