#pragma once
// A real CloudEmulator on 127.0.0.1 (free port) over a fresh data folder, a simulated wall clock for token
// expiry, captured log lines, and small helpers for the dialect's URLs, tokens and digests.

#include "sdk/cloud/emulator/CloudEmulator.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace sdk::cloud::emulator_testing {

namespace fs = std::filesystem;
using nlohmann::json;

// Wall clock the test moves by hand.
class FakeClock {
public:
    std::chrono::system_clock::time_point Now() const {
        return std::chrono::system_clock::time_point(std::chrono::milliseconds(millis_.load()));
    }
    // Time stands still between calls, so a token expires only when a test moves the clock past
    // its lifetime.
    void Advance(std::chrono::seconds by) { millis_ += std::chrono::milliseconds(by).count(); }
    int64_t Seconds() const { return millis_.load() / 1000; }

private:
    std::atomic<int64_t> millis_{int64_t(1'700'000'000) * 1000};
};

// Owns a folder of its own for one test and deletes it with everything inside on destruction.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vellora-cloud-test-XXXXXX").string();
        // mkdtemp writes the unique name over the X characters in place, so it needs a modifiable
        // string.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        // With an error code remove_all reports failure without throwing, which matters inside a
        // destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

inline std::string Md5Base64(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    // An MD5 digest is 16 bytes and encodes to 24 characters plus a terminating zero, so 64 bytes
    // are ample.
    unsigned char encoded[64];
    const int n = EVP_EncodeBlock(encoded, digest, int(length));
    return std::string(reinterpret_cast<char*>(encoded), size_t(n));
}

// Percent-encodes all but the unreserved URL characters. A slash becomes %2F, so an object name
// such as a/b stays a single path segment.
inline std::string Encode(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Bytes above 127 can be negative as char, and isalnum is undefined for those.
        const auto b = uint8_t(c);
        if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            // Room for the percent sign, two hex digits and the terminating zero.
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02X", b);
            out += buffer;
        }
    }
    return out;
}

// Turns the URL alphabet back into the standard one and restores the dropped padding, since
// EVP_DecodeBlock wants a length divisible by four. Six characters, for example, get two = signs.
// Trailing zero bytes are cut, so this suits text such as JSON and not binary data.
inline std::string DecodeBase64Url(std::string text) {
    for (char& c : text) c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (text.size() % 4 != 0) text += '=';
    std::string out(text.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    // EVP_DecodeBlock returns -1 for malformed input, which becomes an empty string here.
    out.resize(size_t(std::max(n, 0)));
    while (!out.empty() && out.back() == '\0') out.pop_back();  // the padding's zero bytes
    return out;
}

// Index 0 is the header and 1 the claims. The signature is not checked; this only lets a test look
// inside a token.
inline json JwtPart(const std::string& token, int index) {
    std::vector<std::string> parts;
    std::stringstream in(token);
    for (std::string part; std::getline(in, part, '.');) parts.push_back(part);
    // getline yields no part after a final dot, so a token with an empty signature has two parts
    // and gives null.
    if (parts.size() != 3) return json();
    // Bad JSON gives a discarded value instead of an exception, so the test's own check fails.
    return json::parse(DecodeBase64Url(parts[size_t(index)]), nullptr, false);
}

// A file that cannot be opened reads as an empty string.
inline std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Creates missing parent folders and replaces an existing file's content.
inline void WriteText(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Every file below a folder, relative; a before/after pair shows whether anything was written.
inline std::set<std::string> FilesUnder(const fs::path& root) {
    std::set<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory()) out.insert(fs::relative(entry.path(), root).string());
    }
    return out;
}

using SteadyClock = std::chrono::steady_clock;

// A plain TCP client, for requests no HTTP library would send.
class RawClient {
public:
    // receiveBuffer > 0: a small window, so the server cannot send far ahead of what was read.
    explicit RawClient(uint16_t port, int receiveBuffer = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    // Closes with a reset (SO_LINGER 0) instead of a FIN, as a client aborting a download does.
    void Reset() {
        linger now{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        ::close(fd_);
        fd_ = -1;
    }
    // Up to `count` bytes, whatever arrives within `wait`.
    std::string ReadSome(size_t count, std::chrono::milliseconds wait) {
        std::string out;
        const auto until = SteadyClock::now() + wait;
        while (out.size() < count && SteadyClock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::recv(fd_, buffer, std::min(sizeof buffer, count - out.size()), 0);
            if (got <= 0) break;
            out.append(buffer, size_t(got));
        }
        return out;
    }
    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(size_t(sent));
        }
        return true;
    }
    // Everything the server sends until it closes or `wait` passes; `closed` says which.
    std::string ReadUntilClosed(std::chrono::milliseconds wait, bool* closed = nullptr) {
        std::string out;
        const auto until = SteadyClock::now() + wait;
        if (closed) *closed = false;
        while (SteadyClock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now());
            if (::poll(&p, 1, int(std::max<int64_t>(left.count(), 1))) <= 0) continue;
            char buffer[65536];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) {
                if (closed) *closed = true;
                break;
            }
            out.append(buffer, size_t(got));
        }
        return out;
    }
    // The status of the first answer, once its head has arrived; 0 when none came within `wait`.
    int ReadStatus(std::chrono::milliseconds wait) {
        std::string text;
        const auto until = SteadyClock::now() + wait;
        while (text.find("\r\n") == std::string::npos && SteadyClock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            text.append(buffer, size_t(got));
        }
        return text.starts_with("HTTP/1.1 ") && text.size() >= 12 ? std::stoi(text.substr(9, 3)) : 0;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

inline int StatusOf(const std::string& response) {
    return response.starts_with("HTTP/1.1 ") && response.size() >= 12 ? std::stoi(response.substr(9, 3)) : 0;
}

struct Session {
    std::string idToken;
    std::string refreshToken;
    std::string localId;
};

class EmulatorTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    // Stops the server while the rest of the fixture is still whole.
    void TearDown() override { emulator.reset(); }

    virtual EmulatorOptions Options() {
        EmulatorOptions options;
        options.dataDir = dir.path() / "data";
        options.clock = [this] { return clock.Now(); };
        options.logRequests = true;
        options.signUpsPerHour = 0;  // the sign-up limits' own tests set them
        options.signUpsPerHourInAll = 0;
        // One loop, so connections are read in the order they arrived (some tests send from two at once and
        // expect the first in to be the first served); EmulatorEventLoop runs several.
        options.eventLoops = 1;
        options.log = [this](std::string_view line) {
            std::lock_guard lock(logMutex);
            logLines.emplace_back(line);
        };
        return options;
    }

    void Start() { Start(Options()); }
    void Start(EmulatorOptions options) {
        std::string error;
        emulator = CloudEmulator::Start(std::move(options), &error);
        // The error text is filled in by Start and shown when no emulator came back.
        ASSERT_NE(emulator, nullptr) << error;
    }
    void Restart() {
        // The old server must be gone before a new one opens the same data folder. Files and the
        // clock's time carry over, which lets tests check what survives a restart.
        emulator.reset();
        Start();
    }

    fs::path DataDir() const { return dir.path() / "data"; }
    // Needs a running emulator, as the bucket name comes from it.
    fs::path BucketDir() const { return DataDir() / "storage" / emulator->bucket(); }

    httplib::Client Client() const {
        // The port is asked for each time because it can differ after a restart.
        httplib::Client client("127.0.0.1", emulator->port());
        client.set_url_encode(false);  // paths go out exactly as the test wrote them
        client.set_read_timeout(20, 0);
        return client;
    }

    // Creates a new account and returns its tokens. Any failure is recorded and gives a session
    // with empty strings, so the caller continues.
    Session SignUp() {
        auto result = Client().Post("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=test-key",
                                    R"({"returnSecureToken":true})", "application/json");
        EXPECT_TRUE(result);
        if (!result) return {};
        EXPECT_EQ(result->status, 200) << result->body;
        const json body = json::parse(result->body, nullptr, false);
        if (!body.is_object()) return {};
        return {body.value("idToken", ""), body.value("refreshToken", ""), body.value("localId", "")};
    }

    std::string ObjectPath(std::string_view name) const {
        return "/v0/b/" + Encode(emulator->bucket()) + "/o/" + Encode(name);
    }
    std::string UploadPath(std::string_view name) const {
        return "/v0/b/" + Encode(emulator->bucket()) + "/o?name=" + Encode(name);
    }
    static httplib::Headers Auth(const Session& session) {
        return {{"Authorization", "Firebase " + session.idToken}};
    }
    httplib::Headers AdminHeader() const { return {{"X-Emulator-Admin-Key", emulator->adminKey()}}; }

    // Polls the captured log until `count` lines hold `text`: the server has reached that point.
    bool WaitForLogCount(std::string_view text, size_t count) {
        // Gives up after 2000 rounds of 5 ms, a little over 10 seconds.
        for (int i = 0; i < 2000; ++i) {
            size_t seen = 0;
            // Counts lines, not occurrences: a line holding the text twice counts once.
            for (const std::string& line : Logs()) seen += line.find(text) != std::string::npos ? 1 : 0;
            if (seen >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Returns a copy made under the lock, so a caller can walk it while the server keeps logging.
    std::vector<std::string> Logs() {
        std::lock_guard lock(logMutex);
        return logLines;
    }

    // Declared before the emulator so they outlive it: it logs and reads the clock until it stops.
    TempDir dir;
    FakeClock clock;
    std::mutex logMutex;
    std::vector<std::string> logLines;
    std::unique_ptr<CloudEmulator> emulator;
};

}  // namespace sdk::cloud::emulator_testing
