// Storage GET throughput: the cloud emulator against a plain static file server on the same bytes, in
// one run, with the engine's HttpTransport as the client of both. Each case keeps N requests in flight
// (N clients, each sending its next GET as soon as its last one lands) for 10 KB and 1 MB objects.
// The static server is nginx with a private config in a temp folder, or python3 -m http.server when
// nginx will not start. Counters: req/s, MB/s (10^6 bytes) and, on emulator rows, vs_static (emulator
// req/s over static req/s for the same case; the bytes are the same, so it is the MB/s ratio too).
//
//   bench/run-cloud-storage-bench            (builds, then runs with the defaults below)
//   build/bench/cloud_storage_bench [--static_server=auto|nginx|python] [--benchmark_min_time=SECONDS]
//                                   [--benchmark_filter=REGEX] [other Google Benchmark flags]
//
// Index: configuration, temp folder and child processes, static servers, the run's environment, the GET
// pump and benchmarks, summary, main.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/web/HttpTransport.h"
#include "sdk/cloud/emulator/CloudEmulator.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- configuration ----

struct ObjectCase {
    const char* label;
    std::size_t bytes;
};
constexpr ObjectCase kObjects[] = {{"10KB", 10'000}, {"1MB", 1'000'000}};
constexpr int kClients[] = {1, 4, 8};
constexpr const char* kDefaultMinTime = "1.5";  // seconds per benchmark; 12 of them stay well under a minute
constexpr auto kServerStartTimeout = std::chrono::seconds(5);
constexpr auto kChildStopTimeout = std::chrono::seconds(3);
constexpr double kRequestTimeoutSeconds = 10.0;

// ---- temp folder and child processes ----

// A started static server process. Owned by the environment; main thread only (the signal thread may
// call Stop() once main has stopped touching it, under the environment's cleanup lock).
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { Stop(); }

    // argv[0] is an absolute program path. Output goes to logFile. False and a reason when fork fails.
    bool Spawn(const std::vector<std::string>& argv, const fs::path& logFile, std::string* error) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const std::string log = logFile.string();
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) {
            *error = std::string("fork failed: ") + std::strerror(errno);
            return false;
        }
        if (pid == 0) {
            // Only async-signal-safe calls until exec: the parent has threads.
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            // The server must not outlive a bench that is killed outright.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (in < 0 || out < 0) ::_exit(127);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        pid_ = pid;
        return true;
    }

    bool Exited() {
        if (pid_ <= 0) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            if (WIFEXITED(status)) ended_ = "exited with status " + std::to_string(WEXITSTATUS(status));
            if (WIFSIGNALED(status)) ended_ = "killed by signal " + std::to_string(WTERMSIG(status));
            return true;
        }
        return false;
    }

    const std::string& ended() const { return ended_; }  // how it ended, once Exited() saw it

    // SIGTERM, then SIGKILL if it lingers; always reaps. Idempotent.
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + kChildStopTimeout;
        while (!Exited() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    std::string ended_;
};

std::optional<fs::path> FindProgram(const std::string& name) {
    // The system's packages first (not a per-user Python); sbin too, which a non-root PATH may lack.
    std::string path = "/usr/sbin:/usr/bin:/sbin:/bin";
    if (const char* user = std::getenv("PATH")) path += std::string(":") + user;
    std::stringstream dirs(path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (dir.empty()) continue;
        const fs::path candidate = fs::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// A port that was free a moment ago; the server may still lose it to a race, so callers retry.
std::optional<uint16_t> FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    std::optional<uint16_t> port;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
    }
    ::close(fd);
    return port;
}

std::string Tail(const fs::path& file, std::size_t maxBytes = 600) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > maxBytes ? "..." + text.substr(text.size() - maxBytes) : text;
}

// One GET, waited for. Used for readiness probes and the content check, never inside a timed loop.
engine::HttpResponse FetchNow(engine::HttpTransport& transport, const std::string& url, double timeout) {
    engine::HttpRequest request;
    request.url = url;
    request.timeoutSeconds = timeout;
    request.connectTimeoutSeconds = timeout;
    auto done = std::make_shared<std::promise<engine::HttpResponse>>();
    auto answer = done->get_future();
    transport.Send(std::move(request), [done](engine::HttpResponse r) { done->set_value(std::move(r)); });
    return answer.get();
}

// ---- static servers ----

// Everything a static server needs to know about the run.
struct StaticSite {
    fs::path root;      // the files, served at /<name>
    fs::path work;      // a private folder for the server's config, logs and pid
    std::string probe;  // a path under root that must answer 200 once the server is up
};

struct StaticServer {
    std::string name;  // "nginx" or "python3 http.server"
    uint16_t port = 0;
    std::unique_ptr<ChildProcess> process;
    fs::path log;
};

std::string NginxConfig(const StaticSite& site, const fs::path& prefix, uint16_t port) {
    const auto q = [](const fs::path& p) { return "\"" + p.string() + "\""; };
    std::ostringstream c;
    c << "worker_processes auto;\n"
      << "pid " << q(prefix / "nginx.pid") << ";\n"
      << "error_log " << q(prefix / "error.log") << " warn;\n"
      << "events { worker_connections 256; }\n"
      << "http {\n"
      << "    access_log off;\n"
      << "    sendfile on;\n"
      << "    tcp_nopush on;\n"
      << "    default_type application/octet-stream;\n"
      // Debian's build points these at /var/lib/nginx, which only root may write.
      << "    client_body_temp_path " << q(prefix / "body") << ";\n"
      << "    proxy_temp_path " << q(prefix / "proxy") << ";\n"
      << "    fastcgi_temp_path " << q(prefix / "fastcgi") << ";\n"
      << "    uwsgi_temp_path " << q(prefix / "uwsgi") << ";\n"
      << "    scgi_temp_path " << q(prefix / "scgi") << ";\n"
      << "    server {\n"
      << "        listen 127.0.0.1:" << port << ";\n"
      << "        root " << q(site.root) << ";\n"
      << "        location / { }\n"
      << "    }\n"
      << "}\n";
    return c.str();
}

// Starts the process, then waits until the probe answers 200 or the process exits.
bool AwaitServer(StaticServer& server, const StaticSite& site, engine::HttpTransport& probe) {
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/" + site.probe;
    const auto deadline = Clock::now() + kServerStartTimeout;
    while (Clock::now() < deadline) {
        if (server.process->Exited()) return false;
        if (FetchNow(probe, url, 1.0).status == 200) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    server.process->Stop();
    return false;
}

std::optional<StaticServer> StartNginx(const StaticSite& site, engine::HttpTransport& probe,
                                       std::string* why) {
    const auto nginx = FindProgram("nginx");
    if (!nginx) {
        *why = "nginx: not installed";
        return std::nullopt;
    }
    const fs::path prefix = site.work / "nginx";
    fs::create_directories(prefix);
    for (int attempt = 0; attempt < 3; ++attempt) {
        StaticServer server{"nginx", 0, std::make_unique<ChildProcess>(), prefix / "console.log"};
        const auto port = FreeLoopbackPort();
        if (!port) break;
        server.port = *port;
        std::ofstream(prefix / "nginx.conf") << NginxConfig(site, prefix, server.port);
        std::string error;
        if (!server.process->Spawn(
                {nginx->string(), "-p", prefix.string(), "-c", (prefix / "nginx.conf").string(), "-e",
                 (prefix / "error.log").string(), "-g", "daemon off;"},
                server.log, &error)) {
            *why = "nginx: " + error;
            return std::nullopt;
        }
        if (AwaitServer(server, site, probe)) return server;
        *why = "nginx did not start (" +
               (server.process->ended().empty() ? "no answer" : server.process->ended()) +
               "): " + Tail(server.log) + Tail(prefix / "error.log");
    }
    return std::nullopt;
}

std::optional<StaticServer> StartPython(const StaticSite& site, engine::HttpTransport& probe,
                                        std::string* why) {
    const auto python = FindProgram("python3");
    if (!python) {
        *why = "python3: not installed";
        return std::nullopt;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        StaticServer server{"python3 http.server", 0, std::make_unique<ChildProcess>(),
                            site.work / "python.log"};
        const auto port = FreeLoopbackPort();
        if (!port) break;
        server.port = *port;
        std::string error;
        if (!server.process->Spawn({python->string(), "-m", "http.server", "--bind", "127.0.0.1",
                                    std::to_string(server.port), "--directory", site.root.string()},
                                   server.log, &error)) {
            *why = "python3: " + error;
            return std::nullopt;
        }
        if (AwaitServer(server, site, probe)) return server;
        *why = "python3 http.server did not start (" +
               (server.process->ended().empty() ? "no answer" : server.process->ended()) +
               "): " + Tail(server.log);
    }
    return std::nullopt;
}

// ---- the run's environment ----

std::string PercentEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Paths go into nginx's config and onto command lines; a TMPDIR with quotes, '$' (nginx variables) or
// spaces is not worth escaping for a bench, so such a TMPDIR is passed over for /tmp.
fs::path SafeTempBase() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    const std::string text = base.string();
    const bool plain =
        !ec && !text.empty() &&
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-") ==
            std::string::npos;
    return plain ? base : fs::path("/tmp");
}

struct Result {
    double requestsPerSecond = 0;
    double megabytesPerSecond = 0;
};

// Everything one run sets up: the temp folder, the objects, both servers and their URLs. Owned by main;
// built and torn down on the main thread, and torn down by the signal thread on Ctrl-C (Cleanup() is
// safe to race: it runs once).
class Environment {
public:
    ~Environment() { Cleanup(); }

    // staticChoice: "auto" (nginx, else python3), "nginx" or "python".
    bool Setup(const std::string& staticChoice, std::string* error) {
        std::string pattern = (SafeTempBase() / "vellora-storage-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            *error =
                "cannot create a temp folder under " + SafeTempBase().string() + ": " + std::strerror(errno);
            return false;
        }
        {
            std::lock_guard lock(cleanupMutex_);
            tempDir_ = pattern;
        }
        // nginx run as root serves from unprivileged workers: they may cross the folder, not list it.
        fs::permissions(tempDir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        const fs::path staticRoot = tempDir_ / "static";
        fs::create_directories(staticRoot / "bench");
        fs::permissions(staticRoot, fs::perms(0755));
        fs::permissions(staticRoot / "bench", fs::perms(0755));

        sdk::cloud::EmulatorOptions options;
        options.dataDir = tempDir_ / "emulator";
        std::string reason;
        auto emulator = sdk::cloud::CloudEmulator::Start(std::move(options), &reason);
        if (!emulator) {
            *error = "the cloud emulator did not start: " + reason;
            return false;
        }

        std::mt19937_64 random(20240611);
        for (const ObjectCase& object : kObjects) {
            std::string bytes(object.bytes, '\0');
            for (char& b : bytes) b = static_cast<char>(random());
            const std::string name = std::string("bench/object-") + object.label + ".bin";
            const fs::path file = staticRoot / name;
            std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
            fs::permissions(file, fs::perms(0644));
            if (!emulator->PutObject(name, bytes, "application/octet-stream", &reason)) {
                *error = "seeding the emulator failed: " + reason;
                return false;
            }
            const auto metadata = emulator->ObjectMetadata(name);
            const std::string tokens = metadata ? metadata->value("downloadTokens", "") : "";
            if (tokens.empty()) {
                *error = "the emulator gave no download token for " + name;
                return false;
            }
            emulatorUrls_[object.bytes] = emulator->baseUrl() + "/v0/b/" + PercentEncode(emulator->bucket()) +
                                          "/o/" + PercentEncode(name) +
                                          "?alt=media&token=" + tokens.substr(0, tokens.find(','));
            staticPaths_[object.bytes] = "/" + name;
            contents_[object.bytes] = std::move(bytes);
        }
        {
            std::lock_guard lock(cleanupMutex_);
            emulator_ = std::move(emulator);
        }

        const StaticSite site{staticRoot, tempDir_, "bench/object-10KB.bin"};
        engine::HttpTransport probe;
        std::string nginxWhy, pythonWhy;
        std::optional<StaticServer> server;
        if (staticChoice != "python") server = StartNginx(site, probe, &nginxWhy);
        if (!server && staticChoice != "nginx") {
            if (staticChoice != "python") {
                std::fprintf(stderr, "cloud_storage_bench: %s\n  falling back to python3 http.server\n",
                             nginxWhy.c_str());
            }
            server = StartPython(site, probe, &pythonWhy);
        }
        if (!server) {
            *error = "no static file server could start, so there is nothing to compare with." +
                     (nginxWhy.empty() ? "" : "\n  " + nginxWhy) +
                     (pythonWhy.empty() ? "" : "\n  " + pythonWhy) +
                     "\n  (install nginx-light or python3; see scripts/install-deps)";
            return false;
        }
        {
            std::lock_guard lock(cleanupMutex_);
            server_ = std::move(*server);
        }
        return CheckSameBytes(probe, error);
    }

    // Idempotent; from main or from the signal thread.
    void Cleanup() {
        std::lock_guard lock(cleanupMutex_);
        if (server_.process) server_.process->Stop();
        server_.process.reset();
        if (emulator_) emulator_->Stop();
        emulator_.reset();
        if (!tempDir_.empty()) {
            std::error_code ec;
            fs::remove_all(tempDir_, ec);
            if (ec)
                std::fprintf(stderr, "cloud_storage_bench: could not remove %s: %s\n", tempDir_.c_str(),
                             ec.message().c_str());
            tempDir_.clear();
        }
    }

    const std::string& staticName() const { return server_.name; }
    std::string Url(bool emulator, std::size_t bytes) const {
        if (emulator) return emulatorUrls_.at(bytes);
        return "http://127.0.0.1:" + std::to_string(server_.port) + staticPaths_.at(bytes);
    }

    std::mutex resultsMutex;
    std::map<std::pair<std::size_t, int>, Result> staticResults, emulatorResults;  // by (bytes, clients)

private:
    // The comparison only means something if both answer with exactly the seeded bytes.
    bool CheckSameBytes(engine::HttpTransport& transport, std::string* error) {
        for (const auto& [bytes, content] : contents_) {
            for (const bool emulator : {false, true}) {
                const auto response = FetchNow(transport, Url(emulator, bytes), kRequestTimeoutSeconds);
                if (response.status != 200 || response.body != content) {
                    *error = std::string(emulator ? "the emulator" : server_.name.c_str()) +
                             " did not serve the " + std::to_string(bytes) +
                             "-byte object as seeded (status " + std::to_string(response.status) + ", " +
                             std::to_string(response.body.size()) + " bytes" +
                             (response.errorMessage.empty() ? "" : ", " + response.errorMessage) + ")";
                    return false;
                }
            }
        }
        return true;
    }

    std::mutex cleanupMutex_;
    fs::path tempDir_;
    std::unique_ptr<sdk::cloud::CloudEmulator> emulator_;
    StaticServer server_;
    std::map<std::size_t, std::string> emulatorUrls_, staticPaths_, contents_;
};

Environment* gEnvironment = nullptr;

// Ctrl-C or a TERM would skip destructors: one thread takes those signals and cleans up first. Must be
// called before any other thread starts, so that every thread inherits the blocked mask.
void CleanUpOnSignals() {
    static sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([] {
        int signal = 0;
        if (::sigwait(&signals, &signal) != 0) return;
        std::fprintf(stderr, "\ncloud_storage_bench: signal %d, cleaning up\n", signal);
        if (gEnvironment) gEnvironment->Cleanup();
        ::_exit(128 + signal);
    }).detach();
}

// ---- the GET pump and benchmarks ----

// Keeps `clients` GETs of one URL in flight: each completion is counted and immediately replaced, from
// the transport's worker thread. Owned by one benchmark run; Next() from the benchmark thread only.
class GetPump {
public:
    GetPump(engine::HttpTransport& transport, std::string url, std::size_t expectedBytes)
        : transport_(transport), url_(std::move(url)), expectedBytes_(expectedBytes) {}

    ~GetPump() {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        idle_.wait(lock, [&] { return outstanding_ == 0; });
    }

    void Start(int clients) {
        for (int i = 0; i < clients; ++i) {
            {
                std::lock_guard lock(mutex_);
                ++outstanding_;
            }
            Send();
        }
    }

    // Waits for one more completion. False, with the first failure's reason, once any request failed.
    bool Next(std::string* error) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return completed_ > consumed_ || !failure_.empty(); });
        if (!failure_.empty()) {
            *error = failure_;
            return false;
        }
        ++consumed_;
        return true;
    }

private:
    void Send() {
        engine::HttpRequest request;
        request.url = url_;
        request.timeoutSeconds = kRequestTimeoutSeconds;
        transport_.Send(std::move(request), [this](engine::HttpResponse response) { OnDone(response); });
    }

    // A client that goes on keeps its place in outstanding_, so the destructor cannot pass it; one that
    // stops touches nothing of this object once the lock is released.
    void OnDone(const engine::HttpResponse& response) {
        const bool good = response.ok() && response.body.size() == expectedBytes_;
        bool again = false;
        {
            std::lock_guard lock(mutex_);
            if (good) {
                ++completed_;
            } else if (failure_.empty() && !stopping_) {
                failure_ = "GET failed: status " + std::to_string(response.status) + ", " +
                           std::to_string(response.body.size()) + " of " + std::to_string(expectedBytes_) +
                           " bytes" + (response.errorMessage.empty() ? "" : ": " + response.errorMessage);
            }
            again = good && !stopping_;
            if (!again) --outstanding_;
            done_.notify_one();
            idle_.notify_one();
        }
        if (again) Send();
    }

    engine::HttpTransport& transport_;
    const std::string url_;
    const std::size_t expectedBytes_;
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable done_, idle_;
    long long outstanding_ = 0, completed_ = 0, consumed_ = 0;
    std::string failure_;
};

// One iteration is one completed GET, with `clients` kept in flight throughout.
void BM_StorageGet(benchmark::State& state, bool emulator, std::size_t bytes, int clients) {
    Environment& env = *gEnvironment;
    engine::HttpTransportOptions options;
    options.maxConnectionsPerHost = clients;
    engine::HttpTransport transport(options);
    std::string error;
    {
        // Warm the connections so the timed part measures steady traffic, not the connects.
        GetPump pump(transport, env.Url(emulator, bytes), bytes);
        pump.Start(clients);
        for (int i = 0; i < clients * 2; ++i) {
            if (!pump.Next(&error)) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
    }
    GetPump pump(transport, env.Url(emulator, bytes), bytes);
    pump.Start(clients);
    const auto start = Clock::now();
    for (auto _ : state) {
        if (!pump.Next(&error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!error.empty() || seconds <= 0) return;

    Result result;
    result.requestsPerSecond = double(state.iterations()) / seconds;
    result.megabytesPerSecond = result.requestsPerSecond * double(bytes) / 1e6;
    state.counters["req/s"] = result.requestsPerSecond;
    state.counters["MB/s"] = result.megabytesPerSecond;

    std::lock_guard lock(env.resultsMutex);
    const auto key = std::make_pair(bytes, clients);
    (emulator ? env.emulatorResults : env.staticResults)[key] = result;
    if (emulator) {
        if (const auto it = env.staticResults.find(key); it != env.staticResults.end()) {
            state.counters["vs_static"] = result.requestsPerSecond / it->second.requestsPerSecond;
        }
    }
}

void RegisterBenchmarks(const std::string& staticName) {
    const std::string staticLabel = staticName == "nginx" ? "nginx" : "python";
    for (const ObjectCase& object : kObjects) {
        for (const int clients : kClients) {
            // Static first, so the emulator's row can carry the ratio.
            for (const bool emulator : {false, true}) {
                const std::string name = std::string("StorageGet/") + object.label +
                                         "/clients:" + std::to_string(clients) + "/" +
                                         (emulator ? "emulator" : staticLabel);
                benchmark::RegisterBenchmark(name.c_str(), BM_StorageGet, emulator, object.bytes, clients)
                    ->UseRealTime()
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
}

// ---- summary ----

void PrintSummary(const Environment& env, FILE* out) {
    if (env.emulatorResults.empty() && env.staticResults.empty()) return;
    std::fprintf(out, "\nStorage GET, emulator vs %s (same files, same client: engine HttpTransport)\n",
                 env.staticName().c_str());
    std::fprintf(out, "%-6s %7s | %12s %10s | %12s %10s | %10s\n", "object", "clients", "static req/s",
                 "MB/s", "emu req/s", "MB/s", "emu/static");
    for (const ObjectCase& object : kObjects) {
        for (const int clients : kClients) {
            const auto key = std::make_pair(object.bytes, clients);
            const auto s = env.staticResults.find(key);
            const auto e = env.emulatorResults.find(key);
            if (s == env.staticResults.end() && e == env.emulatorResults.end()) continue;
            // "%.0f" for requests, "%.1f" for MB/s, "%.3g" for the ratio, so that 0.003 does not read as 0.
            const auto cell = [](const char* format, std::optional<double> value) {
                if (!value) return std::string("-");
                char text[32];
                std::snprintf(text, sizeof text, format, *value);
                return std::string(text);
            };
            const auto get = [](const auto& it, const auto& map, double Result::*field) {
                return it == map.end() ? std::nullopt : std::optional<double>(it->second.*field);
            };
            std::optional<double> ratio;
            if (s != env.staticResults.end() && e != env.emulatorResults.end()) {
                ratio = e->second.requestsPerSecond / s->second.requestsPerSecond;
            }
            std::fprintf(out, "%-6s %7d | %12s %10s | %12s %10s | %10s\n", object.label, clients,
                         cell("%.0f", get(s, env.staticResults, &Result::requestsPerSecond)).c_str(),
                         cell("%.1f", get(s, env.staticResults, &Result::megabytesPerSecond)).c_str(),
                         cell("%.0f", get(e, env.emulatorResults, &Result::requestsPerSecond)).c_str(),
                         cell("%.1f", get(e, env.emulatorResults, &Result::megabytesPerSecond)).c_str(),
                         cell("%.3g", ratio).c_str());
        }
    }
    std::fprintf(out, "(%u hardware threads; MB = 10^6 bytes)\n", std::thread::hardware_concurrency());
}

}  // namespace

// ---- main ----

int main(int argc, char** argv) {
    CleanUpOnSignals();

    // A default that keeps the whole run near half a minute; a --benchmark_min_time given wins.
    std::vector<char*> args(argv, argv + argc);
    bool machineReadable = false;
    bool hasMinTime = false;
    std::string staticChoice = "auto";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--static_server=")) {
            staticChoice = std::string(arg.substr(arg.find('=') + 1));
            args.erase(std::find(args.begin(), args.end(), argv[i]));
            continue;
        }
        hasMinTime = hasMinTime || arg.starts_with("--benchmark_min_time");
        machineReadable = machineReadable ||
                          (arg.starts_with("--benchmark_format=") && arg != "--benchmark_format=console");
    }
    std::string minTime = std::string("--benchmark_min_time=") + kDefaultMinTime;
    if (!hasMinTime) args.insert(args.begin() + 1, minTime.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

    if (staticChoice != "auto" && staticChoice != "nginx" && staticChoice != "python") {
        std::fprintf(stderr, "cloud_storage_bench: --static_server must be auto, nginx or python\n");
        return 1;
    }
    Environment env;
    gEnvironment = &env;
    std::string error;
    if (!env.Setup(staticChoice, &error)) {
        std::fprintf(stderr, "cloud_storage_bench: %s\n", error.c_str());
        env.Cleanup();
        return 1;
    }
    std::fprintf(stderr, "cloud_storage_bench: static server: %s; %u hardware threads\n",
                 env.staticName().c_str(), std::thread::hardware_concurrency());
    RegisterBenchmarks(env.staticName());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary(env, machineReadable ? stderr : stdout);
    env.Cleanup();
    gEnvironment = nullptr;
    return 0;
}
