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
#include "sdk/cloud/emulator/detail/HttpServer.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>

namespace sdk::cloud {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::string_view kAuthPrefix = "/identitytoolkit.googleapis.com/v1/accounts:";
constexpr std::string_view kTokenPath = "/securetoken.googleapis.com/v1/token";
constexpr std::string_view kStoragePrefix = "/v0/b/";
// Used twice on purpose: Serve exempts this prefix from faults and Route sends it to Admin, so
// both must test the same string.
constexpr std::string_view kAdminPrefix = "/emulator/v1/";
constexpr std::string_view kAdminKeyHeader = "X-Emulator-Admin-Key";

// Lines arrive from the event loops, the pool and the caller's threads, and the lock spans both
// calls so that they come out whole. The precision in %.*s is needed because a string_view need
// not end in a null character.
void LogToStderr(std::string_view line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "[vellora-cloud] %.*s\n", int(line.size()), line.data());
    std::fflush(stderr);
}

// Handed by address to LoadOrCreateSecret in Open, as the maker of a key when options.adminKey is
// empty.
std::string MakeAdminKey() {
    return emulator_detail::RandomToken(40);
}

// Splits the header at its first space: "Firebase abc" and "BEARER abc" both give "abc". A value
// without a space, or with another scheme, gives an empty string, which StorageCaller takes as no
// token at all.
std::string AuthorizationToken(const emulator_detail::HttpRequest& request) {
    const std::string value = request.header("Authorization");
    const size_t space = value.find(' ');
    if (space == std::string::npos) return {};
    std::string scheme = value.substr(0, space);
    // The cast matters: tolower is undefined for a negative char, and header bytes above 127 can
    // be negative.
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "firebase" && scheme != "bearer") return {};
    // Starts on the space itself, so the loop skips a run of them. If nothing but spaces follows
    // the scheme, start ends at value.size(), where substr returns an empty string rather than
    // throwing.
    size_t start = space;
    while (start < value.size() && value[start] == ' ') ++start;
    return value.substr(start);
}

}  // namespace

// Filled in stages: Start sets options, log and rules, Open the store and the services, Listen the
// server and its address. Keep store declared ahead of auth, database and storage: they are built
// from *store, and members are destroyed in reverse order, so they go before it.
struct CloudEmulator::Impl {
    EmulatorOptions options;
    std::function<void(std::string_view)> log;
    std::optional<emulator_detail::EmulatorStore> store;
    std::unique_ptr<emulator_detail::EmulatorAuth> auth;
    std::unique_ptr<emulator_detail::EmulatorDatabase> database;
    std::unique_ptr<emulator_detail::EmulatorStorage> storage;
    FaultInjector faults;
    std::string adminKey;

    // Guards rules, which SetRules may replace while requests are being answered. Mutable so that
    // the const CurrentRules can lock it.
    mutable std::mutex rulesMutex;
    AccessRules rules;

    std::unique_ptr<emulator_detail::HttpServer> server;
    uint16_t port = 0;
    std::string baseUrl;

    // Guards stopping; stopSignal wakes the requests that Serve is holding back for a delay.
    // running is a separate atomic so that it can be read without this lock.
    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;
    std::atomic<bool> running{false};

    // Must succeed before Listen, because the request handlers dereference auth, database and
    // storage without checking them. After a failure the Impl is only partly filled, and Start
    // discards it.
    bool Open(std::string* error);
    bool Listen(std::string* error);
    void Stop();

    // Returns a copy, so a request keeps one consistent set of rules to its end and the lock is
    // not held while a service works.
    AccessRules CurrentRules() const {
        std::lock_guard lock(rulesMutex);
        return rules;
    }
    // The empty string is turned away first, so a request that carries no key is settled before
    // the comparison. The constant-time comparison keeps its duration from telling how much of a
    // guess was right.
    bool IsAdminKey(std::string_view key) const {
        return !key.empty() && emulator_detail::ConstantTimeEquals(key, adminKey);
    }

    emulator_detail::HttpReply Serve(const emulator_detail::HttpRequest& request);
    emulator_detail::HttpReply Route(const emulator_detail::HttpRequest& request);
    emulator_detail::HttpReply Admin(const emulator_detail::HttpRequest& request);
    emulator_detail::Caller DatabaseCaller(const emulator_detail::HttpRequest& request) const;
    emulator_detail::Caller StorageCaller(const emulator_detail::HttpRequest& request) const;
};

// ---- start-up ----

bool CloudEmulator::Impl::Open(std::string* error) {
    store = emulator_detail::EmulatorStore::Open(options.dataDir, error);
    if (!store) return false;
    // Seeding comes before the services load at the end of Open, so that what they read already
    // includes the seeded files.
    if (options.seedDir) {
        emulator_detail::EmulatorStore::SeedCount count;
        if (!store->Seed(*options.seedDir, &count, error)) return false;
        log("seeded from " + options.seedDir->string() + ": " + std::to_string(count.written) + " of " +
            std::to_string(count.files) + " files written");
    }
    if (!options.adminKey.empty()) {
        // It travels in URLs (auth=), so only characters that need no escaping.
        const bool urlSafe = std::all_of(options.adminKey.begin(), options.adminKey.end(), [](char c) {
            // The ranges are spelled out because std::isalnum depends on the locale and could let
            // other characters through.
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                   c == '.' || c == '_' || c == '~';
        });
        // A key that was given but does not qualify ends the start-up instead of being swapped for
        // a generated one: 15 characters fail, 16 pass.
        if (options.adminKey.size() < 16 || !urlSafe) {
            if (error) *error = "the admin key must be at least 16 characters of A-Z a-z 0-9 - . _ ~";
            return false;
        }
        adminKey = options.adminKey;
    } else {
        // The generated key is kept in the data folder, so tools holding it still work after a
        // restart on the same folder.
        auto key = store->LoadOrCreateSecret("admin-key", &MakeAdminKey, error);
        if (!key) return false;
        adminKey = std::move(*key);
    }
    if (options.projectId.empty()) {
        if (error) *error = "the project id is empty";
        return false;
    }
    emulator_detail::EmulatorAuth::AccountLimits accounts;
    // A configured 0 is raised to 1 here and for both bursts, since a bucket that holds nothing
    // could admit no sign-up. The hourly rates are passed on untouched, because 0 there means no
    // limit.
    accounts.maxAccounts = std::max<size_t>(options.maxAnonymousAccounts, 1);
    accounts.lifetime = options.anonymousAccountLifetime;
    accounts.signUpsPerHour = options.signUpsPerHour;
    accounts.signUpBurst = std::max<size_t>(options.signUpBurst, 1);
    accounts.signUpsPerHourInAll = options.signUpsPerHourInAll;
    accounts.signUpBurstInAll = std::max<size_t>(options.signUpBurstInAll, 1);
    accounts.compactLogBytes = options.accountLogCompactBytes;
    auth = std::make_unique<emulator_detail::EmulatorAuth>(*store, options.projectId, options.tokenLifetime,
                                                           options.clock, accounts);
    database = std::make_unique<emulator_detail::EmulatorDatabase>(*store, options.databaseNamespaces,
                                                                   options.clock);
    emulator_detail::EmulatorStorage::ResumableLimits resumable;
    resumable.maxTotalBytes = options.maxResumableBytes;
    resumable.lifetime = options.resumableLifetime;
    resumable.maxSessionsPerUser = options.maxResumableSessionsPerUser;
    resumable.maxSessions = options.maxResumableSessions;
    // maxPayloadBytes goes to storage here and also caps HTTP bodies in Listen, so one option sets
    // both limits.
    storage = std::make_unique<emulator_detail::EmulatorStorage>(*store, options.bucket, options.clock,
                                                                 options.maxPayloadBytes, resumable);
    // The && stops at the first service that fails, so *error keeps that service's reason and the
    // later ones are not loaded.
    return auth->Load(error) && database->Load(error) && storage->Open(error);
}

// Turns the options into server settings and starts serving. Requests may arrive before
// HttpServer::Start has returned, so whatever a handler reads has to be ready by the time
// onListening ends.
bool CloudEmulator::Impl::Listen(std::string* error) {
    emulator_detail::HttpServerSettings settings;
    settings.port = options.port;
    settings.limits.maxBodyBytes = options.maxPayloadBytes;
    settings.limits.maxHeaderBytes = options.maxHeaderBytes;
    settings.headerTimeout = options.requestHeaderTimeout;
    settings.bodyTimeout = options.requestBodyTimeout;
    settings.idleTimeout = options.keepAliveTimeout;
    settings.keepAliveRequests = std::max<size_t>(options.keepAliveRequests, 1);
    settings.maxConnections = std::max<size_t>(options.maxConnections, 1);
    // With at least two workers, one answer held back by a delay still leaves a thread for the
    // others.
    settings.maxWorkers = std::max<size_t>(options.workerThreads, 2);
    settings.loops = options.eventLoops;
    settings.maxBufferedBodyBytes = options.maxBufferedBodyBytes;
    // Reads answer on the event loops; writes (which sync to disk) and anything a fault may delay, on the
    // pool.
    settings.mayBlock = [this](const emulator_detail::HttpRequest& request) {
        // One armed fault moves all GETs to the pool, whether its pattern fits them or not,
        // because the matching is done later, by Take in Serve.
        return request.method != "GET" || faults.Armed();
    };
    // The address is known before the first request can be served: the handlers read it.
    settings.onListening = [this](uint16_t bound) {
        // bound is the port really in use, which differs from options.port when that is 0 and the
        // system picks one.
        port = bound;
        baseUrl = "http://127.0.0.1:" + std::to_string(port);
        // Set last: a thread that sees running as true through this atomic also sees the port and
        // baseUrl written above.
        running = true;
    };
    server = emulator_detail::HttpServer::Start(
        settings, [this](const emulator_detail::HttpRequest& request) { return Serve(request); }, log, error);
    // onListening may have set running before the start failed. Resetting it keeps the rule that
    // Stop relies on: running is true only when there is a server to stop.
    if (!server) {
        running = false;
        return false;
    }
    return true;
}

// ---- the request path ----

emulator_detail::HttpReply CloudEmulator::Impl::Serve(const emulator_detail::HttpRequest& request) {
    // Admin paths skip the faults, so a pattern that matches every path cannot lock out the
    // request that would remove it. They do not use up a fault's count either.
    if (!request.path.starts_with(kAdminPrefix)) {
        // Take also spends one use of a counted fault, so call it once per request.
        if (const auto fault = faults.Take(request.method, request.path)) {
            log("fault on " + request.method + " " + request.path);
            emulator_detail::HttpReply dropped;
            dropped.drop = true;
            if (fault->delay.count() > 0) {
                // The predicate covers spurious wake-ups and a stop that came before the wait.
                // wait_for returns true only when stopping is set, and the request is then
                // dropped; after a full delay it returns false and the fault goes on below.
                std::unique_lock lock(stopMutex);
                if (stopSignal.wait_for(lock, fault->delay, [this] { return stopping; })) return dropped;
            }
            // Drop is tested before status, so it wins in a fault built in C++ with both; FromJson
            // refuses that pair. A fault with only a delay passes both tests and gets its real
            // answer from Route, just later.
            if (fault->drop) return dropped;
            if (fault->status) {
                emulator_detail::HttpReply reply;
                reply.status = *fault->status;
                reply.body = fault->body;
                reply.contentType = fault->contentType;
                return reply;
            }
        }
    }
    emulator_detail::HttpReply reply = Route(request);
    // The query is left out because auth= may carry a token or the admin key. Requests that a
    // fault answered or dropped returned earlier and have only their "fault on" line.
    if (options.logRequests) log(request.method + " " + request.path + " " + std::to_string(reply.status));
    return reply;
}

// The order of the tests is part of the routing: fixed prefixes come first, and the database takes
// what is left if it ends in ".json".
emulator_detail::HttpReply CloudEmulator::Impl::Route(const emulator_detail::HttpRequest& request) {
    const std::string& path = request.path;
    if (path.starts_with(kAuthPrefix)) {
        if (request.method != "POST") return emulator_detail::EmulatorAuth::Refuse("METHOD_NOT_ALLOWED", 405);
        // The prefix ends with the colon, so "accounts:signUp" leaves just "signUp".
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
    // Must stay ahead of the ".json" test: an object such as /v0/b/<bucket>/o/hall.json would
    // otherwise be taken for a database path.
    if (request.rawPath.starts_with(kStoragePrefix)) {
        return storage->Handle(request, StorageCaller(request), CurrentRules(), baseUrl);
    }
    if (path.starts_with(kAdminPrefix)) return Admin(request);
    if (request.rawPath.ends_with(".json")) {
        return database->Handle(request, DatabaseCaller(request), CurrentRules());
    }
    return emulator_detail::HttpReply::Json(404, {{"error", {{"code", 404}, {"message", "Not Found."}}}});
}

// The key is compared before the token is verified, so an admin key sent as auth= is not treated
// as an ID token. With neither, the default Caller goes on to the database together with the
// current rules.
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

// Unlike DatabaseCaller, this takes the admin key from its own header only; the Authorization
// header is read purely as a user's token.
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

// health is answered ahead of the key check, so a tool can probe the emulator without the key.
// Every branch after the check may count on an admin caller. A POST to health falls through and
// ends as 403 without the key, or as 404 with it.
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
    // Same error shape as the other admin refusals, with the message supplied by the caller.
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
            // Counted first, because the list is empty once Clear has run.
            const size_t count = faults.List().size();
            faults.Clear();
            return emulator_detail::HttpReply::Json(200, {{"cleared", count}});
        }
        if (request.method == "POST") {
            // A parse failure shows as a discarded value, not as an exception, so it has to be
            // tested before the body is used.
            const json body = emulator_detail::ParseOutsideJson(request.body);
            if (body.is_discarded()) return bad("The fault description is not JSON.");
            // One fault or a list of them; all are checked before any is added.
            std::vector<Fault> parsed;
            // A lone object is wrapped into an array of one, so a single loop handles both forms.
            // An empty list passes too: nothing is added and the answer holds an empty "ids".
            for (const json& description : body.is_array() ? body : json::array({body})) {
                std::string reason;
                auto fault = Fault::FromJson(description, &reason);
                if (!fault) return bad(reason);
                parsed.push_back(std::move(*fault));
            }
            json ids = json::array();
            // The ids come back in the order of the descriptions, so a client can pair them up.
            for (Fault& fault : parsed) ids.push_back(faults.Add(std::move(fault)));
            return emulator_detail::HttpReply::Json(200, {{"ids", ids}});
        }
        return emulator_detail::HttpReply::Json(
            405, {{"error", {{"code", 405}, {"message", "Method not allowed."}}}});
    }
    // Only DELETE is known for a single fault; other methods on this path end in the 404 below.
    if (what.starts_with("faults/") && request.method == "DELETE") {
        FaultInjector::Id id = 0;
        // 7 is the length of "faults/".
        const std::string text = what.substr(7);
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
        // from_chars stops at the first character that is not a digit, so the end is checked as
        // well: "12" is accepted, while "12x", an empty id and a number too large for the type get
        // 400.
        if (ec != std::errc() || end != text.data() + text.size()) return bad("A fault id is a number.");
        // A fault whose count ran out has already been erased by Take, so deleting it afterwards
        // answers 404.
        if (!faults.Remove(id)) {
            return emulator_detail::HttpReply::Json(
                404, {{"error", {{"code", 404}, {"message", "No such fault."}}}});
        }
        return emulator_detail::HttpReply::Json(200, {{"removed", id}});
    }
    return emulator_detail::HttpReply::Json(404, {{"error", {{"code", 404}, {"message", "Not Found."}}}});
}

// ---- stop ----

void CloudEmulator::Impl::Stop() {
    {
        // Set under the mutex, so a request in Serve cannot test the predicate, miss the
        // notification and then sleep through its delay. Later calls, such as the destructor's
        // after an explicit Stop, return here.
        std::lock_guard lock(stopMutex);
        if (stopping) return;
        stopping = true;
    }
    // Wakes delayed requests before the server is stopped; joining its threads would otherwise
    // wait for those delays to run out.
    stopSignal.notify_all();
    if (running.exchange(false)) server->Stop();
    log("stopped");
}

// ---- public face ----

CloudEmulator::CloudEmulator(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

CloudEmulator::~CloudEmulator() {
    // Runs while all of Impl still exists. stopMutex and stopSignal are declared after server and
    // so destroyed before it, which means the threads that use them must be gone by then.
    Stop();
}

std::unique_ptr<CloudEmulator> CloudEmulator::Start(EmulatorOptions options, std::string* error) {
    // A peer that resets a connection mid-answer raises SIGPIPE in sendfile (no MSG_NOSIGNAL there); it must
    // cost that connection only. A handler the program installed itself is kept.
    struct sigaction current {};
    // A null new action only reads the current one. The change applies to the whole process and
    // stays in force after Stop().
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        std::signal(SIGPIPE, SIG_IGN);
    }
    auto impl = std::make_unique<Impl>();
    impl->options = std::move(options);
    // Open passes the clock to the services and may log, so both need a usable default before it
    // runs.
    if (!impl->options.clock) impl->options.clock = [] { return std::chrono::system_clock::now(); };
    impl->log = impl->options.log ? impl->options.log : std::function<void(std::string_view)>(&LogToStderr);
    impl->rules = impl->options.rules;
    // Gives Open and Listen a string to write to even when the caller passed no error pointer.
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
    // Only possible after Listen, whose onListening callback fills in baseUrl.
    impl->log("serving " + impl->baseUrl + " (data " + impl->store->root().string() + ")");
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<CloudEmulator>(new CloudEmulator(std::move(impl)));
}

void CloudEmulator::Stop() {
    impl_->Stop();
}
bool CloudEmulator::running() const {
    return impl_->running;
}
// Keeps its value after Stop(), as do the base addresses; ask running() whether anything still
// answers there.
uint16_t CloudEmulator::port() const {
    return impl_->port;
}
std::string CloudEmulator::baseUrl() const {
    return impl_->baseUrl;
}
// A client that appends "/v1/accounts:signUp" to this arrives at the path kAuthPrefix matches in
// Route.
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
// Like projectId() and bucket(), returns a reference into Impl. The string does not change once
// Start has returned, and the reference is valid for the emulator's lifetime.
const std::string& CloudEmulator::adminKey() const {
    return impl_->adminKey;
}
const fs::path& CloudEmulator::dataDir() const {
    return impl_->store->root();
}

// Takes effect for requests routed from now on; one that already has its copy finishes under the
// old rules.
void CloudEmulator::SetRules(AccessRules rules) {
    std::lock_guard lock(impl_->rulesMutex);
    impl_->rules = std::move(rules);
}

AccessRules CloudEmulator::rules() const {
    return impl_->CurrentRules();
}

// The live injector that Serve consults, not a copy, so a fault added here can hit the very next
// request.
FaultInjector& CloudEmulator::faults() {
    return impl_->faults;
}

// If the path does not parse, && skips the write and *error holds the parser's reason.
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
    // nullopt is kept for a path that does not parse, so callers can tell a bad path from one with
    // nothing stored.
    if (!parsed) return std::nullopt;
    return emulator_detail::EmulatorDatabase::Present(impl_->database->Get(*parsed));
}

bool CloudEmulator::PutObject(std::string_view objectPath, std::string_view bytes,
                              std::string_view contentType, std::string* error) {
    // Storage reports its result as an HTTP status, as it would to a client; anything but 200
    // becomes false, with its text in *error.
    const auto result = impl_->storage->Put(impl_->options.bucket, std::string(objectPath), bytes,
                                            std::string(contentType), json::object());
    if (result.status != 200 && error) *error = result.error;
    return result.status == 200;
}

// This and the two methods below always name the configured bucket, so objects in other buckets
// are out of their reach.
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
