// Index: replies on the wire, the answering pool, connections (read, answer, write, close), the loops
// (accept, deadlines), start and stop.

#if defined(__SANITIZE_THREAD__)
// Asio completes handlers inside a fence ThreadSanitizer cannot model (GCC warns); its queues hand them over
// under mutexes, which it does see.
#pragma GCC diagnostic ignored "-Wtsan"
#endif

#include "sdk/cloud/emulator/detail/HttpServer.h"

#include "engine/services/Cores.h"
#include "sdk/cloud/emulator/detail/Codec.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <fcntl.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace sdk::cloud::emulator_detail {
namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr auto kSweepEvery = std::chrono::milliseconds(50);
// Files up to this size are copied behind the headers and sent in one write; larger ones go by sendfile
// (headers first, held back with MSG_MORE), which saves copying them through our memory.
constexpr uint64_t kInlineFileBytes = 2 * 1024;
// Reads one connection makes in a row before the others on its loop get a turn.
constexpr int kReadsPerTurn = 16;
// Connections the listener takes in a row before the connections of its loop get a turn.
constexpr int kAcceptsPerTurn = 64;
// A closing connection's input is read and dropped for at most this long, and this much.
constexpr auto kDrainFor = std::chrono::seconds(1);
constexpr size_t kMaxDrained = size_t(64) << 20;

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
        case 507:
            return "Insufficient Storage";
        default:
            return status < 400 ? "OK" : status < 500 ? "Client Error" : "Server Error";
    }
}

// For 404 this gives {"error":{"code":404,"message":"Not Found."}}.
std::string ErrorBody(int status) {
    std::string message = Reason(status);
    message += '.';
    return nlohmann::json{{"error", {{"code", status}, {"message", message}}}}.dump();
}

// A CR or LF inside a name or value would end the header line early and turn the rest into further
// headers. Head leaves out the whole header in that case.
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
    // 1xx, 204 and 304 replies have no body, so they carry neither a type nor a length.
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
    // The closing blank line is written here, so whatever is appended to the result is body.
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return out;
}

std::string ErrorWire(int status) {
    HttpReply reply;
    reply.status = status;
    reply.body = ErrorBody(status);
    return Head(reply, reply.body.size(), false) + reply.body;
}

// Lenient as browsers and the library before us were: a broken escape stays as sent.
std::string DecodePath(std::string_view raw) {
    // A path that cannot be decoded is used raw as a whole, not decoded up to the broken escape.
    auto decoded = PercentDecode(raw);
    return decoded ? std::move(*decoded) : std::string(raw);
}

bool WouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

}  // namespace

struct Session;

// One thread with its own io_context; the connections it was given stay on it.
struct Loop {
    net::io_context io{1};
    net::executor_work_guard<net::io_context::executor_type> guard = net::make_work_guard(io);
    net::steady_timer sweep{io};
    std::unordered_map<Session*, std::shared_ptr<Session>> sessions;  // open ones; loop thread only
    bool sweeping = false;  // the sweep runs while the loop has connections: an idle loop sleeps
    std::thread thread;
};

struct HttpServer::Impl {
    HttpServerSettings settings;
    Handler handler;
    Log log;
    uint16_t port = 0;
    std::atomic<bool> stopping{false};
    std::atomic<size_t> reservedBodies{0};
    std::atomic<size_t> connections{0};

    std::vector<std::unique_ptr<Loop>> loops;
    std::unique_ptr<tcp::acceptor> acceptor;  // on loops[0]
    std::unique_ptr<net::steady_timer> acceptPause;
    size_t nextLoop = 0;
    int spareFd = -1;  // given up to answer a connection 503 when the process is out of descriptors
    bool outOfDescriptors = false;

    // Requests whose answer may block (writes, injected delays) are answered here, off the loops.
    std::mutex queueMutex;
    std::condition_variable queueSignal;
    std::deque<std::function<void()>> queue;
    std::vector<std::thread> workers;
    size_t idleWorkers = 0;
    bool workersDone = false;

    ~Impl() {
        if (spareFd >= 0) ::close(spareFd);
    }

    bool Listen(std::string* error);
    void Accept();
    void OnAccepted(boost::system::error_code error, tcp::socket socket, Loop* loop);
    void Admit(tcp::socket socket, Loop& loop);
    void RefuseForLackOfDescriptors();
    void PauseAccepting();
    void Sweep(Loop& loop);
    void Dispatch(std::function<void()> job);
    void Work();
    HttpReply Call(const HttpRequest& request);
};

// ---- connections ----

struct Session : std::enable_shared_from_this<Session> {
    enum class Phase { Reading, Answering, Writing, Draining, Closed };
    // Says what the deadline is for. When it passes, Idle is closed without a word, while Head and
    // Body are answered with 408.
    enum class Waiting { Idle, Head, Body };

    HttpServer::Impl& server;
    Loop& loop;
    tcp::socket socket;
    int fd;
    std::string peer;
    std::string in;  // received and not yet consumed
    HttpRequestParser parser;
    Phase phase = Phase::Reading;
    Waiting waiting = Waiting::Idle;
    Clock::time_point deadline;
    size_t served = 0;
    bool continueSent = false;
    int refuse = 0;       // a protocol error to answer before closing
    size_t reserved = 0;  // of the server's body budget, for the request being received
    size_t drained = 0;
    HttpRequest request;
    // The answer being written.
    std::string out;
    size_t outSent = 0;
    std::shared_ptr<FileBody> file;
    off_t fileOffset = 0;
    uint64_t fileEnd = 0;
    bool closeAfter = false;

    Session(HttpServer::Impl& s, Loop& l, tcp::socket sock)
        : server(s),
          loop(l),
          socket(std::move(sock)),
          fd(socket.native_handle()),
          parser(s.settings.limits) {}

    void Start();
    void OnReadable();
    void WaitReadable();
    enum class Next { Ready, Wait, Closed };
    Next Advance();
    void Process();
    void Answer(HttpReply reply);
    void Flush();
    void Finished();
    void WaitWritable();
    void LingeringClose();
    void Drain();
    void OnDeadline();
    void Release();
    void Close();
};

void Session::Release() {
    server.reservedBodies -= reserved;
    reserved = 0;
}

void Session::Close() {
    if (phase == Phase::Closed) return;
    phase = Phase::Closed;
    Release();
    file.reset();
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    --server.connections;
    const auto self = shared_from_this();  // the map's reference may be the last
    loop.sessions.erase(this);
}

void Session::Start() {
    loop.sessions.emplace(this, shared_from_this());
    if (server.stopping.load()) {
        Close();
        return;
    }
    deadline = Clock::now() + server.settings.headerTimeout;
    if (!loop.sweeping) server.Sweep(loop);
    OnReadable();
}

void Session::WaitReadable() {
    socket.async_wait(tcp::socket::wait_read,
                      [self = shared_from_this()](const boost::system::error_code& error) {
                          if (error || self->phase != Phase::Reading) return;
                          self->OnReadable();
                      });
}

void Session::OnReadable() {
    // Into a scratch buffer, then appended: growing the string first would zero 64 KB per read.
    thread_local std::vector<char> scratch(64 * 1024);
    for (int reads = 0;; ++reads) {
        if (reads == kReadsPerTurn) {
            // Others on this loop go first; the rest is read on the next turn (the socket is still readable,
            // and an edge-triggered wait would not say so again).
            net::post(loop.io, [self = shared_from_this()] {
                if (self->phase == Phase::Reading) self->OnReadable();
            });
            return;
        }
        const ssize_t got = ::recv(fd, scratch.data(), scratch.size(), MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && WouldBlock()) break;
        if (got <= 0) {
            Close();
            return;
        }
        in.append(scratch.data(), size_t(got));
        // Checked after every read, so an oversized head or body is refused before it is all read.
        switch (Advance()) {
            case Next::Ready:
                Process();
                return;
            case Next::Closed:
                return;
            case Next::Wait:
                break;
        }
    }
    WaitReadable();
}

// Parses what has arrived; says whether a whole request (or a refusal) is ready.
Session::Next Session::Advance() {
    const auto status = parser.Parse(in);
    if (status == HttpRequestParser::Status::Error) {
        refuse = parser.errorStatus();
        return Next::Ready;
    }
    // Many bodies arriving at once must not outgrow memory together: what each holds is counted as it
    // arrives (an announced length costs nothing until its bytes come), a chunked one raw and decoded.
    const size_t holding = parser.headComplete() ? in.size() + parser.decodedBytes() : 0;
    if (holding > reserved) {
        const size_t more = holding - reserved;
        if (server.reservedBodies.fetch_add(more) + more >
            std::max(server.settings.maxBufferedBodyBytes, server.settings.limits.maxBodyBytes)) {
            server.reservedBodies -= more;
            // What it holds is dropped with the answer (the rest is drained unread): others go on.
            Release();
            refuse = 503;
            return Next::Ready;
        }
        reserved = holding;
    }
    if (status == HttpRequestParser::Status::Complete) return Next::Ready;
    const auto now = Clock::now();
    if (parser.headComplete()) {
        if (waiting != Waiting::Body) {
            waiting = Waiting::Body;
            deadline = now + server.settings.bodyTimeout;
        }
        if (parser.expectsContinue() && !continueSent) {
            continueSent = true;
            constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            [[maybe_unused]] const ssize_t sent =
                ::send(fd, kContinue.data(), kContinue.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        }
    } else if (!in.empty() && waiting == Waiting::Idle) {
        waiting = Waiting::Head;
        deadline = now + server.settings.headerTimeout;
    }
    // Acknowledge the part received now: a client that sends headers and body in two writes under Nagle
    // would otherwise wait out our delayed ACK (40 ms) before sending the rest.
    if (!in.empty()) {
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &yes, sizeof yes);
    }
    return Next::Wait;
}

void Session::Process() {
    if (refuse != 0) {
        // Nothing more of this input is read: it is dropped with the answer, and drained after it.
        Release();
        in.clear();
        in.shrink_to_fit();
        HttpReply reply;
        reply.status = refuse;
        reply.body = ErrorBody(refuse);
        closeAfter = true;
        Answer(std::move(reply));
        return;
    }
    const std::string& target = parser.target();
    const size_t question = target.find('?');
    request = HttpRequest{};
    request.method = parser.method() == "HEAD" ? "GET" : parser.method();
    request.rawPath = target.substr(0, question);
    request.path = DecodePath(request.rawPath);
    if (question != std::string::npos) {
        for (auto& [name, value] : ParseFormBody(std::string_view(target).substr(question + 1))) {
            request.query.emplace(name, value);
        }
    }
    request.header = [this](std::string_view name) { return parser.Header(name); };
    request.body = parser.Body(in);
    request.remoteAddress = peer;
    phase = Phase::Answering;
    if (!server.settings.mayBlock || !server.settings.mayBlock(request)) {
        Answer(server.Call(request));
        return;
    }
    server.Dispatch([self = shared_from_this()]() mutable {
        HttpReply reply = self->server.Call(self->request);
        Loop& loop = self->loop;
        net::post(loop.io, [self = std::move(self), reply = std::move(reply)]() mutable {
            if (self->phase == Phase::Answering) self->Answer(std::move(reply));
        });
    });
}

void Session::Answer(HttpReply reply) {
    // The body has been handled: its share of the budget is free before the client hears the answer, so a
    // request it sends next is not refused for a body that is already in.
    Release();
    if (reply.drop) {
        Close();
        return;
    }
    if (refuse == 0) {
        closeAfter =
            !parser.keepAlive() || ++served >= server.settings.keepAliveRequests || server.stopping.load();
    }
    const bool headOnly = refuse == 0 && parser.method() == "HEAD";
    const bool noBody = reply.status == 204 || reply.status == 304;
    const uint64_t size = noBody ? 0 : reply.file ? reply.file->size : reply.body.size();
    out.clear();
    out += Head(reply, size, !closeAfter);
    outSent = 0;
    if (!headOnly && !noBody && size > 0) {
        if (!reply.file) {
            out += reply.body;
        } else if (size <= kInlineFileBytes) {
            const size_t headSize = out.size();
            out.resize(headSize + size);
            size_t have = 0;
            while (have < size) {
                const ssize_t got = ::pread(reply.file->fd, out.data() + headSize + have, size - have,
                                            off_t(reply.file->offset + have));
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) {  // the file shrank under us: the client sees a short body
                    Close();
                    return;
                }
                have += size_t(got);
            }
        } else {
            file = std::move(reply.file);
            fileOffset = off_t(file->offset);
            fileEnd = file->offset + size;
        }
    }
    phase = Phase::Writing;
    deadline = Clock::now() + server.settings.writeTimeout;
    Flush();
}

void Session::Flush() {
    while (outSent < out.size()) {
        const ssize_t sent = ::send(fd, out.data() + outSent, out.size() - outSent,
                                    MSG_DONTWAIT | MSG_NOSIGNAL | (file ? MSG_MORE : 0));
        if (sent > 0) {
            outSent += size_t(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && WouldBlock()) {
            WaitWritable();
            return;
        }
        Close();
        return;
    }
    while (file && uint64_t(fileOffset) < fileEnd) {
        const ssize_t sent = ::sendfile(fd, file->fd, &fileOffset, size_t(fileEnd - uint64_t(fileOffset)));
        if (sent > 0) continue;
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && WouldBlock()) {
            WaitWritable();
            return;
        }
        Close();  // a reset peer, or the file shrank under us
        return;
    }
    Finished();
}

void Session::WaitWritable() {
    socket.async_wait(tcp::socket::wait_write,
                      [self = shared_from_this()](const boost::system::error_code& error) {
                          if (error || self->phase != Phase::Writing) return;
                          self->Flush();
                      });
}

void Session::Finished() {
    out.clear();
    if (out.capacity() > 64 * 1024) out.shrink_to_fit();
    file.reset();  // the file closes before the connection waits
    if (closeAfter) {
        LingeringClose();
        return;
    }
    in.erase(0, parser.consumed());
    // A large body's buffer is not kept while the connection idles.
    if (in.capacity() > 64 * 1024 && in.size() < 16 * 1024) in.shrink_to_fit();
    parser.Reset();
    request = HttpRequest{};
    waiting = Waiting::Idle;
    continueSent = false;
    phase = Phase::Reading;
    deadline = Clock::now() + server.settings.idleTimeout;
    // The next request (pipelined, or read now) waits for the loop's next turn: the others ready on this loop
    // go first, however fast this client sends.
    net::post(loop.io, [self = shared_from_this()] {
        if (self->phase != Phase::Reading) return;
        if (!self->in.empty()) {
            switch (self->Advance()) {
                case Next::Ready:
                    self->Process();
                    return;
                case Next::Closed:
                    return;
                case Next::Wait:
                    break;
            }
        }
        self->OnReadable();
    });
}

void Session::LingeringClose() {
    // Our side ends first and what the client still sends is read and dropped until it closes too: a close
    // with input unread would reset the connection, and the client lose answers it has not read.
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    phase = Phase::Draining;
    deadline = Clock::now() + kDrainFor;
    Drain();
}

void Session::Drain() {
    char sink[16384];
    for (;;) {
        const ssize_t got = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && WouldBlock()) break;
        if (got <= 0) {
            Close();
            return;
        }
        drained += size_t(got);
        if (drained >= kMaxDrained) {
            Close();
            return;
        }
    }
    socket.async_wait(tcp::socket::wait_read,
                      [self = shared_from_this()](const boost::system::error_code& error) {
                          if (error || self->phase != Phase::Draining) return;
                          self->Drain();
                      });
}

void Session::OnDeadline() {
    if (phase == Phase::Reading && waiting != Waiting::Idle) {
        const std::string wire = ErrorWire(408);
        [[maybe_unused]] const ssize_t sent =
            ::send(fd, wire.data(), wire.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    }
    Close();
}

// ---- the answering pool ----

HttpReply HttpServer::Impl::Call(const HttpRequest& request) {
    try {
        return handler(request);
    } catch (const std::exception& e) {
        log("internal error on " + request.method + " " + request.path + ": " + e.what());
        HttpReply reply;
        reply.status = 500;
        reply.body = ErrorBody(500);
        return reply;
    }
}

void HttpServer::Impl::Dispatch(std::function<void()> job) {
    std::unique_lock lock(queueMutex);
    queue.push_back(std::move(job));
    if (idleWorkers == 0 && workers.size() < settings.maxWorkers) {
        workers.emplace_back([this] { Work(); });
    }
    lock.unlock();
    queueSignal.notify_one();
}

void HttpServer::Impl::Work() {
    pthread_setname_np(pthread_self(), "cloud-http");
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(queueMutex);
            ++idleWorkers;
            queueSignal.wait(lock, [this] { return workersDone || !queue.empty(); });
            --idleWorkers;
            if (queue.empty()) return;
            job = std::move(queue.front());
            queue.pop_front();
        }
        job();
    }
}

// ---- the loops ----

bool HttpServer::Impl::Listen(std::string* error) {
    boost::system::error_code ec;
    acceptor = std::make_unique<tcp::acceptor>(loops[0]->io);
    const tcp::endpoint endpoint(net::ip::address_v4::loopback(), settings.port);
    acceptor->open(endpoint.protocol(), ec);
    if (ec) {
        if (error) *error = "cannot open a socket: " + ec.message();
        return false;
    }
    // SO_REUSEADDR only: SO_REUSEPORT would let a second emulator share the port instead of failing.
    acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(1024, ec);
    if (ec) {
        if (error) *error = "cannot listen on 127.0.0.1:" + std::to_string(settings.port) + " (in use?)";
        return false;
    }
    ::fcntl(acceptor->native_handle(), F_SETFD, FD_CLOEXEC);
    acceptor->non_blocking(true, ec);
    port = acceptor->local_endpoint().port();
    acceptPause = std::make_unique<net::steady_timer>(loops[0]->io);
    spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return true;
}

void HttpServer::Impl::Accept() {
    // New connections go to the loops in turn.
    Loop& loop = *loops[nextLoop];
    nextLoop = (nextLoop + 1) % loops.size();
    acceptor->async_accept(loop.io,
                           [this, &loop](const boost::system::error_code& error, tcp::socket socket) {
                               OnAccepted(error, std::move(socket), &loop);
                           });
}

void HttpServer::Impl::OnAccepted(boost::system::error_code error, tcp::socket socket, Loop* loop) {
    // Each wake-up takes every connection that waits (up to a turn's worth): one a turn would leave a
    // burst of new clients each waiting behind every busy connection on this loop.
    for (int taken = 0;; ++taken) {
        if (stopping.load() || error == net::error::operation_aborted) return;
        if (error == net::error::no_descriptors || error.value() == ENFILE) {
            RefuseForLackOfDescriptors();
            return;
        }
        if (error == net::error::would_block || error == net::error::try_again) {
            Accept();
            return;
        }
        if (error && error != net::error::connection_aborted && error != net::error::interrupted) {
            // Out of memory or buffers: the listener rests a moment rather than spin on the same error.
            PauseAccepting();
            return;
        }
        if (!error) Admit(std::move(socket), *loop);
        if (taken == kAcceptsPerTurn) {
            Accept();
            return;
        }
        loop = loops[nextLoop].get();
        nextLoop = (nextLoop + 1) % loops.size();
        socket = tcp::socket(loop->io);
        error = {};
        acceptor->accept(socket, error);  // the listener does not block: would_block once none waits
    }
}

void HttpServer::Impl::Admit(tcp::socket socket, Loop& loop) {
    outOfDescriptors = false;
    if (connections.fetch_add(1) >= settings.maxConnections) {
        --connections;
        boost::system::error_code ignored;
        socket.close(ignored);
        return;
    }
    const int fd = socket.native_handle();
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // sendfile has no flag of its own: the socket itself must not block.
    boost::system::error_code failed;
    socket.native_non_blocking(true, failed);
    if (failed) {
        --connections;
        socket.close(failed);
        return;
    }
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    boost::system::error_code ignored;
    const auto remote = socket.remote_endpoint(ignored);
    auto session = std::make_shared<Session>(*this, loop, std::move(socket));
    session->peer = ignored ? std::string() : remote.address().to_string();
    net::post(loop.io, [session = std::move(session)] { session->Start(); });
}

void HttpServer::Impl::RefuseForLackOfDescriptors() {
    // A waiting connection left in the backlog would wake the loop again at once, for ever: the spare
    // descriptor makes room to take it and answer 503.
    if (!outOfDescriptors) log("out of file descriptors: new connections get 503");
    outOfDescriptors = true;
    if (spareFd >= 0) {
        ::close(spareFd);
        spareFd = -1;
        const int fd = ::accept4(acceptor->native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            const std::string wire = ErrorWire(503);
            [[maybe_unused]] const ssize_t sent =
                ::send(fd, wire.data(), wire.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            ::close(fd);
        }
        spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd >= 0 && spareFd >= 0) {
            Accept();
            return;
        }
    }
    // Not even the spare is left: the listener rests until the next sweep instead of spinning.
    PauseAccepting();
}

void HttpServer::Impl::PauseAccepting() {
    acceptPause->expires_after(kSweepEvery);
    acceptPause->async_wait([this](const boost::system::error_code& error) {
        if (error || stopping.load()) return;
        if (spareFd < 0) spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        Accept();
    });
}

void HttpServer::Impl::Sweep(Loop& loop) {
    const auto now = Clock::now();
    std::vector<std::shared_ptr<Session>> expired;
    for (const auto& [raw, session] : loop.sessions) {
        if (session->phase != Session::Phase::Answering && session->deadline <= now)
            expired.push_back(session);
    }
    for (const auto& session : expired) session->OnDeadline();
    loop.sweeping = !loop.sessions.empty() && !stopping.load();
    if (!loop.sweeping) return;
    loop.sweep.expires_after(kSweepEvery);
    loop.sweep.async_wait([this, &loop](const boost::system::error_code& error) {
        if (!error) Sweep(loop);
    });
}

// ---- start and stop ----

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Stop has to run before Impl goes, since destroying a thread that was not joined ends the
// program.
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
    const size_t loopCount = settings.loops > 0 ? settings.loops : size_t(std::max(engine::UsableCores(), 1));
    for (size_t i = 0; i < loopCount; ++i) impl->loops.push_back(std::make_unique<Loop>());
    if (!impl->Listen(error)) return nullptr;
    if (impl->settings.onListening) impl->settings.onListening(impl->port);
    Impl* raw = impl.get();
    for (auto& loop : impl->loops) {
        Loop* l = loop.get();
        l->thread = std::thread([l] {
            pthread_setname_np(pthread_self(), "cloud-emulator");
            l->io.run();
        });
    }
    net::post(impl->loops[0]->io, [raw] { raw->Accept(); });
    return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

// The port really bound, which differs from the one in the settings when that was 0.
uint16_t HttpServer::port() const {
    return impl_->port;
}

void HttpServer::Stop() {
    Impl& impl = *impl_;
    if (impl.stopping.exchange(true)) return;
    // Each loop closes its listener and connections on its own thread; answers being made finish first.
    std::vector<std::future<void>> closed;
    for (size_t i = 0; i < impl.loops.size(); ++i) {
        Loop& loop = *impl.loops[i];
        auto done = std::make_shared<std::promise<void>>();
        closed.push_back(done->get_future());
        net::post(loop.io, [&impl, &loop, i, done] {
            if (i == 0) {
                boost::system::error_code ignored;
                impl.acceptor->close(ignored);
                impl.acceptPause->cancel();
            }
            loop.sweep.cancel();
            std::vector<std::shared_ptr<Session>> open;
            for (const auto& [raw, session] : loop.sessions) open.push_back(session);
            for (const auto& session : open) session->Close();
            done->set_value();
        });
    }
    for (auto& future : closed) future.wait();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(impl.queueMutex);
        impl.workersDone = true;
        workers = std::move(impl.workers);
    }
    impl.queueSignal.notify_all();
    for (std::thread& worker : workers) worker.join();
    for (auto& loop : impl.loops) {
        loop->guard.reset();
        loop->io.stop();
    }
    for (auto& loop : impl.loops) {
        if (loop->thread.joinable()) loop->thread.join();
    }
    // Connections a worker answered after the close may still be queued; dropped here, on this thread.
    for (auto& loop : impl.loops) {
        loop->sessions.clear();
    }
    impl.acceptor.reset();
    impl.acceptPause.reset();
    for (auto& loop : impl.loops) loop->sweep.cancel();
    impl.loops.clear();
}

}  // namespace sdk::cloud::emulator_detail
