/*
 * Serves sign-up, lookup and token refresh for anonymous accounts, and checks the ID tokens that
 * other requests carry. Accounts live in memory and are rebuilt by Load() from a snapshot file
 * plus a log of lines appended since; when the log grows large it is folded into a new snapshot.
 * ID tokens are JWTs signed with a stored secret, so they are verified by recomputing the
 * signature, while refresh tokens are found by their SHA-256 digest. Load() must succeed before
 * requests are served, since it sets the secret and opens the log. logMutex_ guards the log and
 * mutex_ the accounts; where both are needed, logMutex_ is taken first.
 */
#include "sdk/cloud/emulator/detail/EmulatorAuth.h"

#include "sdk/cloud/emulator/detail/Codec.h"
#include "sdk/cloud/emulator/detail/Crypto.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace sdk::cloud::emulator_detail {
namespace {

using nlohmann::json;

// Both lengths are long enough for random draws not to collide in practice; SignUp does not look
// for a duplicate before it inserts.
constexpr size_t kLocalIdLength = 28;
constexpr size_t kRefreshTokenLength = 64;
constexpr int64_t kSeenResolutionMs = int64_t(24) * 3600 * 1000;  // a refresh is noted at most daily
// The shortest gap between expiry sweeps at sign-up, unless the account cap is reached, which
// forces one.
constexpr int64_t kExpiryEveryMs = int64_t(60) * 1000;
constexpr size_t kMaxBuckets = 65'536;  // client addresses followed at once

// An empty body counts as an empty object, so a sign-up may send none. Anything else must parse to
// an object; arrays and bare values give nullopt.
std::optional<json> ParseJsonObject(std::string_view body) {
    if (body.empty()) return json::object();
    json value = ParseOutsideJson(body);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

// Shared by IssueIdToken and Verify, which must agree on it to the letter.
std::string Issuer(const std::string& projectId) {
    return "https://securetoken.google.com/" + projectId;
}

// 32 random bytes as 43 characters of unpadded text. Load() hands this to the store, to be used
// when a secret has to be created.
std::string MakeSecret() {
    return Base64UrlEncode(RandomBytes(32));
}

}  // namespace

EmulatorAuth::EmulatorAuth(const EmulatorStore& store, std::string projectId,
                           std::chrono::seconds tokenLifetime, Clock clock, AccountLimits limits)
    : store_(store),
      projectId_(std::move(projectId)),
      tokenLifetime_(tokenLifetime),
      clock_(std::move(clock)),
      limits_(limits) {}

// Nothing is saved here: each change to the accounts is logged when it happens.
EmulatorAuth::~EmulatorAuth() {
    if (logFd_ >= 0) ::close(logFd_);
}

// Rebuilds the state in order: secret, snapshot, log lines, expiry. On false the object may be
// partly filled and must not serve requests.
bool EmulatorAuth::Load(std::string* error) {
    auto secret = store_.LoadOrCreateSecret("jwt-secret", &MakeSecret, error);
    if (!secret) return false;
    secret_ = std::move(*secret);

    std::lock_guard logLock(logMutex_);
    std::unique_lock lock(mutex_);
    // The digests hold pointers to keys of users_, so the two maps are emptied together under the
    // exclusive lock.
    users_.clear();
    refreshOwners_.clear();
    std::error_code ec;
    // A missing snapshot is a normal first start. One that exists but cannot be read or parsed
    // fails the load, as going on without it would lose its accounts at the next compaction.
    if (std::filesystem::exists(store_.AuthFile(), ec)) {
        const auto text = EmulatorStore::ReadFile(store_.AuthFile());
        const json data = text ? ParseOutsideJson(*text) : json(json::value_t::discarded);
        if (data.is_discarded() || !data.is_object() || !data.value("users", json::array()).is_array()) {
            if (error) *error = store_.AuthFile().string() + " is not a valid users file";
            return false;
        }
        for (const json& entry : data.value("users", json::array())) ApplyLocked(entry);
    }
    // Then the lines appended since; a torn last line (a crash mid-append) is cut off.
    const auto log = EmulatorStore::ReadFile(store_.AuthLogFile());
    // Offset just past the last newline seen. With a whole line of 100 bytes and a fragment of 30
    // it ends at 100, and the file is cut to that.
    size_t complete = 0;
    logLines_ = 0;
    if (log) {
        for (size_t start = 0; start < log->size();) {
            const size_t newline = log->find('\n', start);
            if (newline == std::string::npos) break;
            const json entry = ParseOutsideJson(std::string_view(*log).substr(start, newline - start));
            // An unreadable line is skipped without failing the load, but it still counts as a
            // line and stays in the file.
            if (!entry.is_discarded()) ApplyLocked(entry);
            ++logLines_;
            start = complete = newline + 1;
        }
    }
    // With O_APPEND each write lands at the current end, so writing goes on correctly after the
    // file has been cut, without a seek.
    logFd_ = ::open(store_.AuthLogFile().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // Must match the length the file is cut to below, because AppendLocked cuts back to it after a
    // short write.
    logBytes_ = complete;
    logTorn_ = false;
    std::error_code sizeError;
    const auto snapshotSize = std::filesystem::file_size(store_.AuthFile(), sizeError);
    // Zero without a snapshot, which leaves compactLogBytes to decide when to compact.
    snapshotBytes_ = sizeError ? 0 : size_t(snapshotSize);
    if (logFd_ < 0 || ::ftruncate(logFd_, off_t(complete)) != 0) {
        if (error) *error = "cannot open " + store_.AuthLogFile().string() + ": " + std::strerror(errno);
        return false;
    }
    // After the log, not before: a "seen" line may be what keeps an account from the snapshot
    // alive.
    ExpireLocked(MillisSinceEpoch(clock_()));
    // The parsed documents were far larger than the accounts kept from them: their memory goes back.
    ::malloc_trim(0);
    return true;
}

// Applies one record to the maps; the caller holds mutex_ exclusively. Snapshot entries and "add"
// lines take the same path, and "seen" lines just move a time forward. Records without a string
// localId are ignored.
void EmulatorAuth::ApplyLocked(const json& entry) {
    if (!entry.is_object() || !entry.value("localId", json()).is_string()) return;
    const std::string id = entry["localId"].get<std::string>();
    if (entry.value("op", json()) == "seen") {
        const auto it = users_.find(id);
        const json at = entry.value("at", json());
        if (it != users_.end() && at.is_number_integer()) {
            // The maximum makes replay harmless: an old line cannot move the time back. A line for
            // an unknown account does nothing.
            it->second.lastSeenMs = std::max(it->second.lastSeenMs, at.get<int64_t>());
        }
        return;
    }
    const auto number = [&](const char* key, int64_t fallback) {
        const json value = entry.value(key, json());
        return value.is_number_integer() ? value.get<int64_t>() : fallback;
    };
    User user;
    user.createdAtMs = number("createdAt", 0);
    // Each time falls back to the one before it. The "add" line written by SignUp has no
    // lastSeenAt, so such an account starts with its login time.
    user.lastLoginAtMs = number("lastLoginAt", user.createdAtMs);
    user.lastSeenMs = number("lastSeenAt", user.lastLoginAtMs);
    // The digests below keep the address of this key, so users_ must be a container whose elements
    // stay put when it grows.
    const auto stored = users_.insert_or_assign(id, user).first;
    const json digests = entry.value("refreshTokenSha256", json::array());
    // A log line holds one digest as a string and a snapshot holds an array; a single value is
    // wrapped so one loop serves both.
    for (const json& text : digests.is_array() ? digests : json::array({digests})) {
        if (!text.is_string()) continue;
        if (const auto digest = ParseDigest(text.get<std::string>()))
            refreshOwners_[*digest] = &stored->first;
    }
}

// Reads 64 hex digits, two per byte, into the binary form used as the key of refreshOwners_.
// Sha256Hex yields exactly such text, which is why SignUp and Refresh dereference the result
// unchecked.
std::optional<EmulatorAuth::Digest> EmulatorAuth::ParseDigest(std::string_view hex) {
    if (hex.size() != 64) return std::nullopt;
    Digest out{};
    for (size_t i = 0; i < out.size(); ++i) {
        uint8_t byte = 0;
        const auto [end, ec] = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, byte, 16);
        // The end must be past both digits: "0g" would otherwise be taken as 0.
        if (ec != std::errc() || end != hex.data() + 2 * i + 2) return std::nullopt;
        out[i] = byte;
    }
    return out;
}

// Drops accounts not seen within the lifetime, with their digests; the caller holds mutex_
// exclusively. With a lifetime of 3600 s and nowMs 10,000,000 the cutoff is 6,400,000, and an
// account seen exactly then is kept.
void EmulatorAuth::ExpireLocked(int64_t nowMs) {
    lastExpiryMs_ = nowMs;
    const int64_t cutoff = nowMs - int64_t(limits_.lifetime.count()) * 1000;
    // The digests first: they point into the users about to go.
    std::erase_if(refreshOwners_, [&](const auto& entry) {
        const auto owner = users_.find(*entry.second);
        return owner == users_.end() || owner->second.lastSeenMs < cutoff;
    });
    std::erase_if(users_, [&](const auto& entry) { return entry.second.lastSeenMs < cutoff; });
}

// Called with logMutex_ held and mutex_ free, since it takes mutex_ itself, shared. An exclusive
// hold by the caller would deadlock.
bool EmulatorAuth::SaveLocked(std::string* error) const {
    // Written as text account by account: a document of every account at once would cost kilobytes each.
    std::shared_lock lock(mutex_);
    // Keyed by address, not by text: the owners point at the very keys of users_, so the lookup by
    // &id below finds them.
    std::unordered_map<const std::string*, std::string> digests;  // owner -> its digests, as JSON strings
    for (const auto& [digest, owner] : refreshOwners_) {
        std::string& list = digests[owner];
        list += list.empty() ? "\"" : ",\"";
        list += Hex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
        list += '"';
    }
    std::string text = "{\"users\":[";
    text.reserve(users_.size() * 220);
    bool first = true;
    for (const auto& [id, user] : users_) {
        text += first ? "{\"localId\":" : ",{\"localId\":";
        first = false;
        // Going through the JSON library escapes the id, and the replace handler keeps invalid
        // UTF-8 from throwing halfway through a save.
        text += json(id).dump(-1, ' ', false, json::error_handler_t::replace);
        text += ",\"createdAt\":" + std::to_string(user.createdAtMs);
        text += ",\"lastLoginAt\":" + std::to_string(user.lastLoginAtMs);
        text += ",\"lastSeenAt\":" + std::to_string(user.lastSeenMs);
        text += ",\"providerId\":\"anonymous\",\"refreshTokenSha256\":[";
        if (const auto it = digests.find(&id); it != digests.end()) text += it->second;
        text += "]}";
    }
    // The text is complete, so lookups and sign-ups need not wait for the disk.
    lock.unlock();
    text += "]}\n";
    // Refresh-token digests are as good as the tokens to a brute-force search: owner only, like auth.log.
    if (!store_.WriteAtomic(store_.AuthFile(), text, error,
                            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)) {
        return false;
    }
    snapshotBytes_ = text.size();
    return true;
}

// Adds one line to the log and compacts when it is due; the caller holds logMutex_ but not mutex_.
// With a 5 MB snapshot and a compactLogBytes of 1 MB, compaction starts once the log reaches 5 MB.
// The line is not yet synced on return: SyncLog does that.
bool EmulatorAuth::AppendLocked(const json& entry, std::string* error, bool* diskFull) {
    // A fragment left by a short write that could not be cut off ends on its own line, unreadable and
    // skipped at load, instead of swallowing this one.
    const std::string line = (logTorn_ ? "\n" : "") + entry.dump() + "\n";
    // One write of a whole line: a crash leaves the line whole or torn off at the end.
    errno = 0;
    const ssize_t wrote = ::write(logFd_, line.data(), line.size());
    if (wrote != ssize_t(line.size())) {
        const int cause = errno;
        // A short write sets no errno, so a count of zero or more is itself read as a full disk,
        // next to the errors that say so.
        if (diskFull) *diskFull = wrote >= 0 || cause == ENOSPC || cause == EDQUOT || cause == EFBIG;
        if (error) {
            *error = "cannot append to " + store_.AuthLogFile().string() + ": " +
                     (wrote >= 0 ? std::string("the disk is full") : std::strerror(cause));
        }
        // A short write is cut back off: the next line must start where this one did.
        if (wrote > 0) logTorn_ = ::ftruncate(logFd_, off_t(logBytes_)) != 0;
        return false;
    }
    logTorn_ = false;
    logBytes_ += line.size();
    ++logLines_;
    // Folded in once the log outgrows the snapshot, so the rewrites cost a constant share of the appends
    // however many accounts exist.
    if (logBytes_ >= std::max(limits_.compactLogBytes, snapshotBytes_)) {
        // The snapshot first: replaying the log over it again after a crash here changes nothing.
        if (SaveLocked(nullptr) && ::ftruncate(logFd_, 0) == 0) {
            // Reset after both the save and the cut succeed. Otherwise the log keeps its lines,
            // and the next append tries again.
            logLines_ = 0;
            logBytes_ = 0;
        }
    }
    // Still true when compaction failed, as the line itself is in the log.
    return true;
}

// Call it after the append, with logMutex_ released. fdatasync flushes the data and the file
// length needed to read it back, but not the timestamps.
bool EmulatorAuth::SyncLog(std::string* error) const {
    // Outside the log's lock: concurrent sign-ups share one sync (each returns after a sync that began
    // after its own write, so its line is on disk or in the snapshot a compaction wrote).
    if (::fdatasync(logFd_) != 0) {
        if (error) *error = "cannot sync " + store_.AuthLogFile().string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// The status goes into both the HTTP answer and the body, and the code appears twice in the body,
// at the top and in the list.
HttpReply EmulatorAuth::Refuse(std::string_view code, int status) {
    const std::string text(code);
    return HttpReply::Json(
        status,
        {{"error",
          {{"code", status},
           {"message", text},
           {"errors", json::array({{{"message", text}, {"domain", "global"}, {"reason", "invalid"}}})}}}});
}

// Builds header.payload.signature, each part in unpadded base64url. Stored times are in
// milliseconds, JWT times in seconds, hence the divisions. auth_time comes from the stored login,
// so a refreshed token keeps the old one while iat and exp move on.
std::string EmulatorAuth::IssueIdToken(const std::string& localId, const User& user) const {
    const int64_t now = MillisSinceEpoch(clock_()) / 1000;
    const json header{{"alg", "HS256"}, {"typ", "JWT"}};
    const json payload{{"iss", Issuer(projectId_)},
                       {"aud", projectId_},
                       {"auth_time", user.lastLoginAtMs / 1000},
                       {"user_id", localId},
                       {"sub", localId},
                       {"iat", now},
                       {"exp", now + tokenLifetime_.count()},
                       {"provider_id", "anonymous"},
                       {"firebase", {{"identities", json::object()}, {"sign_in_provider", "anonymous"}}}};
    // The signature covers the encoded text, so Verify can check the bytes it received without
    // rebuilding the JSON.
    const std::string signingInput = Base64UrlEncode(header.dump()) + "." + Base64UrlEncode(payload.dump());
    return signingInput + "." + Base64UrlEncode(HmacSha256(secret_, signingInput));
}

// Token buckets: each sign-up costs one token from the client address's bucket and one from the
// shared bucket, and either limit is off when its hourly rate is not positive. False means that
// nothing was charged.
bool EmulatorAuth::TakeSignUpToken(const std::string& address, int64_t nowMs) {
    const auto refill = [nowMs](Bucket& bucket, double perHour, double burst) {
        if (nowMs > bucket.atMs) {
            // 3.6e6 is the milliseconds in an hour. At 60 per hour, 30,000 ms add half a token;
            // the sum is capped at the burst. If the clock steps back, nothing is added.
            bucket.tokens = std::min(burst, bucket.tokens + double(nowMs - bucket.atMs) * perHour / 3.6e6);
            bucket.atMs = nowMs;
        }
    };
    std::lock_guard lock(bucketsMutex_);
    Bucket* own = nullptr;
    if (limits_.signUpsPerHour > 0) {
        const double perMs = limits_.signUpsPerHour / 3.6e6;
        const double burst = double(limits_.signUpBurst);
        if (buckets_.size() >= kMaxBuckets) {
            // Buckets that have filled up again say nothing a new one would not.
            std::erase_if(buckets_, [&](const auto& entry) {
                return entry.second.tokens + double(nowMs - entry.second.atMs) * perMs >= burst;
            });
            // Still full after the sweep, so the request is refused to keep the table from growing
            // without bound.
            if (buckets_.size() >= kMaxBuckets) return false;
        }
        // A new address starts with a full bucket; a known one keeps its own.
        own = &buckets_.try_emplace(address, Bucket{burst, nowMs}).first->second;
        refill(*own, limits_.signUpsPerHour, burst);
        if (own->tokens < 1) return false;
    }
    // Loopback clients may come from any of 127.0.0.0/8: only a bucket they all share keeps a flood from
    // filling the account cap.
    if (limits_.signUpsPerHourInAll > 0) {
        // At least 1, because a smaller cap could never hold the one whole token a sign-up costs.
        const double burst = double(std::max<size_t>(limits_.signUpBurstInAll, 1));
        if (!everyoneStarted_) {
            everyone_ = Bucket{burst, nowMs};
            everyoneStarted_ = true;
        }
        refill(everyone_, limits_.signUpsPerHourInAll, burst);
        if (everyone_.tokens < 1) return false;
        everyone_.tokens -= 1;
    }
    // Charged last, so a refusal by the shared bucket costs the address nothing.
    if (own) own->tokens -= 1;
    return true;
}

// Creates an account in memory, logs it, syncs the log, and only then answers with tokens; if
// storing fails, the account is taken out again.
HttpReply EmulatorAuth::SignUp(const HttpRequest& request) {
    if (request.Query("key").empty()) return Refuse("API_KEY_INVALID");
    // Before the body is parsed, so malformed requests also use up the allowance.
    if (!TakeSignUpToken(request.remoteAddress, MillisSinceEpoch(clock_()))) {
        return Refuse("TOO_MANY_ATTEMPTS_TRY_LATER");
    }
    const auto body = ParseJsonObject(request.body);
    if (!body) return Refuse("INVALID_JSON_PAYLOAD");
    // Only anonymous accounts exist here; e-mail sign-up and account linking are not offered.
    if (body->contains("email") || body->contains("password") || body->contains("idToken")) {
        return Refuse("OPERATION_NOT_ALLOWED");
    }

    User user;
    const std::string localId = RandomToken(kLocalIdLength);
    user.createdAtMs = user.lastLoginAtMs = user.lastSeenMs = MillisSinceEpoch(clock_());
    const std::string refreshToken = RandomToken(kRefreshTokenLength);
    // The digest alone is stored. The refresh token itself goes out in the reply and cannot be
    // recovered from the files.
    const std::string digestHex = Sha256Hex(refreshToken);
    const Digest digest = *ParseDigest(digestHex);
    {
        // A unique_lock, so that it can be released before the slow sync.
        std::unique_lock logLock(logMutex_);
        {
            // Its scope ends before the append: a compaction there takes mutex_ again and would
            // deadlock if it were still held.
            std::unique_lock lock(mutex_);
            if (user.createdAtMs - lastExpiryMs_ >= kExpiryEveryMs || users_.size() >= limits_.maxAccounts) {
                ExpireLocked(user.createdAtMs);
            }
            // Tested after the sweep, so expired accounts do not count against the cap.
            if (users_.size() >= limits_.maxAccounts) return Refuse("QUOTA_EXCEEDED");
            // In memory first: a compaction during the append writes this user into the snapshot too. No
            // token names the user until the line is synced.
            refreshOwners_[digest] = &users_.insert_or_assign(localId, user).first->first;
        }
        std::string error;
        bool diskFull = false;
        bool stored = AppendLocked({{"op", "add"},
                                    {"localId", localId},
                                    {"createdAt", user.createdAtMs},
                                    {"lastLoginAt", user.lastLoginAtMs},
                                    {"refreshTokenSha256", digestHex}},
                                   &error, &diskFull);
        logLock.unlock();
        stored = stored && SyncLog(&error);
        if (!stored) {
            std::unique_lock lock(mutex_);
            // The digest goes first, since it points at the key erased next.
            refreshOwners_.erase(digest);
            users_.erase(localId);
            // 507 tells a full disk from other storage failures.
            return Refuse("INTERNAL_ERROR: " + error, diskFull ? 507 : 500);
        }
    }
    return HttpReply::Json(200, {{"kind", "identitytoolkit#SignupNewUserResponse"},
                                 {"idToken", IssueIdToken(localId, user)},
                                 {"refreshToken", refreshToken},
                                 {"expiresIn", std::to_string(tokenLifetime_.count())},
                                 {"localId", localId}});
}

HttpReply EmulatorAuth::Lookup(const HttpRequest& request) {
    if (request.Query("key").empty()) return Refuse("API_KEY_INVALID");
    const auto body = ParseJsonObject(request.body);
    if (!body) return Refuse("INVALID_JSON_PAYLOAD");
    // Fetched as JSON and then tested, so a value of the wrong type gives a refusal, not an
    // exception.
    const json token = body->value("idToken", json());
    if (!token.is_string() || token.get<std::string>().empty()) return Refuse("MISSING_ID_TOKEN");
    const Caller caller = Verify(token.get<std::string>());
    if (caller.token == Caller::Token::Expired) return Refuse("TOKEN_EXPIRED");
    if (caller.token != Caller::Token::Valid) return Refuse("INVALID_ID_TOKEN");

    std::shared_lock lock(mutex_);
    const auto it = users_.find(caller.uid);
    // Verify has released its lock by now, so the account may have expired in between.
    if (it == users_.end()) return Refuse("USER_NOT_FOUND");
    const User& user = it->second;
    return HttpReply::Json(200, {{"kind", "identitytoolkit#GetAccountInfoResponse"},
                                 {"users", json::array({{{"localId", it->first},
                                                         {"lastLoginAt", std::to_string(user.lastLoginAtMs)},
                                                         {"createdAt", std::to_string(user.createdAtMs)},
                                                         {"providerUserInfo", json::array()}}})}});
}

// Trades a refresh token for a new ID token. The same refresh token is returned, not a new one, so
// it works for as long as its account exists.
HttpReply EmulatorAuth::Refresh(const HttpRequest& request) {
    if (request.Query("key").empty()) return Refuse("API_KEY_INVALID");
    // The documented form body, and JSON as some clients send.
    std::string grantType, refreshToken;
    if (MediaType(request.header("Content-Type")) == "application/json") {
        const auto body = ParseJsonObject(request.body);
        if (!body) return Refuse("INVALID_JSON_PAYLOAD");
        // The type is tested first because value() with a string default throws when the member is
        // of another type.
        grantType = body->value("grant_type", json("")).is_string() ? body->value("grant_type", "") : "";
        refreshToken =
            body->value("refresh_token", json("")).is_string() ? body->value("refresh_token", "") : "";
    } else {
        // Any other content type, or none, is read as a form.
        const auto form = ParseFormBody(request.body);
        const auto grant = form.find("grant_type");
        const auto token = form.find("refresh_token");
        if (grant != form.end()) grantType = grant->second;
        if (token != form.end()) refreshToken = token->second;
    }
    if (grantType.empty()) return Refuse("MISSING_GRANT_TYPE");
    if (grantType != "refresh_token") return Refuse("INVALID_GRANT_TYPE");
    if (refreshToken.empty()) return Refuse("MISSING_REFRESH_TOKEN");

    // Copied out under the lock, so the log write and the signing below run without holding
    // mutex_.
    User user;
    std::string localId;
    {
        std::shared_lock lock(mutex_);
        const auto owner = refreshOwners_.find(*ParseDigest(Sha256Hex(refreshToken)));
        if (owner == refreshOwners_.end()) return Refuse("INVALID_REFRESH_TOKEN");
        const auto it = users_.find(*owner->second);
        if (it == users_.end()) return Refuse("USER_NOT_FOUND");
        localId = it->first;
        user = it->second;
    }
    const int64_t now = MillisSinceEpoch(clock_());
    // An account last seen 23 hours ago causes no write; from 24 hours on, a "seen" line is
    // logged. This keeps frequent refreshes from filling the log.
    if (now - user.lastSeenMs >= kSeenResolutionMs) {
        // A failed note only lets the account expire sooner.
        std::unique_lock logLock(logMutex_);
        const bool appended = AppendLocked({{"op", "seen"}, {"localId", localId}, {"at", now}}, nullptr);
        logLock.unlock();
        if (appended && SyncLog(nullptr)) {
            std::unique_lock lock(mutex_);
            // Looked up again, as the account may have been removed while no lock was held.
            if (const auto it = users_.find(localId); it != users_.end()) it->second.lastSeenMs = now;
        }
    }
    return HttpReply::Json(200, {{"expires_in", std::to_string(tokenLifetime_.count())},
                                 {"token_type", "Bearer"},
                                 {"refresh_token", refreshToken},
                                 {"id_token", IssueIdToken(localId, user)},
                                 {"user_id", localId},
                                 {"project_id", projectId_}});
}

// Checks form, algorithm, signature, project, issuer, expiry and account, in that order, and stops
// at the first failure with its reason. Expiry has its own state, so Lookup can answer
// TOKEN_EXPIRED instead of INVALID_ID_TOKEN.
Caller EmulatorAuth::Verify(std::string_view idToken) const {
    Caller caller;
    const auto invalid = [&](std::string reason) {
        caller.token = Caller::Token::Invalid;
        caller.tokenProblem = std::move(reason);
        return caller;
    };
    // No token is not a bad token: the caller is returned in its default state, without a problem
    // text.
    if (idToken.empty()) return caller;
    const size_t firstDot = idToken.find('.');
    // With no first dot, npos is passed on, so one test below covers both missing dots and a third
    // one.
    const size_t secondDot = firstDot == std::string_view::npos ? firstDot : idToken.find('.', firstDot + 1);
    if (secondDot == std::string_view::npos || idToken.find('.', secondDot + 1) != std::string_view::npos) {
        return invalid("the ID token is not a JWT");
    }
    const std::string_view signingInput = idToken.substr(0, secondDot);
    const auto signature = Base64UrlDecode(idToken.substr(secondDot + 1));
    const auto headerText = Base64UrlDecode(idToken.substr(0, firstDot));
    const auto payloadText = Base64UrlDecode(idToken.substr(firstDot + 1, secondDot - firstDot - 1));
    if (!signature || !headerText || !payloadText) return invalid("the ID token is not a JWT");

    const json header = ParseOutsideJson(*headerText);
    // The algorithm is fixed here and not chosen by the token, so a header that names another,
    // such as "none", is refused.
    if (header.is_discarded() || !header.is_object() || header.value("alg", json()) != "HS256") {
        return invalid("the ID token is not signed by this emulator");
    }
    // Comes before the claims are parsed, so nothing below acts on a payload that was not signed
    // with secret_.
    if (!ConstantTimeEquals(*signature, HmacSha256(secret_, signingInput))) {
        return invalid("the ID token's signature does not match");
    }
    const json payload = ParseOutsideJson(*payloadText);
    if (payload.is_discarded() || !payload.is_object())
        return invalid("the ID token's claims are unreadable");
    if (payload.value("aud", json()) != projectId_) return invalid("the ID token is for another project");
    if (payload.value("iss", json()) != Issuer(projectId_)) return invalid("the ID token has another issuer");
    const json sub = payload.value("sub", json());
    const json exp = payload.value("exp", json());
    if (!sub.is_string() || sub.get<std::string>().empty() || !exp.is_number_integer()) {
        return invalid("the ID token lacks its subject or expiry");
    }
    // The second of exp itself counts as expired: issued at 1000 with a lifetime of 3600, the
    // token works through 4599 and fails at 4600.
    if (exp.get<int64_t>() <= MillisSinceEpoch(clock_()) / 1000) {
        caller.token = Caller::Token::Expired;
        caller.tokenProblem = "the ID token has expired";
        return caller;
    }
    {
        std::shared_lock lock(mutex_);
        // A signed, unexpired token can outlive its account, which ExpireLocked may have removed.
        if (!users_.count(sub.get<std::string>())) return invalid("the ID token's user does not exist");
    }
    caller.token = Caller::Token::Valid;
    caller.uid = sub.get<std::string>();
    return caller;
}

}  // namespace sdk::cloud::emulator_detail
