#pragma once
// Anonymous accounts: sign-up, account lookup, token refresh, and the check of the ID tokens every database
// and storage request carries. ID tokens are JWTs signed HS256 with a secret kept in the data folder, so
// they stay valid across restarts; refresh tokens are stored only as SHA-256 digests.
//
// Users are kept in auth.json (a snapshot) and auth.log (one JSON line appended and synced per sign-up,
// folded into the snapshot every kCompactEvery lines), so a sign-up costs one small write however many
// accounts exist. Accounts unseen (no sign-up or refresh) for the account lifetime are dropped; past the
// account cap, sign-ups are refused with QUOTA_EXCEEDED.
//
// Ownership: owned by the emulator's Impl. Thread safety: all methods are thread-safe: a reader-writer lock
// over the users (token checks share it), and a mutex over the log held across each append and its sync,
// so syncing never blocks token checks. Lock order: the log's, then the users'.

#include "sdk/cloud/emulator/detail/EmulatorStore.h"
#include "sdk/cloud/emulator/detail/HttpExchange.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace sdk::cloud::emulator_detail {

class EmulatorAuth {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    struct AccountLimits {
        size_t maxAccounts = 100'000;
        std::chrono::seconds lifetime{std::chrono::hours(24 * 30)};
    };
    static constexpr size_t kCompactEvery = 1000;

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
    struct User {
        std::string localId;
        int64_t createdAtMs = 0;
        int64_t lastLoginAtMs = 0;
        int64_t lastSeenMs = 0;  // sign-up or refresh; accounts unseen for the lifetime expire
    };

    std::string IssueIdToken(const User& user) const;
    bool SaveLocked(std::string* error) const;                           // log lock held
    bool AppendLocked(const nlohmann::json& entry, std::string* error);  // log lock held
    bool SyncLog(std::string* error) const;                              // no lock needed
    void ApplyLocked(const nlohmann::json& entry);
    void ExpireLocked(int64_t nowMs);

    const EmulatorStore& store_;
    const std::string projectId_;
    const std::chrono::seconds tokenLifetime_;
    const Clock clock_;
    const AccountLimits limits_;
    std::string secret_;

    mutable std::shared_mutex mutex_;                   // users_, refreshOwners_, lastExpiryMs_
    std::mutex logMutex_;                               // logFd_, logLines_
    std::map<std::string, User> users_;                 // by local id
    std::map<std::string, std::string> refreshOwners_;  // SHA-256 hex of a refresh token -> local id
    int logFd_ = -1;                                    // auth.log, appended
    size_t logLines_ = 0;
    int64_t lastExpiryMs_ = 0;
};

}  // namespace sdk::cloud::emulator_detail
