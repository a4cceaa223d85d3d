// Index: logging and socket helpers, Impl (start-up, request path: faults -> routing -> services -> answer,
// admin endpoints, stop), CloudEmulator's public face.

#include "sdk/cloud/emulator/CloudEmulator.h"

#include "sdk/cloud/emulator/detail/Codec.h"
#include "sdk/cloud/emulator/detail/Crypto.h"
#include "sdk/cloud/emulator/detail/EmulatorAuth.h"
#include "sdk/cloud/emulator/detail/EmulatorDatabase.h"
#include "sdk/cloud/emulator/detail/EmulatorStorage.h"
#include "sdk/cloud/emulator/detail/EmulatorStore.h"
#include "sdk/cloud/emulator/detail/HttpExchange.h"
#include "sdk/cloud/emulator/detail/Httplib.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <thread>

namespace sdk::cloud {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::string_view kAuthPrefix = "/identitytoolkit.googleapis.com/v1/accounts:";
constexpr std::string_view kTokenPath = "/securetoken.googleapis.com/v1/token";
constexpr std::string_view kStoragePrefix = "/v0/b/";
constexpr std::string_view kAdminPrefix = "/emulator/v1/";
constexpr std::string_view kAdminKeyHeader = "X-Emulator-Admin-Key";
constexpr time_t kReadTimeoutSeconds = 5;
constexpr time_t kWriteTimeoutSeconds = 5;
constexpr time_t kKeepAliveSeconds = 2;
constexpr size_t kKeepAliveRequests = 100;

void LogToStderr(std::string_view line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "[vellora-cloud] %.*s\n", int(line.size()), line.data());
    std::fflush(stderr);
}

std::string StatusText(int status) {
    switch (status) {
        case 400:
            return "Bad Request.";
        case 404:
            return "Not Found.";
        case 405:
            return "Method not allowed.";
        case 413:
            return "Payload too large.";
        case 414:
            return "URI too long.";
        case 416:
            return "Range not satisfiable.";
        case 431:
            return "Request header fields too large.";
        default:
            return status >= 500 ? "Internal error." : "Request refused.";
    }
}

// The library's pool, with its threads named so they can be told apart in a debugger.
class NamedThreadPool : public httplib::TaskQueue {
public:
    explicit NamedThreadPool(size_t count) {
        for (size_t i = 0; i < count; ++i) {
            threads_.emplace_back([this] {
                pthread_setname_np(pthread_self(), "cloud-http");
                Work();
            });
        }
    }
    ~NamedThreadPool() override = default;

    void enqueue(std::function<void()> job) override {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

private:
    void Work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
                if (jobs_.empty()) return;  // closing, and every accepted connection served
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::vector<std::thread> threads_;
    std::deque<std::function<void()>> jobs_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool closing_ = false;
};

std::string MakeAdminKey() {
    return emulator_detail::RandomToken(40);
}

std::optional<sockaddr_in> LocalAddress(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET) {
        return std::nullopt;
    }
    return address;
}

std::optional<sockaddr_in> PeerAddress(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET) {
        return std::nullopt;
    }
    return address;
}

// The server library hands handlers no socket, so connections are found by their address pair among the
// process's descriptors. Only sockets accepted on our loopback port qualify.
template <typename Visit>
void ForEachServerConnection(uint16_t port, Visit visit) {
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc/self/fd", ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        int fd = -1;
        try {
            fd = std::stoi(it->path().filename().string());
        } catch (...) {
            continue;
        }
        const auto local = LocalAddress(fd);
        if (!local || ntohs(local->sin_port) != port || local->sin_addr.s_addr != htonl(INADDR_LOOPBACK))
            continue;
        const auto peer = PeerAddress(fd);
        if (!peer) continue;
        if (visit(fd, ntohs(peer->sin_port))) return;
    }
}

std::string AuthorizationToken(const emulator_detail::HttpRequest& request) {
    const std::string value = request.header("Authorization");
    const size_t space = value.find(' ');
    if (space == std::string::npos) return {};
    std::string scheme = value.substr(0, space);
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "firebase" && scheme != "bearer") return {};
    size_t start = space;
    while (start < value.size() && value[start] == ' ') ++start;
    return value.substr(start);
}

}  // namespace

struct CloudEmulator::Impl {
    EmulatorOptions options;
    std::function<void(std::string_view)> log;
    std::optional<emulator_detail::EmulatorStore> store;
    std::unique_ptr<emulator_detail::EmulatorAuth> auth;
    std::unique_ptr<emulator_detail::EmulatorDatabase> database;
    std::unique_ptr<emulator_detail::EmulatorStorage> storage;
    FaultInjector faults;
    std::string adminKey;

    mutable std::mutex rulesMutex;
    AccessRules rules;

    httplib::Server server;
    std::thread listener;
    uint16_t port = 0;
    std::string baseUrl;

    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;
    std::atomic<bool> running{false};
    std::atomic<bool> listenReturned{false};

    ~Impl() {
        if (listener.joinable()) {
            server.stop();
            listener.join();
        }
    }

    bool Open(std::string* error);
    bool Listen(std::string* error);
    void Stop();

    AccessRules CurrentRules() const {
        std::lock_guard lock(rulesMutex);
        return rules;
    }
    bool IsAdminKey(std::string_view key) const {
        return !key.empty() && emulator_detail::ConstantTimeEquals(key, adminKey);
    }

    void Serve(const httplib::Request& req, httplib::Response& res);
    emulator_detail::HttpReply Route(const emulator_detail::HttpRequest& request);
    emulator_detail::HttpReply Admin(const emulator_detail::HttpRequest& request);
    emulator_detail::Caller DatabaseCaller(const emulator_detail::HttpRequest& request) const;
    emulator_detail::Caller StorageCaller(const emulator_detail::HttpRequest& request) const;
    void Drop(const httplib::Request& req, httplib::Response& res);
    static void Answer(emulator_detail::HttpReply reply, httplib::Response& res);
};

// ---- start-up ----

bool CloudEmulator::Impl::Open(std::string* error) {
    store = emulator_detail::EmulatorStore::Open(options.dataDir, error);
    if (!store) return false;
    if (options.seedDir) {
        if (!store->Seed(*options.seedDir, error)) return false;
        log("seeded from " + options.seedDir->string());
    }
    if (!options.adminKey.empty()) {
        // It travels in URLs (auth=), so only characters that need no escaping.
        const bool urlSafe = std::all_of(options.adminKey.begin(), options.adminKey.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                   c == '.' || c == '_' || c == '~';
        });
        if (options.adminKey.size() < 16 || !urlSafe) {
            if (error) *error = "the admin key must be at least 16 characters of A-Z a-z 0-9 - . _ ~";
            return false;
        }
        adminKey = options.adminKey;
    } else {
        auto key = store->LoadOrCreateSecret("admin-key", &MakeAdminKey, error);
        if (!key) return false;
        adminKey = std::move(*key);
    }
    if (options.projectId.empty()) {
        if (error) *error = "the project id is empty";
        return false;
    }
    auth = std::make_unique<emulator_detail::EmulatorAuth>(*store, options.projectId, options.tokenLifetime,
                                                           options.clock);
    database = std::make_unique<emulator_detail::EmulatorDatabase>(*store, options.databaseNamespaces,
                                                                   options.clock);
    storage = std::make_unique<emulator_detail::EmulatorStorage>(*store, options.bucket, options.clock,
                                                                 options.maxPayloadBytes);
    return auth->Load(error) && database->Load(error) && storage->Open(error);
}

bool CloudEmulator::Impl::Listen(std::string* error) {
    server.set_payload_max_length(options.maxPayloadBytes);
    server.set_read_timeout(kReadTimeoutSeconds, 0);
    server.set_write_timeout(kWriteTimeoutSeconds, 0);
    server.set_keep_alive_timeout(kKeepAliveSeconds);
    server.set_keep_alive_max_count(kKeepAliveRequests);
    // Headers and body go out in separate writes: without this Nagle holds the body for a delayed ACK.
    server.set_tcp_nodelay(true);
    // SO_REUSEADDR only: the library's default also sets SO_REUSEPORT, which would let a second emulator
    // share a port instead of failing to bind.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    const size_t threads = std::max<size_t>(options.workerThreads, 2);
    server.new_task_queue = [threads] { return new NamedThreadPool(threads); };

    const auto serve = [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); };
    // Every path reaches Serve, which routes on the raw target itself.
    const std::string everything = R"([\s\S]*)";
    server.Get(everything, serve);
    server.Post(everything, serve);
    server.Put(everything, serve);
    server.Patch(everything, serve);
    server.Delete(everything, serve);

    // Errors the library answers itself (bad request line, oversized header or body) get a JSON body too.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&,
                                                                     httplib::Response& res) {
        if (!res.body.empty()) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        res.set_content(json{{"error", {{"code", res.status}, {"message", StatusText(res.status)}}}}.dump(),
                        "application/json; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    }));
    server.set_exception_handler(
        [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown error";
            try {
                if (ep) std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            log("internal error on " + req.method + " " + req.path + ": " + what);
            res.status = 500;
            res.set_content(json{{"error", {{"code", 500}, {"message", "Internal error."}}}}.dump(),
                            "application/json; charset=utf-8");
        });

    const int bound = options.port == 0
                          ? server.bind_to_any_port("127.0.0.1")
                          : (server.bind_to_port("127.0.0.1", options.port) ? options.port : -1);
    if (bound <= 0) {
        if (error) *error = "cannot listen on 127.0.0.1:" + std::to_string(options.port) + " (in use?)";
        return false;
    }
    port = uint16_t(bound);
    baseUrl = "http://127.0.0.1:" + std::to_string(port);
    listener = std::thread([this] {
        pthread_setname_np(pthread_self(), "cloud-emulator");
        server.listen_after_bind();
        listenReturned = true;
    });
    // stop() is a no-op until the accept loop runs, so Start returns only once it does.
    while (!server.is_running() && !listenReturned) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!server.is_running()) {
        if (error) *error = "the server did not start listening";
        return false;
    }
    running = true;
    return true;
}

// ---- the request path ----

void CloudEmulator::Impl::Serve(const httplib::Request& req, httplib::Response& res) {
    emulator_detail::HttpRequest request;
    request.method = req.method == "HEAD" ? "GET" : req.method;
    request.path = req.path;
    request.rawPath = req.target.substr(0, req.target.find('?'));
    request.query.insert(req.params.begin(), req.params.end());
    request.header = [&req](std::string_view name) { return req.get_header_value(std::string(name)); };
    request.body = req.body;

    if (!request.path.starts_with(kAdminPrefix)) {
        if (const auto fault = faults.Take(request.method, request.path)) {
            log("fault on " + request.method + " " + request.path);
            if (fault->delay.count() > 0) {
                std::unique_lock lock(stopMutex);
                if (stopSignal.wait_for(lock, fault->delay, [this] { return stopping; })) {
                    lock.unlock();
                    Drop(req, res);
                    return;
                }
            }
            if (fault->drop) {
                Drop(req, res);
                return;
            }
            if (fault->status) {
                res.status = *fault->status;
                res.set_content(fault->body, fault->contentType);
                return;
            }
        }
    }

    emulator_detail::HttpReply reply = Route(request);
    if (options.logRequests) log(request.method + " " + request.path + " " + std::to_string(reply.status));
    Answer(std::move(reply), res);
}

emulator_detail::HttpReply CloudEmulator::Impl::Route(const emulator_detail::HttpRequest& request) {
    const std::string& path = request.path;
    if (path.starts_with(kAuthPrefix)) {
        if (request.method != "POST") return emulator_detail::EmulatorAuth::Refuse("METHOD_NOT_ALLOWED", 405);
        const std::string action = path.substr(kAuthPrefix.size());
        if (action == "signUp") return auth->SignUp(request);
        if (action == "lookup") return auth->Lookup(request);
        // Google, Facebook, Apple, e-mail...: the emulator verifies no identity provider.
        return emulator_detail::EmulatorAuth::Refuse("OPERATION_NOT_ALLOWED");
    }
    if (path == kTokenPath) {
        if (request.method != "POST") return emulator_detail::EmulatorAuth::Refuse("METHOD_NOT_ALLOWED", 405);
        return auth->Refresh(request);
    }
    if (request.rawPath.starts_with(kStoragePrefix)) {
        return storage->Handle(request, StorageCaller(request), CurrentRules(), baseUrl);
    }
    if (path.starts_with(kAdminPrefix)) return Admin(request);
    if (request.rawPath.ends_with(".json")) {
        return database->Handle(request, DatabaseCaller(request), CurrentRules());
    }
    return emulator_detail::HttpReply::Json(404, {{"error", {{"code", 404}, {"message", "Not Found."}}}});
}

emulator_detail::Caller CloudEmulator::Impl::DatabaseCaller(
    const emulator_detail::HttpRequest& request) const {
    // The admin key travels like the service's database secret: as auth=, or in the admin header.
    emulator_detail::Caller caller;
    const std::string token = request.Query("auth");
    if (IsAdminKey(request.header(kAdminKeyHeader)) || IsAdminKey(token)) {
        caller.admin = true;
        return caller;
    }
    return token.empty() ? caller : auth->Verify(token);
}

emulator_detail::Caller CloudEmulator::Impl::StorageCaller(
    const emulator_detail::HttpRequest& request) const {
    emulator_detail::Caller caller;
    if (IsAdminKey(request.header(kAdminKeyHeader))) {
        caller.admin = true;
        return caller;
    }
    const std::string token = AuthorizationToken(request);
    return token.empty() ? caller : auth->Verify(token);
}

emulator_detail::HttpReply CloudEmulator::Impl::Admin(const emulator_detail::HttpRequest& request) {
    const std::string what = request.path.substr(kAdminPrefix.size());
    if (what == "health" && request.method == "GET") {
        return emulator_detail::HttpReply::Json(
            200, {{"status", "ok"}, {"projectId", options.projectId}, {"bucket", options.bucket}});
    }
    if (!IsAdminKey(request.header(kAdminKeyHeader))) {
        return emulator_detail::HttpReply::Json(
            403, {{"error", {{"code", 403}, {"message", "Permission denied."}}}});
    }
    const auto bad = [](std::string message) {
        return emulator_detail::HttpReply::Json(
            400, {{"error", {{"code", 400}, {"message", std::move(message)}}}});
    };
    if (what == "faults") {
        if (request.method == "GET") {
            json list = json::array();
            for (const auto& [id, fault] : faults.List()) {
                json entry = fault.ToJson();
                entry["id"] = id;
                list.push_back(std::move(entry));
            }
            return emulator_detail::HttpReply::Json(200, {{"faults", list}});
        }
        if (request.method == "DELETE") {
            const size_t count = faults.List().size();
            faults.Clear();
            return emulator_detail::HttpReply::Json(200, {{"cleared", count}});
        }
        if (request.method == "POST") {
            const json body = emulator_detail::ParseOutsideJson(request.body);
            if (body.is_discarded()) return bad("The fault description is not JSON.");
            // One fault or a list of them; all are checked before any is added.
            std::vector<Fault> parsed;
            for (const json& description : body.is_array() ? body : json::array({body})) {
                std::string reason;
                auto fault = Fault::FromJson(description, &reason);
                if (!fault) return bad(reason);
                parsed.push_back(std::move(*fault));
            }
            json ids = json::array();
            for (Fault& fault : parsed) ids.push_back(faults.Add(std::move(fault)));
            return emulator_detail::HttpReply::Json(200, {{"ids", ids}});
        }
        return emulator_detail::HttpReply::Json(
            405, {{"error", {{"code", 405}, {"message", "Method not allowed."}}}});
    }
    if (what.starts_with("faults/") && request.method == "DELETE") {
        FaultInjector::Id id = 0;
        const std::string text = what.substr(7);
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
        if (ec != std::errc() || end != text.data() + text.size()) return bad("A fault id is a number.");
        if (!faults.Remove(id)) {
            return emulator_detail::HttpReply::Json(
                404, {{"error", {{"code", 404}, {"message", "No such fault."}}}});
        }
        return emulator_detail::HttpReply::Json(200, {{"removed", id}});
    }
    return emulator_detail::HttpReply::Json(404, {{"error", {{"code", 404}, {"message", "Not Found."}}}});
}

void CloudEmulator::Impl::Drop(const httplib::Request& req, httplib::Response& res) {
    // Shut the connection's socket so the library's write fails and it closes without a byte of answer.
    bool found = false;
    ForEachServerConnection(port, [&](int fd, uint16_t peerPort) {
        if (peerPort != uint16_t(req.remote_port)) return false;
        ::shutdown(fd, SHUT_RDWR);
        found = true;
        return true;
    });
    res.set_header("Connection", "close");
    if (!found) {
        // Fallback: announce a body and abort it, which a client also sees as a failed exchange.
        res.set_content_provider(1, "application/octet-stream",
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
    }
}

void CloudEmulator::Impl::Answer(emulator_detail::HttpReply reply, httplib::Response& res) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    if (reply.file && reply.file->size > 0) {
        const std::shared_ptr<emulator_detail::FileBody> file = reply.file;
        res.set_content_provider(size_t(file->size), reply.contentType,
                                 [file](size_t offset, size_t length, httplib::DataSink& sink) {
                                     std::array<char, 1 << 16> buffer;
                                     const size_t want = std::min(length, buffer.size());
                                     const ssize_t got =
                                         ::pread(file->fd, buffer.data(), want, off_t(offset));
                                     if (got <= 0) return false;
                                     return sink.write(buffer.data(), size_t(got));
                                 });
    } else if (reply.status != 204) {
        res.set_content(reply.body, reply.contentType);
    }
}

// ---- stop ----

void CloudEmulator::Impl::Stop() {
    {
        std::lock_guard lock(stopMutex);
        if (stopping) return;
        stopping = true;
    }
    stopSignal.notify_all();
    if (running.exchange(false)) {
        server.stop();
        // Idle keep-alive connections and slow readers would hold the workers for their time-outs.
        ForEachServerConnection(port, [](int fd, uint16_t) {
            ::shutdown(fd, SHUT_RDWR);
            return false;
        });
    }
    if (listener.joinable()) listener.join();
    log("stopped");
}

// ---- public face ----

CloudEmulator::CloudEmulator(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

CloudEmulator::~CloudEmulator() {
    Stop();
}

std::unique_ptr<CloudEmulator> CloudEmulator::Start(EmulatorOptions options, std::string* error) {
    auto impl = std::make_unique<Impl>();
    impl->options = std::move(options);
    if (!impl->options.clock) impl->options.clock = [] { return std::chrono::system_clock::now(); };
    impl->log = impl->options.log ? impl->options.log : std::function<void(std::string_view)>(&LogToStderr);
    impl->rules = impl->options.rules;
    std::string reason;
    try {
        if (!impl->Open(&reason) || !impl->Listen(&reason)) {
            if (error) *error = reason;
            return nullptr;
        }
    } catch (const std::exception& e) {
        if (error) *error = std::string("cannot start the cloud emulator: ") + e.what();
        return nullptr;
    }
    impl->log("serving " + impl->baseUrl + " (data " + impl->store->root().string() + ")");
    return std::unique_ptr<CloudEmulator>(new CloudEmulator(std::move(impl)));
}

void CloudEmulator::Stop() {
    impl_->Stop();
}
bool CloudEmulator::running() const {
    return impl_->running;
}
uint16_t CloudEmulator::port() const {
    return impl_->port;
}
std::string CloudEmulator::baseUrl() const {
    return impl_->baseUrl;
}
std::string CloudEmulator::authBaseUrl() const {
    return impl_->baseUrl + "/identitytoolkit.googleapis.com";
}
std::string CloudEmulator::tokenBaseUrl() const {
    return impl_->baseUrl + "/securetoken.googleapis.com";
}
const std::string& CloudEmulator::projectId() const {
    return impl_->options.projectId;
}
const std::string& CloudEmulator::bucket() const {
    return impl_->options.bucket;
}
const std::string& CloudEmulator::adminKey() const {
    return impl_->adminKey;
}
const fs::path& CloudEmulator::dataDir() const {
    return impl_->store->root();
}

void CloudEmulator::SetRules(AccessRules rules) {
    std::lock_guard lock(impl_->rulesMutex);
    impl_->rules = std::move(rules);
}

AccessRules CloudEmulator::rules() const {
    return impl_->CurrentRules();
}

FaultInjector& CloudEmulator::faults() {
    return impl_->faults;
}

bool CloudEmulator::PutDatabase(std::string_view path, const json& value, std::string* error) {
    const auto parsed = emulator_detail::EmulatorDatabase::ParsePlainPath(path, error);
    return parsed && impl_->database->Set(*parsed, value, error);
}

bool CloudEmulator::PatchDatabase(std::string_view path, const json& value, std::string* error) {
    const auto parsed = emulator_detail::EmulatorDatabase::ParsePlainPath(path, error);
    return parsed && impl_->database->Update(*parsed, value, error);
}

std::optional<json> CloudEmulator::GetDatabase(std::string_view path) const {
    const auto parsed = emulator_detail::EmulatorDatabase::ParsePlainPath(path, nullptr);
    if (!parsed) return std::nullopt;
    return emulator_detail::EmulatorDatabase::Present(impl_->database->Get(*parsed));
}

bool CloudEmulator::PutObject(std::string_view objectPath, std::string_view bytes,
                              std::string_view contentType, std::string* error) {
    const auto result = impl_->storage->Put(impl_->options.bucket, std::string(objectPath), bytes,
                                            std::string(contentType), json::object());
    if (result.status != 200 && error) *error = result.error;
    return result.status == 200;
}

std::optional<std::string> CloudEmulator::ReadObject(std::string_view objectPath) const {
    return impl_->storage->Read(impl_->options.bucket, std::string(objectPath));
}

std::optional<json> CloudEmulator::ObjectMetadata(std::string_view objectPath) {
    return impl_->storage->Metadata(impl_->options.bucket, std::string(objectPath));
}

bool CloudEmulator::DeleteObject(std::string_view objectPath) {
    return impl_->storage->Delete(impl_->options.bucket, std::string(objectPath));
}

}  // namespace sdk::cloud
