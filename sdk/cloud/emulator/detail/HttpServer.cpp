// Index: replies on the wire, connections, the reading thread (accept, read, deadlines), the answering
// pool, start and stop.

#include "sdk/cloud/emulator/detail/HttpServer.h"

#include "sdk/cloud/emulator/detail/Codec.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace sdk::cloud::emulator_detail {
namespace {

using Clock = std::chrono::steady_clock;

// How long an answering thread waits for the next request of its connection before handing the
// connection back to the reading thread: long enough for a client's next request in a row, short enough
// that an idle connection does not hold a thread.
constexpr auto kLinger = std::chrono::milliseconds(2);
constexpr auto kSweepEvery = std::chrono::milliseconds(50);
// Requests a worker answers in a row on one connection while others wait for a worker.
constexpr size_t kTurn = 8;
// Bodies up to this size are copied behind the headers and sent in one write; larger files go by sendfile.
constexpr uint64_t kInlineFileBytes = 256 * 1024;

const char* Reason(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 416:
            return "Range Not Satisfiable";
        case 417:
            return "Expectation Failed";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return status < 400 ? "OK" : status < 500 ? "Client Error" : "Server Error";
    }
}

std::string ErrorBody(int status) {
    std::string message = Reason(status);
    message += '.';
    return nlohmann::json{{"error", {{"code", status}, {"message", message}}}}.dump();
}

bool SafeHeaderText(std::string_view text) {
    return text.find_first_of("\r\n") == std::string_view::npos;
}

// Status line and headers. Content-Length is the body's size even for HEAD, as a GET would send.
std::string Head(const HttpReply& reply, uint64_t bodySize, bool keepAlive) {
    std::string out;
    out.reserve(256);
    out += "HTTP/1.1 ";
    out += std::to_string(reply.status);
    out += ' ';
    out += Reason(reply.status);
    out += "\r\n";
    if (reply.status != 204 && reply.status != 304 && reply.status >= 200) {
        out += "Content-Type: ";
        out += reply.contentType;
        out += "\r\nContent-Length: ";
        out += std::to_string(bodySize);
        out += "\r\n";
    }
    for (const auto& [name, value] : reply.headers) {
        if (!SafeHeaderText(name) || !SafeHeaderText(value)) continue;
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return out;
}

// Lenient as browsers and the library before us were: a broken escape stays as sent.
std::string DecodePath(std::string_view raw) {
    auto decoded = PercentDecode(raw);
    return decoded ? std::move(*decoded) : std::string(raw);
}

}  // namespace

// ---- connections ----

struct Connection {
    enum class Waiting { Idle, Head, Body };

    int fd = -1;
    std::string peer;  // the client's address
    std::string in;    // received and not yet consumed
    HttpRequestParser parser;
    Waiting waiting = Waiting::Idle;
    Clock::time_point deadline;
    size_t served = 0;
    bool continueSent = false;
    int refuse = 0;                   // a protocol error to answer before closing
    size_t reserved = 0;              // of the server's body budget, for the request being received
    std::atomic<bool> parked{false};  // owned by the reading thread (in epoll) rather than a worker

    explicit Connection(HttpParseLimits limits) : parser(limits) {}
};

struct HttpServer::Impl {
    HttpServerSettings settings;
    Handler handler;
    Log log;
    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1;
    int spareFd = -1;  // given up to answer a connection 503 when the process is out of descriptors
    bool listenerPaused = false;
    bool outOfDescriptors = false;  // logged once per episode
    uint16_t port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<size_t> reservedBodies{0};
    std::thread reader;

    std::mutex connectionsMutex;
    std::unordered_map<int, std::shared_ptr<Connection>> connections;

    std::mutex queueMutex;
    std::condition_variable queueSignal;
    std::deque<std::shared_ptr<Connection>> queue;
    std::atomic<size_t> queued{0};  // queue.size(), read without the lock
    std::vector<std::thread> workers;
    size_t idleWorkers = 0;

    ~Impl() {
        for (const int fd : {listenFd, epollFd, wakeFd, spareFd}) {
            if (fd >= 0) ::close(fd);
        }
    }

    bool Listen(std::string* error);
    void ReadLoop();
    void Accept();
    void RefuseForLackOfDescriptors();
    void OnReadable(const std::shared_ptr<Connection>& connection);
    void Sweep();
    void Park(const std::shared_ptr<Connection>& connection);
    void Dispatch(std::shared_ptr<Connection> connection);
    void Work();
    void Serve(const std::shared_ptr<Connection>& connection);
    enum class Next { Ready, Wait, Closed };
    Next Advance(Connection& connection, bool fromWorker);
    bool Answer(Connection& connection, HttpReply& reply, bool headOnly, bool keepAlive);
    bool SendAll(int fd, std::string_view bytes, Clock::time_point deadline, int flags = 0);
    void RefuseAndClose(Connection& connection, int status);
    void RefuseLingering(Connection& connection);
    void LingeringClose(Connection& connection);
    void Close(Connection& connection);
    void Release(Connection& connection);
    static ssize_t ReadSome(Connection& connection, int flags);
};

ssize_t HttpServer::Impl::ReadSome(Connection& connection, int flags) {
    // Into a scratch buffer, then appended: growing the string first would zero 64 KB per read.
    thread_local std::vector<char> scratch(64 * 1024);
    ssize_t got;
    do {
        got = ::recv(connection.fd, scratch.data(), scratch.size(), flags);
    } while (got < 0 && errno == EINTR);
    if (got > 0) connection.in.append(scratch.data(), size_t(got));
    return got;
}

void HttpServer::Impl::Release(Connection& connection) {
    reservedBodies -= connection.reserved;
    connection.reserved = 0;
}

void HttpServer::Impl::Close(Connection& connection) {
    Release(connection);
    {
        std::lock_guard lock(connectionsMutex);
        connections.erase(connection.fd);
    }
    ::shutdown(connection.fd, SHUT_RDWR);
    ::close(connection.fd);
}

void HttpServer::Impl::RefuseAndClose(Connection& connection, int status) {
    HttpReply reply;
    reply.status = status;
    reply.body = ErrorBody(status);
    const std::string wire = Head(reply, reply.body.size(), false) + reply.body;
    // Best effort and never blocking: the reading thread calls this too.
    [[maybe_unused]] const ssize_t sent =
        ::send(connection.fd, wire.data(), wire.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    Close(connection);
}

void HttpServer::Impl::RefuseLingering(Connection& connection) {
    HttpReply reply;
    reply.status = connection.refuse;
    reply.body = ErrorBody(connection.refuse);
    const auto now = Clock::now();
    if (SendAll(connection.fd, Head(reply, reply.body.size(), false) + reply.body,
                now + settings.writeTimeout)) {
        LingeringClose(connection);
        return;
    }
    Close(connection);
}

void HttpServer::Impl::LingeringClose(Connection& connection) {
    // Our side ends first and what the client still sends is read and dropped until it closes too: a
    // close with input unread would reset the connection, and the client lose answers it has not read.
    ::shutdown(connection.fd, SHUT_WR);
    constexpr size_t kMaxDrained = size_t(64) << 20;
    const auto until = Clock::now() + std::chrono::seconds(1);
    size_t drained = 0;
    char sink[16384];
    while (drained < kMaxDrained && Clock::now() < until) {
        const ssize_t got = ::recv(connection.fd, sink, sizeof sink, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
        if (got > 0) drained += size_t(got);
    }
    Close(connection);
}

// Parses what has arrived; answers protocol errors; says whether a whole request is ready.
HttpServer::Impl::Next HttpServer::Impl::Advance(Connection& connection, bool fromWorker) {
    const auto status = connection.parser.Parse(connection.in);
    if (status == HttpRequestParser::Status::Error) {
        // The client may still be sending: a worker answers, then drains before closing, so the answer is
        // not lost to a reset.
        connection.refuse = connection.parser.errorStatus();
        if (fromWorker) {
            RefuseLingering(connection);
            return Next::Closed;
        }
        return Next::Ready;
    }
    // Many bodies arriving at once must not outgrow memory together: what each holds is counted as it
    // arrives (an announced length costs nothing until its bytes come), a chunked one raw and decoded.
    const size_t holding =
        connection.parser.headComplete() ? connection.in.size() + connection.parser.decodedBytes() : 0;
    if (holding > connection.reserved) {
        const size_t more = holding - connection.reserved;
        if (reservedBodies.fetch_add(more) + more >
            std::max(settings.maxBufferedBodyBytes, settings.limits.maxBodyBytes)) {
            reservedBodies -= more;
            // What it holds is dropped with the answer (the rest is drained unread): others go on.
            Release(connection);
            connection.refuse = 503;
            if (fromWorker) {
                RefuseLingering(connection);
                return Next::Closed;
            }
            return Next::Ready;
        }
        connection.reserved = holding;
    }
    if (status == HttpRequestParser::Status::Complete) return Next::Ready;
    const auto now = Clock::now();
    if (connection.parser.headComplete()) {
        if (connection.waiting != Connection::Waiting::Body) {
            connection.waiting = Connection::Waiting::Body;
            connection.deadline = now + settings.bodyTimeout;
        }
        if (connection.parser.expectsContinue() && !connection.continueSent) {
            connection.continueSent = true;
            constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            if (fromWorker) {
                if (!SendAll(connection.fd, kContinue, now + settings.writeTimeout)) {
                    Close(connection);
                    return Next::Closed;
                }
            } else {
                [[maybe_unused]] const ssize_t sent =
                    ::send(connection.fd, kContinue.data(), kContinue.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            }
        }
    } else if (!connection.in.empty() && connection.waiting == Connection::Waiting::Idle) {
        connection.waiting = Connection::Waiting::Head;
        connection.deadline = now + settings.headerTimeout;
    }
    // Acknowledge the part received now: a client that sends headers and body in two writes under Nagle
    // would otherwise wait out our delayed ACK (40 ms) before sending the rest.
    if (!connection.in.empty()) {
        int yes = 1;
        ::setsockopt(connection.fd, IPPROTO_TCP, TCP_QUICKACK, &yes, sizeof yes);
    }
    return Next::Wait;
}

// ---- the reading thread ----

bool HttpServer::Impl::Listen(std::string* error) {
    const auto fail = [&](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd < 0) return fail(std::string("cannot open a socket: ") + std::strerror(errno));
    // SO_REUSEADDR only: SO_REUSEPORT would let a second emulator share the port instead of failing.
    int yes = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(settings.port);
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd, 1024) != 0) {
        return fail("cannot listen on 127.0.0.1:" + std::to_string(settings.port) + " (in use?)");
    }
    socklen_t length = sizeof address;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);

    epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (epollFd < 0 || wakeFd < 0) return fail(std::string("cannot poll: ") + std::strerror(errno));
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = nullptr;  // the listener
    ::epoll_ctl(epollFd, EPOLL_CTL_ADD, listenFd, &event);
    event.data.ptr = &wakeFd;
    ::epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &event);
    return true;
}

void HttpServer::Impl::Accept() {
    for (;;) {
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&from), &fromLength, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE) RefuseForLackOfDescriptors();
            return;  // EAGAIN: nothing more waits
        }
        outOfDescriptors = false;
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // Blocking reads by workers wait at most the linger; the reading thread never blocks (MSG_DONTWAIT).
        timeval linger{0, int(std::chrono::microseconds(kLinger).count())};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &linger, sizeof linger);
        timeval send{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send);
        auto connection = std::make_shared<Connection>(settings.limits);
        connection->fd = fd;
        char text[INET6_ADDRSTRLEN] = "";
        if (from.ss_family == AF_INET) {
            ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&from)->sin_addr, text, sizeof text);
        } else if (from.ss_family == AF_INET6) {
            ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&from)->sin6_addr, text, sizeof text);
        }
        connection->peer = text;
        {
            std::lock_guard lock(connectionsMutex);
            if (connections.size() >= settings.maxConnections) {
                ::close(fd);
                continue;
            }
            connections.emplace(fd, connection);
        }
        connection->waiting = Connection::Waiting::Idle;
        connection->deadline = Clock::now() + settings.headerTimeout;
        Park(connection);
    }
}

void HttpServer::Impl::RefuseForLackOfDescriptors() {
    // A waiting connection left in the backlog would wake epoll again at once, for ever: the spare
    // descriptor makes room to take it and answer 503.
    if (!outOfDescriptors) log("out of file descriptors: new connections get 503");
    outOfDescriptors = true;
    if (spareFd >= 0) {
        ::close(spareFd);
        spareFd = -1;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            HttpReply reply;
            reply.status = 503;
            reply.body = ErrorBody(503);
            const std::string wire = Head(reply, reply.body.size(), false) + reply.body;
            [[maybe_unused]] const ssize_t sent =
                ::send(fd, wire.data(), wire.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            ::close(fd);
        }
        spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && spareFd >= 0) return;
    }
    // Not even the spare is left: the listener rests until the next sweep instead of spinning.
    if (!listenerPaused && ::epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr) == 0) listenerPaused = true;
}

void HttpServer::Impl::Park(const std::shared_ptr<Connection>& connection) {
    connection->parked.store(true, std::memory_order_release);
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    event.data.ptr = connection.get();
    if (::epoll_ctl(epollFd, EPOLL_CTL_MOD, connection->fd, &event) != 0 &&
        ::epoll_ctl(epollFd, EPOLL_CTL_ADD, connection->fd, &event) != 0) {
        connection->parked = false;
        Close(*connection);
    }
}

void HttpServer::Impl::OnReadable(const std::shared_ptr<Connection>& connection) {
    // Taking the connection back from epoll: the acquire pairs with Park's release, so what the worker
    // wrote before parking is seen here (a re-arm by EPOLL_CTL_MOD is not a fence a race checker sees).
    connection->parked.exchange(false, std::memory_order_acq_rel);
    for (;;) {
        const ssize_t got = ReadSome(*connection, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            Close(*connection);
            return;
        }
        if (got < 0) break;
        // Checked after every read, so an oversized head or body is refused before it is all read.
        switch (Advance(*connection, false)) {
            case Next::Ready:
                Dispatch(connection);
                return;
            case Next::Closed:
                return;
            case Next::Wait:
                break;
        }
    }
    Park(connection);
}

void HttpServer::Impl::Sweep() {
    const auto now = Clock::now();
    std::vector<std::shared_ptr<Connection>> expired;
    {
        std::lock_guard lock(connectionsMutex);
        for (const auto& [fd, connection] : connections) {
            if (connection->parked.load(std::memory_order_acquire) && connection->deadline <= now) {
                expired.push_back(connection);
            }
        }
    }
    for (const auto& connection : expired) {
        // Out of epoll first, so no event for it is handled after this.
        ::epoll_ctl(epollFd, EPOLL_CTL_DEL, connection->fd, nullptr);
        connection->parked = false;
        if (connection->waiting == Connection::Waiting::Idle) {
            Close(*connection);
        } else {
            RefuseAndClose(*connection, 408);
        }
    }
}

void HttpServer::Impl::ReadLoop() {
    pthread_setname_np(pthread_self(), "cloud-emulator");
    std::vector<epoll_event> events(256);
    auto nextSweep = Clock::now() + kSweepEvery;
    while (!stopping.load()) {
        const int timeout = int(std::max<int64_t>(
            1, std::chrono::duration_cast<std::chrono::milliseconds>(nextSweep - Clock::now()).count()));
        const int count = ::epoll_wait(epollFd, events.data(), int(events.size()), timeout);
        for (int i = 0; i < count; ++i) {
            void* ptr = events[size_t(i)].data.ptr;
            if (ptr == nullptr) {
                Accept();
            } else if (ptr == &wakeFd) {
                uint64_t value;
                [[maybe_unused]] const ssize_t got = ::read(wakeFd, &value, sizeof value);
            } else {
                std::shared_ptr<Connection> connection;
                {
                    std::lock_guard lock(connectionsMutex);
                    const auto it = connections.find(static_cast<Connection*>(ptr)->fd);
                    if (it != connections.end() && it->second.get() == ptr) connection = it->second;
                }
                if (connection) OnReadable(connection);
            }
        }
        if (Clock::now() >= nextSweep) {
            if (listenerPaused) {
                if (spareFd < 0) spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                epoll_event event{};
                event.events = EPOLLIN;
                event.data.ptr = nullptr;
                if (::epoll_ctl(epollFd, EPOLL_CTL_ADD, listenFd, &event) == 0) listenerPaused = false;
            }
            Sweep();
            nextSweep = Clock::now() + kSweepEvery;
        }
    }
}

// ---- the answering pool ----

void HttpServer::Impl::Dispatch(std::shared_ptr<Connection> connection) {
    std::unique_lock lock(queueMutex);
    queue.push_back(std::move(connection));
    queued.store(queue.size(), std::memory_order_relaxed);
    if (idleWorkers == 0 && workers.size() < settings.maxWorkers) {
        workers.emplace_back([this] { Work(); });
    }
    lock.unlock();
    queueSignal.notify_one();
}

void HttpServer::Impl::Work() {
    pthread_setname_np(pthread_self(), "cloud-http");
    for (;;) {
        std::shared_ptr<Connection> connection;
        {
            std::unique_lock lock(queueMutex);
            ++idleWorkers;
            queueSignal.wait(lock, [this] { return stopping.load() || !queue.empty(); });
            --idleWorkers;
            if (queue.empty()) return;
            connection = std::move(queue.front());
            queue.pop_front();
            queued.store(queue.size(), std::memory_order_relaxed);
        }
        if (stopping.load()) {
            Close(*connection);
            continue;
        }
        Serve(connection);
    }
}

bool HttpServer::Impl::SendAll(int fd, std::string_view bytes, Clock::time_point deadline, int flags) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), flags | MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(size_t(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && Clock::now() < deadline) continue;
        return false;
    }
    return true;
}

bool HttpServer::Impl::Answer(Connection& connection, HttpReply& reply, bool headOnly, bool keepAlive) {
    const auto deadline = Clock::now() + settings.writeTimeout;
    const bool noBody = reply.status == 204 || reply.status == 304;
    const uint64_t size = noBody ? 0 : reply.file ? reply.file->size : reply.body.size();
    std::string wire = Head(reply, size, keepAlive);
    if (headOnly || noBody || size == 0) return SendAll(connection.fd, wire, deadline);
    if (!reply.file) {
        wire += reply.body;
        return SendAll(connection.fd, wire, deadline);
    }
    if (size <= kInlineFileBytes) {
        const size_t headSize = wire.size();
        wire.resize(headSize + size);
        size_t have = 0;
        while (have < size) {
            const ssize_t got = ::pread(reply.file->fd, wire.data() + headSize + have, size - have,
                                        off_t(reply.file->offset + have));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;  // the file shrank under us: the client sees a short body
            have += size_t(got);
        }
        return SendAll(connection.fd, wire, deadline);
    }
    if (!SendAll(connection.fd, wire, deadline, MSG_MORE)) return false;
    off_t offset = off_t(reply.file->offset);
    const uint64_t end = reply.file->offset + size;
    while (uint64_t(offset) < end) {
        const ssize_t sent =
            ::sendfile(connection.fd, reply.file->fd, &offset, size_t(end - uint64_t(offset)));
        if (sent > 0) continue;
        if (sent < 0 &&
            (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && Clock::now() < deadline)))
            continue;
        return false;
    }
    return true;
}

void HttpServer::Impl::Serve(const std::shared_ptr<Connection>& connection) {
    Connection& c = *connection;
    size_t turn = 0;
    for (;;) {
        if (c.refuse != 0) {
            RefuseLingering(c);
            return;
        }
        HttpRequestParser& parser = c.parser;
        const std::string& target = parser.target();
        const size_t question = target.find('?');
        HttpRequest request;
        request.method = parser.method() == "HEAD" ? "GET" : parser.method();
        request.rawPath = target.substr(0, question);
        request.path = DecodePath(request.rawPath);
        if (question != std::string::npos) {
            for (auto& [name, value] : ParseFormBody(std::string_view(target).substr(question + 1))) {
                request.query.emplace(name, value);
            }
        }
        request.header = [&parser](std::string_view name) { return parser.Header(name); };
        request.body = parser.Body(c.in);
        request.remoteAddress = c.peer;

        HttpReply reply;
        try {
            reply = handler(request);
        } catch (const std::exception& e) {
            log("internal error on " + request.method + " " + request.path + ": " + e.what());
            reply = HttpReply{};
            reply.status = 500;
            reply.body = ErrorBody(500);
        }
        // The body has been handled: its share of the budget is free before the client hears the answer,
        // so a request it sends next is not refused for a body that is already in.
        Release(c);
        if (reply.drop) {
            Close(c);
            return;
        }
        const bool keepAlive =
            parser.keepAlive() && ++c.served < settings.keepAliveRequests && !stopping.load();
        const bool sent = Answer(c, reply, parser.method() == "HEAD", keepAlive);
        reply = HttpReply{};  // the file closes before the connection waits
        if (!sent) {
            Close(c);
            return;
        }
        if (!keepAlive) {
            LingeringClose(c);
            return;
        }
        c.in.erase(0, parser.consumed());
        parser.Reset();
        c.waiting = Connection::Waiting::Idle;
        c.continueSent = false;

        // The next request: already here (pipelined), or about to be; otherwise the connection waits in
        // epoll.
        Next next = c.in.empty() ? Next::Wait : Advance(c, true);
        // Others waiting for a worker go first once this one has had a turn: it queues again behind them
        // (its next request already here) or waits in epoll, rather than keep the worker while its client
        // sends more.
        const bool othersWaiting = ++turn >= kTurn && queued.load(std::memory_order_relaxed) > 0;
        if (othersWaiting && next == Next::Ready) {
            Dispatch(connection);
            return;
        }
        if (next == Next::Wait) {
            const ssize_t got = ReadSome(c, othersWaiting ? MSG_DONTWAIT : 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                Close(c);
                return;
            }
            if (got > 0) next = Advance(c, true);
        }
        if (next == Next::Closed) return;
        if (next == Next::Wait) {
            if (c.waiting == Connection::Waiting::Idle) c.deadline = Clock::now() + settings.idleTimeout;
            Park(connection);
            return;
        }
    }
}

// ---- start and stop ----

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpServer::~HttpServer() {
    Stop();
}

std::unique_ptr<HttpServer> HttpServer::Start(HttpServerSettings settings, Handler handler, Log log,
                                              std::string* error) {
    auto impl = std::make_unique<Impl>();
    impl->settings = settings;
    impl->settings.maxWorkers = std::max<size_t>(impl->settings.maxWorkers, 1);
    impl->handler = std::move(handler);
    impl->log = log ? std::move(log) : Log([](std::string_view) {});
    if (!impl->Listen(error)) return nullptr;
    if (impl->settings.onListening) impl->settings.onListening(impl->port);
    Impl* raw = impl.get();
    impl->reader = std::thread([raw] { raw->ReadLoop(); });
    return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

uint16_t HttpServer::port() const {
    return impl_->port;
}

void HttpServer::Stop() {
    Impl& impl = *impl_;
    if (impl.stopping.exchange(true)) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t wrote = ::write(impl.wakeFd, &one, sizeof one);
    if (impl.reader.joinable()) impl.reader.join();
    ::close(impl.listenFd);
    impl.listenFd = -1;
    // Workers waiting on a read or write of their connection return at once.
    {
        std::lock_guard lock(impl.connectionsMutex);
        for (const auto& [fd, connection] : impl.connections) ::shutdown(fd, SHUT_RDWR);
    }
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(impl.queueMutex);
        workers = std::move(impl.workers);
    }
    impl.queueSignal.notify_all();
    for (std::thread& worker : workers) worker.join();
    std::lock_guard lock(impl.connectionsMutex);
    for (const auto& [fd, connection] : impl.connections) ::close(fd);
    impl.connections.clear();
}

}  // namespace sdk::cloud::emulator_detail
