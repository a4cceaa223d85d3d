#pragma once
// Anonymous accounts: sign-up, account lookup, token refresh, and the check of the ID tokens every database
// and storage request carries. ID tokens are JWTs signed HS256 with a secret kept in the data folder, so
// they stay valid across restarts; refresh tokens are stored only as SHA-256 digests.
//
// Users are kept in auth.json (a snapshot, 0600) and auth.log (one JSON line appended and synced per
// sign-up, folded into the snapshot once it is larger than the snapshot), so a sign-up costs one small write
// and a constant share of a rewrite however many accounts exist. A line the disk took only in part is cut
// back off, and the sign-up refused with 507. Accounts unseen (no sign-up or refresh) for the account
// lifetime are dropped; past the account cap, sign-ups are refused with QUOTA_EXCEEDED.
//
// Ownership: owned by the emulator's Impl. Thread safety: all methods are thread-safe: a reader-writer lock
// over the users (token checks share it), and a mutex over the log held across each append and its sync,
// so syncing never blocks token checks. Lock order: the log's, then the users'.

#include "sdk/cloud/emulator/detail/EmulatorStore.h"
#include "sdk/cloud/emulator/detail/HttpExchange.h"

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sdk::cloud::emulator_detail {

class EmulatorAuth {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    struct AccountLimits {
        size_t maxAccounts = 100'000;
        std::chrono::seconds lifetime{std::chrono::hours(24 * 30)};
        double signUpsPerHour = 100;  // per client address; 0: no limit
        size_t signUpBurst = 100;
        double signUpsPerHourInAll = 1000;  // from every address together; 0: no limit
        size_t signUpBurstInAll = 1000;
        size_t compactLogBytes = size_t(1) << 20;  // the log is folded in at this size or more
    };

    EmulatorAuth(const EmulatorStore& store, std::string projectId, std::chrono::seconds tokenLifetime,
                 Clock clock, AccountLimits limits);
    ~EmulatorAuth();

    // Reads auth.json and the signing secret (creating the secret on first start).
    bool Load(std::string* error);

    HttpReply SignUp(const HttpRequest& request);
    HttpReply Lookup(const HttpRequest& request);
    HttpReply Refresh(const HttpRequest& request);
    static HttpReply Refuse(std::string_view code, int status = 400);  // the service's error form

    // Signature, audience, issuer, expiry and a known user.
    Caller Verify(std::string_view idToken) const;

private:
    // Kept under its local id: a few hundred bytes an account, with its refresh digest.
    struct User {
        int64_t createdAtMs = 0;
        int64_t lastLoginAtMs = 0;
        int64_t lastSeenMs = 0;  // sign-up or refresh; accounts unseen for the lifetime expire
    };
    using Digest = std::array<uint8_t, 32>;  // SHA-256 of a refresh token
    struct DigestHash {
        size_t operator()(const Digest& digest) const {
            size_t out;
            std::memcpy(&out, digest.data(), sizeof out);  // already uniform
            return out;
        }
    };
    static std::optional<Digest> ParseDigest(std::string_view hex);

    std::string IssueIdToken(const std::string& localId, const User& user) const;
    bool SaveLocked(std::string* error) const;  // log lock held
    // Log lock held. *diskFull: the disk took none or part of the line.
    bool AppendLocked(const nlohmann::json& entry, std::string* error, bool* diskFull = nullptr);
    bool SyncLog(std::string* error) const;  // no lock needed
    void ApplyLocked(const nlohmann::json& entry);
    void ExpireLocked(int64_t nowMs);
    bool TakeSignUpToken(const std::string& address, int64_t nowMs);

    const EmulatorStore& store_;
    const std::string projectId_;
    const std::chrono::seconds tokenLifetime_;
    const Clock clock_;
    const AccountLimits limits_;
    std::string secret_;

    mutable std::shared_mutex mutex_;              // users_, refreshOwners_, lastExpiryMs_
    std::mutex logMutex_;                          // logFd_, logLines_
    std::unordered_map<std::string, User> users_;  // by local id
    // Refresh-token digest -> the owner's id, the key of its users_ entry (nodes do not move).
    std::unordered_map<Digest, const std::string*, DigestHash> refreshOwners_;
    int logFd_ = -1;  // auth.log, appended
    size_t logLines_ = 0;
    size_t logBytes_ = 0;               // of whole lines in auth.log
    bool logTorn_ = false;              // a short write's fragment could not be cut off
    mutable size_t snapshotBytes_ = 0;  // auth.json's size as last written or read
    int64_t lastExpiryMs_ = 0;

    struct Bucket {
        double tokens = 0;
        int64_t atMs = 0;
    };
    std::mutex bucketsMutex_;
    std::map<std::string, Bucket> buckets_;  // sign-up tokens by client address
    Bucket everyone_;                        // and of all addresses together
    bool everyoneStarted_ = false;
};

}  // namespace sdk::cloud::emulator_detail
