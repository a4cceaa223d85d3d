// The cloud emulator under a mixed load: N clients (default 32) on kept-alive connections, each picking
// at random among token-link downloads, metadata reads, multipart and resumable uploads, database reads,
// token refreshes and sign-ups, for a fixed time (default 60 s), while M slow clients (default 8) trickle
// a request one byte every 2 s. Every download and every upload answer is checked against the MD5 of the
// bytes it must carry, and at the end every object is read back and compared. Prints the request count,
// errors, latency percentiles (all requests and per kind) and exits 1 on any error, mismatch, or a p99
// over --p99-limit-ms (default 50).
//
//   build/bench/cloud_load_run [--seconds 60] [--clients 32] [--slow 8] [--slow-interval-ms 2000]
//                              [--p99-limit-ms 50]
//
// The emulator runs in this process with its default limits; the clients are plain sockets.

#include "sdk/cloud/emulator/CloudEmulator.h"
#include "sdk/cloud/emulator/detail/Codec.h"
#include "sdk/cloud/emulator/detail/Crypto.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using sdk::cloud::emulator_detail::Base64Encode;
using sdk::cloud::emulator_detail::Md5;
using sdk::cloud::emulator_detail::PercentEncode;

// Names are folded to lower case when parsed, so look headers up in lower case. A header that
// occurs twice keeps its last value.
struct Response {
    int status = 0;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

// One kept-alive HTTP/1.1 connection; reconnects when the server closed it.
class Connection {
public:
    // Nothing connects here: fd_ starts at -1, so the first Send opens the socket.
    explicit Connection(uint16_t port) : port_(port) {}
    ~Connection() { Close(); }

    // Builds the whole request once so the same bytes can be sent again on a second attempt.
    // Returns nullopt if no complete answer could be read; an answer with an error status is still
    // returned, and Expect judges it.
    std::optional<Response> Send(const std::string& method, const std::string& target,
                                 const std::vector<std::pair<std::string, std::string>>& headers,
                                 const std::string& body = {}) {
        std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        for (const auto& [name, value] : headers) request += name + ": " + value + "\r\n";
        // A POST or PUT with an empty body still states a length of 0, while a GET without a body
        // sends no Content-Length at all.
        if (!body.empty() || method == "POST" || method == "PUT") {
            request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        }
        request += "\r\n";
        request += body;
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (fd_ < 0 && !Open()) return std::nullopt;
            // Taken after Open, which zeroes served_, and before the attempt. With served_ at 5
            // and the socket closed by the server, the first attempt fails with reused true, the
            // second opens a new socket with reused false, and a failure there ends the loop.
            const bool reused = served_ > 0;
            if (SendAll(request)) {
                if (auto response = Read()) {
                    ++served_;
                    // Dropping the socket now makes the next Send open a new one instead of
                    // writing into a connection the server is about to end.
                    if (response->headers["connection"] == "close") Close();
                    return response;
                }
            }
            Close();
            if (!reused) break;  // a fresh connection failed: report it; a reused one may have timed out idle
        }
        return std::nullopt;
    }

private:
    bool Open() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port_);
        // Without TCP_NODELAY a small segment may be held until earlier data is acknowledged, and
        // that wait would be counted as server latency.
        int yes = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // Limits each recv to 10 s without data, not the whole answer. A silent server then makes
        // Fill return false instead of blocking the client thread, and with it the join in Run,
        // for good.
        timeval timeout{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            Close();
            return false;
        }
        // Bytes left from the previous connection must go, or Read would take them for the start
        // of the next answer.
        served_ = 0;
        buffer_.clear();
        return true;
    }
    // May be called repeatedly. It leaves served_ and buffer_ alone, since Open resets both before
    // the next use.
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // send may accept only part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL
    // turns a write to a closed socket into an error return; a SIGPIPE would by default end the
    // process, emulator included.
    bool SendAll(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(size_t(sent));
        }
        return true;
    }
    // Returns false when the peer closed (0) and on an error or the receive timeout (-1); the
    // readers treat these alike.
    bool Fill() {
        char chunk[65536];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got <= 0) return false;
        buffer_.append(chunk, size_t(got));
        return true;
    }
    // Collects bytes until the blank line that ends the head, then until the body is as long as
    // Content-Length says. Returning nullopt midway leaves partial data in buffer_, so the caller
    // has to close the connection, as Send does.
    std::optional<Response> Read() {
        size_t end;
        while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!Fill()) return std::nullopt;
        }
        Response response;
        const std::string head = buffer_.substr(0, end);
        // "HTTP/1.1 " is 9 characters and the status code 3, hence the minimum of 12 and the
        // offset of 9 on the next line.
        if (head.size() < 12 || !head.starts_with("HTTP/1.1 ")) return std::nullopt;
        response.status = std::atoi(head.c_str() + 9);
        // `at` stands on the line break before a header. The head was cut before its closing blank
        // line, so the last header has no break after it: next is npos, the rest of the head is
        // taken, and the loop ends.
        for (size_t at = head.find("\r\n"); at != std::string::npos;) {
            const size_t next = head.find("\r\n", at + 2);
            const std::string line =
                head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return char(std::tolower(c)); });
                response.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
            }
            at = next;
        }
        // An absent Content-Length reads as an empty string, which atoll turns into 0, so the body
        // is then empty.
        const size_t length = size_t(std::atoll(response.headers["content-length"].c_str()));
        // The 4 is the blank-line separator: with a head of 100 bytes and a length of 50, 154
        // bytes must be buffered. `end` stays valid because Fill only appends.
        while (buffer_.size() < end + 4 + length) {
            if (!Fill()) return std::nullopt;
        }
        response.body = buffer_.substr(end + 4, length);
        // Removes just this answer; bytes received beyond it stay for the next Read.
        buffer_.erase(0, end + 4 + length);
        return response;
    }

    uint16_t port_;
    int fd_ = -1;
    size_t served_ = 0;
    std::string buffer_;
};

struct Options {
    int seconds = 60;
    int clients = 32;
    int slow = 8;
    int slowIntervalMs = 2000;
    double p99LimitMs = 50;
};

// Random bytes, eight per draw: the clients' own work stays small beside the server's.
std::string RandomBytes(std::mt19937_64& rng, size_t size) {
    // The 8 spare bytes let the last full-width copy run past size. For size 1001 the last copy
    // starts at 1000 and writes up to index 1007, inside the 1009 bytes, and the resize then cuts
    // the surplus.
    std::string out(size + 8, '\0');
    for (size_t i = 0; i < size; i += 8) {
        const uint64_t value = rng();
        std::memcpy(out.data() + i, &value, 8);
    }
    out.resize(size);
    return out;
}

// Base64 of the raw digest is the form the server's md5Hash field is compared with, so the two can
// be matched as strings.
std::string Md5Base64(std::string_view bytes) {
    return Base64Encode(Md5(bytes));
}

// One run of the load. Run seeds the store, sets the deadline and starts the threads; these read
// seeded_ and until_ without a lock, so neither may change until they are joined. What the threads
// write goes through mutex_ or, for slowRefused_, an atomic.
class Load {
public:
    Load(sdk::cloud::CloudEmulator& emulator, Options options) : emulator_(emulator), options_(options) {}

    // Stores the objects directly through the emulator, so they appear in no latency figure. The
    // fixed seed 7 gives the same bytes on each run, and i % 4 yields four objects of each size,
    // 4,444,000 bytes together.
    void Seed() {
        std::mt19937_64 rng(7);
        const size_t sizes[] = {1'000, 10'000, 100'000, 1'000'000};
        for (int i = 0; i < 16; ++i) {
            const std::string name = "TransformData/seed/object-" + std::to_string(i) + ".bin";
            const std::string bytes = RandomBytes(rng, sizes[i % 4]);
            emulator_.PutObject(name, bytes);
            const auto metadata = emulator_.ObjectMetadata(name);
            // The field may hold several tokens separated by commas; the first is kept. Without a
            // comma, find returns npos and substr keeps the whole string.
            const std::string tokens = metadata->value("downloadTokens", "");
            seeded_.push_back({name, Md5Base64(bytes), tokens.substr(0, tokens.find(','))});
        }
        // The database reads in Client expect Name to be "Vellora" at this node, so change both
        // together.
        emulator_.PutDatabase("Museum", {{"Name", "Vellora"}, {"Halls", json::array({"A", "B", "C"})}});
    }

    // Each client owns its connection, tokens and random generator, so it takes the lock only to
    // record results. Seeding from the index (client 0 gets 1, client 1 gets 7920) gives each
    // client its own repeatable sequence of draws.
    void Client(int index) {
        std::mt19937_64 rng(uint64_t(index) * 7919 + 1);
        Connection connection(emulator_.port());
        std::string idToken, refreshToken;
        // Replaces both tokens together, since they belong to one account. The loop below calls it
        // again to change accounts in mid-run.
        const auto signUp = [&] {
            auto r = Timed("sign-up", connection, "POST",
                           "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k",
                           {{"Content-Type", "application/json"}}, R"({"returnSecureToken":true})");
            if (!Expect(r, 200, "sign-up")) return false;
            const json body = json::parse(r->body, nullptr, false);
            idToken = body.value("idToken", "");
            refreshToken = body.value("refreshToken", "");
            return !idToken.empty();
        };
        if (!signUp()) return;
        // Object names contain the client's index, so no other client overwrites them and the last
        // MD5 noted here is the one the store must end with.
        std::map<std::string, std::string> own;  // uploaded by this client: name -> md5
        int uploads = 0;
        const std::string objectBase = "/v0/b/" + PercentEncode(emulator_.bucket()) + "/o/";
        while (Clock::now() < until_) {
            // The thresholds are cumulative: 40% downloads, 15% metadata, 15% multipart, 5%
            // resumable, 10% database reads, 10% refreshes and 5% sign-ups. A pick of 72, for
            // instance, fails `< 70` and passes `< 75`, so it starts a resumable upload.
            const int pick = int(rng() % 100);
            if (pick < 40) {
                const auto& object = seeded_[rng() % seeded_.size()];
                auto r =
                    Timed("download", connection, "GET",
                          objectBase + PercentEncode(object.name) + "?alt=media&token=" + object.token, {});
                // Expect has to come first: it returns false when there is no answer, and the
                // short circuit then keeps r from being dereferenced.
                if (Expect(r, 200, "download") && Md5Base64(r->body) != object.md5)
                    Error("download: bytes differ");
            } else if (pick < 55) {
                const auto& object = seeded_[rng() % seeded_.size()];
                auto r = Timed("metadata", connection, "GET", objectBase + PercentEncode(object.name),
                               {{"Authorization", "Firebase " + idToken}});
                if (Expect(r, 200, "metadata") &&
                    json::parse(r->body, nullptr, false).value("md5Hash", "") != object.md5) {
                    Error("metadata: md5Hash differs");
                }
            } else if (pick < 70) {
                // The number wraps at 8, so a client soon overwrites its own objects: upload 9 of
                // client 3 goes to c3-1.bin again. With the 4 names used by ResumableUpload, a
                // client leaves at most 12 objects, or 384 for 32 clients.
                const std::string name = "TransformData/load/c" + std::to_string(index) + "-" +
                                         std::to_string(uploads++ % 8) + ".bin";
                // Between 1,000 and 64,999 bytes.
                const std::string bytes = RandomBytes(rng, 1'000 + rng() % 64'000);
                const std::string boundary = "load-boundary";
                const std::string body = "--" + boundary + "\r\nContent-Type: application/json\r\n\r\n" +
                                         json{{"name", name}}.dump() + "\r\n--" + boundary +
                                         "\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes +
                                         "\r\n--" + boundary + "--";
                auto r =
                    Timed("multipart upload", connection, "POST",
                          "/v0/b/" + PercentEncode(emulator_.bucket()) + "/o?name=" + PercentEncode(name),
                          {{"Authorization", "Firebase " + idToken},
                           {"X-Goog-Upload-Protocol", "multipart"},
                           {"Content-Type", "multipart/related; boundary=" + boundary}},
                          body);
                if (Expect(r, 200, "multipart upload")) {
                    if (json::parse(r->body, nullptr, false).value("md5Hash", "") != Md5Base64(bytes)) {
                        Error("multipart upload: md5Hash differs");
                    }
                    // Noted even if the returned hash differed, so the final check still compares
                    // the stored object with the bytes sent. After a refused upload the earlier
                    // MD5 stays in force.
                    own[name] = Md5Base64(bytes);
                }
            } else if (pick < 75) {
                // Both kinds of upload advance the same counter, but their names start with c and
                // r, so they never share an object.
                ResumableUpload(connection, index, uploads++, idToken, rng, own);
            } else if (pick < 85) {
                auto r = Timed("database read", connection, "GET", "/Museum.json?auth=" + idToken, {});
                if (Expect(r, 200, "database read") &&
                    json::parse(r->body, nullptr, false).value("Name", "") != "Vellora")
                    Error("database read: wrong node");
            } else if (pick < 95) {
                auto r =
                    Timed("token refresh", connection, "POST", "/securetoken.googleapis.com/v1/token?key=k",
                          {{"Content-Type", "application/x-www-form-urlencoded"}},
                          "grant_type=refresh_token&refresh_token=" + refreshToken);
                if (Expect(r, 200, "token refresh")) {
                    // The current token doubles as the default, so an answer without id_token
                    // leaves it in place.
                    idToken = json::parse(r->body, nullptr, false).value("id_token", idToken);
                }
            } else {
                // The result can be ignored: a refused sign-up has already been recorded by Expect
                // and returns before touching the tokens, so the client goes on with its old
                // account.
                signUp();
            }
        }
        // Merged once, after the client's last request, so its uploads need no lock while the load
        // runs.
        std::lock_guard lock(mutex_);
        for (auto& [name, md5] : own) uploaded_[name] = md5;
    }

    // Sends one object of 300,000 to 499,999 bytes in three requests: start, first half, second
    // half with finalize. Each step needs the one before it, so a failure returns early, and own
    // keeps the MD5 of the last upload that completed.
    void ResumableUpload(Connection& connection, int index, int number, const std::string& idToken,
                         std::mt19937_64& rng, std::map<std::string, std::string>& own) {
        const std::string name =
            "TransformData/load/r" + std::to_string(index) + "-" + std::to_string(number % 4) + ".bin";
        const std::string bytes = RandomBytes(rng, 300'000 + rng() % 200'000);
        auto started = Timed("resumable start", connection, "POST",
                             "/v0/b/" + PercentEncode(emulator_.bucket()) + "/o?name=" + PercentEncode(name),
                             {{"Authorization", "Firebase " + idToken},
                              {"X-Goog-Upload-Protocol", "resumable"},
                              {"X-Goog-Upload-Command", "start"},
                              {"Content-Type", "application/json"}},
                             "{}");
        if (!Expect(started, 200, "resumable start")) return;
        // A missing header reads as an empty string, which fails the prefix test below and is
        // reported there.
        const std::string url = started->headers["x-goog-upload-url"];
        const std::string base = "http://127.0.0.1:" + std::to_string(emulator_.port());
        if (!url.starts_with(base)) return Error("resumable start: no upload URL");
        // Connection sends only a path in its request line, so scheme, host and port are stripped
        // from the absolute URL.
        const std::string target = url.substr(base.size());
        // Rounds down, and the last chunk takes the remainder: of 300,001 bytes the first chunk
        // carries 150,000 and the second, at offset 150,000, carries 150,001.
        const size_t half = bytes.size() / 2;
        auto first = Timed("resumable chunk", connection, "POST", target,
                           {{"X-Goog-Upload-Command", "upload"}, {"X-Goog-Upload-Offset", "0"}},
                           bytes.substr(0, half));
        if (!Expect(first, 200, "resumable chunk")) return;
        auto last = Timed(
            "resumable chunk", connection, "POST", target,
            {{"X-Goog-Upload-Command", "upload, finalize"}, {"X-Goog-Upload-Offset", std::to_string(half)}},
            bytes.substr(half));
        if (!Expect(last, 200, "resumable finalize")) return;
        if (json::parse(last->body, nullptr, false).value("md5Hash", "") != Md5Base64(bytes)) {
            return Error("resumable finalize: md5Hash differs");
        }
        own[name] = Md5Base64(bytes);
    }

    // Trickles a request's headers one byte per interval; the server's head deadline ends each attempt.
    void SlowClient() {
        // No blank line ends these headers, so the request never becomes complete. It is 4,148
        // bytes long; at one byte every 2 s it would take over two hours, so the bytes do not run
        // out within a default run.
        const std::string request =
            "GET /Museum.json HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(4096, 's');
        while (Clock::now() < until_) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(emulator_.port());
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                ::close(fd);
                continue;
            }
            // The deadline is tested before each byte, so the thread overstays by about one
            // interval at most.
            for (size_t i = 0; i < request.size() && Clock::now() < until_; ++i) {
                if (::send(fd, &request[i], 1, MSG_NOSIGNAL) != 1) break;
                pollfd p{fd, POLLIN, 0};
                // The poll is both the pause between bytes and the watch for an early answer: a
                // timeout returns 0 and the next byte follows.
                if (::poll(&p, 1, options_.slowIntervalMs) > 0) {  // the server answered (408) or closed
                    char answer[512];
                    const ssize_t got = ::recv(fd, answer, sizeof answer, 0);
                    // More than 12 bytes are required so that the status code at offsets 9 to 11
                    // has really been received. The count is only reported and does not affect the
                    // verdict.
                    if (got > 12 && std::strncmp(answer + 9, "408", 3) == 0) ++slowRefused_;
                    break;
                }
            }
            ::close(fd);
        }
    }

    // Returns the process's exit status. Seeding and the deadline must come before the first
    // thread, and the joins before anything is read back, since the code after them uses the
    // shared results without the lock.
    int Run() {
        Seed();
        const auto started = Clock::now();
        until_ = started + std::chrono::seconds(options_.seconds);
        std::vector<std::thread> threads;
        for (int i = 0; i < options_.slow; ++i) threads.emplace_back([this] { SlowClient(); });
        for (int i = 0; i < options_.clients; ++i) threads.emplace_back([this, i] { Client(i); });
        for (std::thread& t : threads) t.join();
        // Measured after the joins, so requests still under way at the deadline count in both the
        // total and the time it is divided by.
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();

        // Every object, read back through the emulator's own reader, against the MD5 it must have.
        size_t checked = 0;
        // Clients write only under TransformData/load, so the seeded objects must still hold their
        // original bytes.
        for (const auto& object : seeded_) {
            const auto bytes = emulator_.ReadObject(object.name);
            if (!bytes || Md5Base64(*bytes) != object.md5) Error("final check: " + object.name + " differs");
            ++checked;
        }
        for (const auto& [name, md5] : uploaded_) {
            const auto bytes = emulator_.ReadObject(name);
            if (!bytes || Md5Base64(*bytes) != md5) Error("final check: " + name + " differs");
            ++checked;
        }

        std::vector<double> all;
        // The overall percentiles need all samples in one list; they cannot be derived from the
        // percentiles of each kind.
        for (const auto& [kind, values] : latencies_) all.insert(all.end(), values.begin(), values.end());
        std::printf("cloud load: %d clients and %d slow clients (one byte every %d ms) for %.1f s\n",
                    options_.clients, options_.slow, options_.slowIntervalMs, elapsed);
        std::printf("machine: %u cores, load average %s\n", std::thread::hardware_concurrency(),
                    LoadAverage().c_str());
        std::printf(
            "requests: %zu (%.0f/s), errors: %zu, objects checked byte for byte: %zu, slow requests "
            "cut off with 408: %d\n",
            all.size(), double(all.size()) / elapsed, errors_.size(), checked, slowRefused_.load());
        std::printf("%-18s %8s %9s %9s %9s %9s\n", "kind", "count", "p50 ms", "p90 ms", "p99 ms", "max ms");
        // Takes the values by copy, so sorting leaves latencies_ untouched. Returns the p99, which
        // is used only for the "all" row.
        const auto row = [](const std::string& kind, std::vector<double> values) {
            std::sort(values.begin(), values.end());
            const auto at = [&](double q) {
                // The index is rounded down without interpolation: for 200 values, p99 is 0.99 *
                // 199 = 197.01, so values[197].
                return values.empty() ? 0.0 : values[size_t(q * double(values.size() - 1))];
            };
            std::printf("%-18s %8zu %9.2f %9.2f %9.2f %9.2f\n", kind.c_str(), values.size(), at(0.5), at(0.9),
                        at(0.99), values.empty() ? 0.0 : values.back());
            return at(0.99);
        };
        for (const auto& [kind, values] : latencies_) row(kind, values);
        const double p99 = row("all", all);
        // Prints the first ten errors at most; the totals above and below count them all.
        for (size_t i = 0; i < std::min<size_t>(errors_.size(), 10); ++i)
            std::printf("error: %s\n", errors_[i].c_str());
        // With no samples p99 would be 0 and pass the limit, hence the test for an empty list. A
        // p99 equal to the limit passes.
        const bool ok = errors_.empty() && !all.empty() && p99 <= options_.p99LimitMs;
        std::printf("%s: %zu errors, p99 %.2f ms (limit %.0f ms)\n", ok ? "PASS" : "FAIL", errors_.size(),
                    p99, options_.p99LimitMs);
        return ok ? 0 : 1;
    }

private:
    struct Seeded {
        std::string name, md5, token;
    };

    // Keeps the text before the third space: "0.52 0.58 0.59 1/467 12345" becomes "0.52 0.58
    // 0.59". If the file cannot be read, the result is empty.
    static std::string LoadAverage() {
        char text[64] = {};
        if (FILE* f = std::fopen("/proc/loadavg", "r")) {
            if (std::fgets(text, sizeof text, f) == nullptr) text[0] = '\0';
            std::fclose(f);
        }
        std::string s(text);
        return s.substr(0, s.find(' ', s.find(' ', s.find(' ') + 1) + 1));
    }

    // The time covers everything Send does, including connecting and a retry, and failed requests
    // are recorded too. The lock is taken after the clock is read, so waiting for it does not
    // count as latency.
    std::optional<Response> Timed(const std::string& kind, Connection& connection, const std::string& method,
                                  const std::string& target,
                                  const std::vector<std::pair<std::string, std::string>>& headers,
                                  const std::string& body = {}) {
        const auto start = Clock::now();
        auto response = connection.Send(method, target, headers, body);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::lock_guard lock(mutex_);
        latencies_[kind].push_back(ms);
        return response;
    }
    // Records one error and returns false unless an answer with the wanted status is there;
    // callers may dereference the response only after true.
    bool Expect(const std::optional<Response>& response, int status, const std::string& what) {
        if (!response) {
            Error(what + ": no answer");
            return false;
        }
        if (response->status != status) {
            Error(what + ": status " + std::to_string(response->status) + " " +
                  response->body.substr(0, 120));
            return false;
        }
        return true;
    }
    // Takes mutex_, which is not recursive, so it must not be called with the lock held.
    void Error(std::string what) {
        std::lock_guard lock(mutex_);
        errors_.push_back(std::move(what));
    }

    sdk::cloud::CloudEmulator& emulator_;
    const Options options_;
    Clock::time_point until_;
    std::vector<Seeded> seeded_;
    // Guards latencies_, uploaded_ and errors_ while the threads run.
    std::mutex mutex_;
    std::map<std::string, std::vector<double>> latencies_;
    std::map<std::string, std::string> uploaded_;
    std::vector<std::string> errors_;
    std::atomic<int> slowRefused_{0};
};

}  // namespace

// Exits with 2 for an unknown option or when the temporary directory cannot be made, otherwise
// with Run's verdict, or 1 if the emulator did not start.
int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const double value = std::atof(argv[i + 1]);
        if (flag == "--seconds")
            options.seconds = int(value);
        else if (flag == "--clients")
            options.clients = int(value);
        else if (flag == "--slow")
            options.slow = int(value);
        else if (flag == "--slow-interval-ms")
            options.slowIntervalMs = int(value);
        else if (flag == "--p99-limit-ms")
            options.p99LimitMs = value;
        else {
            std::fprintf(stderr, "cloud_load_run: unknown option %s\n", flag.c_str());
            return 2;
        }
    }
    // mkdtemp replaces the X's in place, so this must be a writable string, and afterwards it
    // holds the real directory name.
    std::string pattern = (fs::temp_directory_path() / "vellora-cloud-load-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 2;
    int status = 1;
    {
        sdk::cloud::EmulatorOptions emulatorOptions;
        emulatorOptions.signUpsPerHour = 0;  // every client signs up, and again on refusals: load, not abuse
        emulatorOptions.signUpsPerHourInAll = 0;
        emulatorOptions.dataDir = fs::path(pattern) / "data";
        // Discards the emulator's log lines so they do not mix with the report.
        emulatorOptions.log = [](std::string_view) {};
        std::string error;
        auto emulator = sdk::cloud::CloudEmulator::Start(emulatorOptions, &error);
        if (!emulator) {
            std::fprintf(stderr, "cloud_load_run: %s\n", error.c_str());
        } else {
            status = Load(*emulator, options).Run();
        }
    }
    // Runs after the block above has ended, when `emulator` is out of scope and no longer needs
    // its data directory. The error_code overload keeps a failed clean-up from throwing or
    // changing the status.
    std::error_code ec;
    fs::remove_all(pattern, ec);
    return status;
}
