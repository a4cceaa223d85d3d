#pragma once
// The cloud emulator: an HTTP server on loopback that speaks the managed cloud service's REST dialect
// (anonymous sign-in, the realtime JSON database, file storage) over a local data folder. The guide starts
// one in-process when no cloud is configured; tests start one per fixture; apps/vellora-cloud runs one alone.
//
// What it answers, all on one port, with the service's bodies and error forms:
//   POST /identitytoolkit.googleapis.com/v1/accounts:signUp and :lookup (other sign-ins are refused)
//   POST /securetoken.googleapis.com/v1/token                        token refresh
//   GET PUT PATCH POST DELETE /<path>.json?auth=<idToken or key>     the database
//   GET POST DELETE /v0/b/<bucket>/o[/<object>]                      storage, Authorization: Firebase <token>
//   GET POST DELETE /emulator/v1/faults[/<id>]                       faults, X-Emulator-Admin-Key: <key>
//   GET /emulator/v1/health
// The admin key in X-Emulator-Admin-Key also passes every access rule (seeding tools).
//
// Index: AccessRules, EmulatorOptions (every tunable, with its default), CloudEmulator.
//
// Ownership: Start() returns the only owner; destroying it stops the server. Thread safety: every method is
// thread-safe; the server runs on its own threads: one "cloud-emulator" event loop per core reads, answers
// reads and writes for its connections, a pool of "cloud-http" answers writes (which sync to disk).

#include "sdk/cloud/emulator/FaultInjector.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::cloud {

// Who may do what. The defaults are the safe ones; a test loosens them with SetRules().
struct AccessRules {
    bool requireSignedInUser = true;  // every read and write needs a valid ID token (anonymous is enough)
    std::vector<std::string> writableStoragePrefixes = {"TransformData/", "ImageTargetList/"};
    std::vector<std::string> staffUserIds;   // non-empty: only these user ids may write to storage
    bool storageWritesOnlyByStaff = false;   // true: only staffUserIds, even when empty (then admin key only)
    bool databaseWritesNeedAdminKey = true;  // database PUT/PATCH/POST/DELETE only with the admin key
};

struct EmulatorOptions {
    std::filesystem::path dataDir;                 // created empty when missing
    std::optional<std::filesystem::path> seedDir;  // copied in (storage tree, database.json) before serving
    uint16_t port = 0;                             // 0: a free port, see port()
    std::string projectId = "vellora-demo";        // the tokens' audience
    std::string bucket = "vellora-demo.appspot.com";  // always served; other folders under storage/ too
    std::string adminKey;  // >= 16 of A-Z a-z 0-9 - . _ ~; empty: generated once, kept in
                           // DIR/secrets/admin-key (mode 0600)
    AccessRules rules;
    std::vector<std::string> databaseNamespaces;  // accepted ns= values; empty: any names the one tree
    std::chrono::seconds tokenLifetime{3600};     // ID token lifetime
    // Anonymous accounts unseen (no sign-up or token refresh) this long are dropped; past the cap,
    // sign-ups get QUOTA_EXCEEDED.
    std::chrono::seconds anonymousAccountLifetime{std::chrono::hours(24 * 30)};
    size_t maxAnonymousAccounts = 100'000;
    // Sign-ups per client address: a token bucket of signUpBurst, refilled at signUpsPerHour (the
    // service's own quota); past it TOO_MANY_ATTEMPTS_TRY_LATER. 0 per hour: no limit.
    double signUpsPerHour = 100;
    size_t signUpBurst = 100;
    // And sign-ups from every address together (loopback clients may come from any of 127.0.0.0/8): the
    // same kind of bucket, so a flood cannot fill maxAnonymousAccounts quickly. 0 per hour: no limit.
    double signUpsPerHourInAll = 1000;
    size_t signUpBurstInAll = 1000;
    // auth.log is folded into auth.json once it is at least this large and larger than auth.json.
    size_t accountLogCompactBytes = size_t(1) << 20;
    std::function<std::chrono::system_clock::time_point()> clock;  // empty: the system clock
    size_t maxPayloadBytes = size_t(256) << 20;                    // larger request bodies get 413
    size_t maxHeaderBytes = size_t(64) << 10;       // request line and headers together; larger get 431
    size_t maxBufferedBodyBytes = size_t(1) << 30;  // bodies being received at once, in all; past it 503
    // Each request's line and headers must arrive within requestHeaderTimeout of its first byte and its
    // body within requestBodyTimeout of the headers' end; else 408 and the connection closes.
    std::chrono::milliseconds requestHeaderTimeout{10'000};
    std::chrono::milliseconds requestBodyTimeout{60'000};
    std::chrono::milliseconds keepAliveTimeout{30'000};  // an idle connection is closed after this
    size_t keepAliveRequests = 1000;                     // requests on one connection, then it closes
    size_t maxConnections = 1024;                        // open at once; further ones are closed
    size_t workerThreads = 64;  // answers that may block (writes) made at once (threads made as needed)
    size_t eventLoops = 0;      // threads that read, write and wait for the connections; 0: one per core
    // Unfinished resumable uploads are spooled to DIR/tmp/uploads: at most this much in all, each
    // session dropped this long after it started.
    uint64_t maxResumableBytes = uint64_t(1) << 30;
    // A user's own oldest unfinished session makes room for its next one past the first cap; past the
    // second, in all, new sessions get 503 (nobody's is dropped for another's).
    size_t maxResumableSessionsPerUser = 8;
    size_t maxResumableSessions = 1024;
    std::chrono::seconds resumableLifetime{3600};
    bool logRequests = false;                   // one line per request: method, path (no query), status
    std::function<void(std::string_view)> log;  // empty: stderr lines prefixed "[vellora-cloud]"
};

class CloudEmulator {
public:
    // Opens (or creates) the data folder, seeds it, binds 127.0.0.1:port and serves. nullptr and a readable
    // reason in *error when the folder, the seed, the stored data or the port are unusable.
    static std::unique_ptr<CloudEmulator> Start(EmulatorOptions options, std::string* error = nullptr);

    ~CloudEmulator();  // Stop()
    CloudEmulator(const CloudEmulator&) = delete;
    CloudEmulator& operator=(const CloudEmulator&) = delete;

    // Stops listening, cuts delays and open connections short and joins the server threads. Idempotent.
    void Stop();
    bool running() const;

    uint16_t port() const;
    std::string baseUrl() const;       // "http://127.0.0.1:PORT": the database and storage base
    std::string authBaseUrl() const;   // baseUrl() + "/identitytoolkit.googleapis.com"
    std::string tokenBaseUrl() const;  // baseUrl() + "/securetoken.googleapis.com"
    const std::string& projectId() const;
    const std::string& bucket() const;
    const std::string& adminKey() const;  // never logged; tests and seeding tools pass it on
    const std::filesystem::path& dataDir() const;

    void SetRules(AccessRules rules);
    AccessRules rules() const;
    FaultInjector& faults();

    // Seeding and inspection from C++: no access rules, but the same path and key checks as over HTTP.
    // Database paths are "a/b/c" (not percent-encoded; "" or "/" is the root).
    bool PutDatabase(std::string_view path, const nlohmann::json& value, std::string* error = nullptr);
    bool PatchDatabase(std::string_view path, const nlohmann::json& value, std::string* error = nullptr);
    std::optional<nlohmann::json> GetDatabase(
        std::string_view path) const;  // nullopt: invalid path; null: none

    // Object paths are the storage names ("TransformData/hall.json"); the default bucket.
    bool PutObject(std::string_view objectPath, std::string_view bytes, std::string_view contentType = {},
                   std::string* error = nullptr);
    std::optional<std::string> ReadObject(std::string_view objectPath) const;
    std::optional<nlohmann::json> ObjectMetadata(std::string_view objectPath);  // as a metadata GET answers
    bool DeleteObject(std::string_view objectPath);

private:
    struct Impl;
    explicit CloudEmulator(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace sdk::cloud
