/*
 * Signs users in over HTTP, remembers them in a file and hands out ID tokens, refreshing these
 * when they near expiry. The public methods fill in defaults and forward to Impl, which requests
 * in flight keep alive through a shared pointer. A successful sign-in ends in Install and a
 * sign-out in Forget; both change the state under the mutex, bump the generation and then save.
 * FetchIdToken answers from memory, joins or starts a refresh, or first signs in a guest if the
 * options allow it. Callbacks are run with the mutex released, so they may call back in.
 */
#include "sdk/cloud/client/CloudAuth.h"

// Index: helpers (URLs, answers, the user file) · Impl (state, requests, sign-in flows, refresh) ·
// public members.

#include <mutex>
#include <utility>
#include <vector>

#include "engine/io/Files.h"
#include "engine/services/Debug.h"
#include "engine/web/HttpTransport.h"
#include "engine/web/Url.h"
#include "sdk/cloud/client/detail/ClientSupport.h"

namespace sdk::cloud {

namespace {

using client_detail::Deadline;
using client_detail::ErrorOf;
using client_detail::MakeError;
using engine::Json;

// Load rejects a file with another version, so changing this number makes existing user files
// unusable and their users signed out.
constexpr int kUserFileVersion = 1;
constexpr const char* kAnonymousProvider = "anonymous";

// Refresh refusals after which the remembered sign-in is worthless.
bool IsRevokedSignIn(std::string_view code) {
    // The comparison is exact, so the code must already be stripped of its detail text, as
    // ServerCode does.
    for (std::string_view revoked : {"INVALID_REFRESH_TOKEN", "TOKEN_EXPIRED", "USER_NOT_FOUND",
                                     "USER_DISABLED", "MISSING_REFRESH_TOKEN"}) {
        if (code == revoked) return true;
    }
    return false;
}

// The service's error code ("INVALID_REFRESH_TOKEN"; some codes come as "CODE : detail").
std::string ServerCode(const std::string& body) {
    // An empty result stands for a body that is not JSON or has no error message in the expected
    // shape; it matches none of the revoked codes, so such an answer signs nobody out.
    const auto json = engine::ParseJson(body);
    if (!json || !json->is_object() || !json->contains("error")) return {};
    const Json& error = (*json)["error"];
    if (!error.is_object() || !error.contains("message") || !error["message"].is_string()) return {};
    std::string code = error["message"].get<std::string>();
    // Cuts at the first space or colon: "TOKEN_EXPIRED : detail" becomes "TOKEN_EXPIRED". Without
    // either, find_first_of returns npos and the whole text is kept.
    return code.substr(0, code.find_first_of(" :"));
}

// A missing field and one of another type both read as empty, so callers need a single empty()
// check for required fields.
std::string StringField(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool BoolField(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// "3600" (the service sends numbers as strings) or 3600.
std::optional<std::int64_t> IntegerField(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    // A fraction is cut off, so 3600.9 reads as 3600.
    if (it->is_number()) return static_cast<std::int64_t>(it->get<double>());
    if (it->is_string()) {
        try {
            // stoll throws for text that does not start with a number and for values out of range;
            // both end up as "no value".
            return std::stoll(it->get<std::string>());
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Callers look fields up by key, so valid JSON that is not an object, such as an array, is turned
// away here too.
std::optional<Json> JsonObjectOf(const engine::HttpResponse& response) {
    auto json = engine::ParseJson(response.body);
    if (!json || !json->is_object()) return std::nullopt;
    return json;
}

// The service answers a refusal (a bad credential, a disabled provider, a revoked token) with 400 and a code.
CloudError AuthError(const engine::HttpResponse& response, std::string_view what) {
    CloudError error = ErrorOf(response, what);
    // Only the kind changes. The status stays 400, which Refreshed relies on to tell a refusal by
    // the service from other failures.
    if (error.status == 400) error.kind = CloudErrorKind::PermissionDenied;
    return error;
}

AuthResult Failure(CloudError error) {
    AuthResult result;
    result.error = std::move(error);
    return result;
}

}  // namespace

// The shared state behind CloudAuth. Completions capture a shared pointer to it, so an answer that
// arrives after the CloudAuth object is gone still finds valid state.
struct CloudAuth::Impl : std::enable_shared_from_this<Impl> {
    CloudConfig config;
    std::filesystem::path userFile;
    engine::HttpTransport* transport;
    std::function<std::chrono::system_clock::time_point()> clock;

    mutable std::mutex mutex;  // guards the fields below
    std::optional<CloudUser> user;
    std::string refreshToken;
    // Kept in memory only: Save does not write it, so after a restart the first token request goes
    // through a refresh.
    std::string idToken;
    std::int64_t idTokenExpiry = 0;  // seconds since the epoch
    std::uint64_t generation =
        0;  // bumped at every sign-in and sign-out: late refreshes of an old user are dropped
    bool refreshing = false;
    // Callers waiting for the one refresh in flight; Refreshed empties the list in one swap.
    std::vector<std::function<void(IdTokenResult)>> refreshWaiters;
    // Set in the constructor and not changed afterwards, which is why Refreshed can read it
    // without the lock.
    bool signInWhenNeeded = false;
    bool lazySigningIn = false;
    // The timeout is kept beside each callback because SignedInForToken sends the waiter through
    // FetchIdToken again, which needs one.
    std::vector<std::pair<double, std::function<void(IdTokenResult)>>> signInWaiters;

    std::mutex fileMutex;  // one writer of the user file at a time, always writing the latest state

    Impl(CloudConfig c, std::filesystem::path file, CloudAuthOptions options)
        : config(std::move(c)),
          userFile(std::move(file)),
          transport(options.transport),
          clock(std::move(options.clock)),
          signInWhenNeeded(options.signInWhenNeeded) {}

    engine::HttpTransport& Transport() const {
        // A null transport in the options selects the process-wide shared one.
        return transport ? *transport : engine::HttpTransport::Shared();
    }

    std::int64_t Now() const {
        // FetchIdToken and Refreshed reach this with the mutex held, so a clock supplied through
        // the options must not call back into CloudAuth.
        const auto now = clock ? clock() : std::chrono::system_clock::now();
        return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    }

    std::int64_t ExpiryOf(const std::string& token, std::optional<std::int64_t> expiresIn) const {
        // The expiry inside the token wins over the lifetime in the answer. Without it, a lifetime
        // of 3600 at time 1000 gives 4600; with neither, the result is the current time, so the
        // token counts as expired and the next fetch refreshes it.
        if (const auto exp = client_detail::JwtExpiry(token)) return *exp;
        return Now() + expiresIn.value_or(0);
    }

    std::string AccountsUrl(const char* action) const {
        return config.authBase + "/v1/accounts:" + action + "?key=" + engine::PercentEncode(config.apiKey);
    }
    std::string TokenUrl() const {
        return config.tokenBase + "/v1/token?key=" + engine::PercentEncode(config.apiKey);
    }

    void Post(std::string url, std::string body, const char* contentType, const Deadline& deadline,
              std::function<void(engine::HttpResponse)> onDone) {
        engine::HttpRequest request;
        request.method = "POST";
        request.url = std::move(url);
        request.body = std::move(body);
        request.headers.emplace_back("Content-Type", contentType);
        // The time left is read when the request is sent, so a second request on the same deadline
        // gets just what the first one left over.
        request.timeoutSeconds = deadline.Remaining();
        // Connecting may not outlast the whole request: with 2 seconds left, a connect limit of 10
        // is cut to 2.
        request.connectTimeoutSeconds = std::min(request.timeoutSeconds, request.connectTimeoutSeconds);
        Transport().Send(std::move(request), std::move(onDone));
    }
    void PostJson(std::string url, const Json& body, const Deadline& deadline,
                  std::function<void(engine::HttpResponse)> onDone) {
        Post(std::move(url), body.dump(), "application/json", deadline, std::move(onDone));
    }

    // ---- the remembered user ----

    void Load() {
        std::error_code ec;
        // No file is the normal case when nobody is remembered, so there is no warning.
        if (!std::filesystem::exists(userFile, ec)) return;
        const auto bytes = engine::ReadFileBytes(userFile);
        const auto json = bytes ? engine::ParseJson(*bytes) : std::nullopt;
        const auto unusable = [&](const char* why) {
            engine::Debug::LogWarning("CloudAuth: the remembered user in " + userFile.string() + " " + why +
                                      "; nobody is signed in");
        };
        if (!json || !json->is_object()) return unusable("is unreadable");
        // A missing version compares as an empty optional, which differs from the constant, so
        // such a file is rejected too.
        if (IntegerField(*json, "version") != kUserFileVersion) return unusable("has an unknown version");
        if (StringField(*json, "projectId") != config.projectId) return;  // another project's user: not ours
        // The user is assembled in a local and checked before the state is touched, so an
        // incomplete file leaves nobody signed in and not half a user.
        CloudUser stored;
        stored.localId = StringField(*json, "localId");
        stored.displayName = StringField(*json, "displayName");
        stored.email = StringField(*json, "email");
        stored.providerId = StringField(*json, "providerId");
        const std::string token = StringField(*json, "refreshToken");
        if (stored.localId.empty() || token.empty()) return unusable("lacks its id or refresh token");
        // A file without a provider is taken to belong to a guest, which lets SignInAnonymously
        // reuse that user.
        if (stored.providerId.empty()) stored.providerId = kAnonymousProvider;
        std::lock_guard lock(mutex);
        user = std::move(stored);
        refreshToken = token;
    }

    // Writes (or, with nobody signed in, removes) the user file from the state as it is now.
    void Save() {
        // The file lock is taken before the state is read. Were the state read first, a slower
        // writer could put an older user over a newer one. This also fixes the lock order,
        // fileMutex and then mutex, so callers must not hold mutex here.
        std::lock_guard fileLock(fileMutex);
        Json json;
        {
            // The state is copied under the lock and written after its release, so disk access
            // does not hold up token requests.
            std::lock_guard lock(mutex);
            if (user) {
                json = Json{{"version", kUserFileVersion},      {"projectId", config.projectId},
                            {"localId", user->localId},         {"refreshToken", refreshToken},
                            {"displayName", user->displayName}, {"email", user->email},
                            {"providerId", user->providerId}};
            }
        }
        std::string error;
        // The value is still null when nobody was signed in. Removing a file that does not exist
        // sets no error, so repeated sign-outs are quiet.
        if (json.is_null()) {
            std::error_code ec;
            std::filesystem::remove(userFile, ec);
            if (ec)
                engine::Debug::LogWarning("CloudAuth: cannot remove " + userFile.string() + ": " +
                                          ec.message());
        } else if (!client_detail::WritePrivateFileAtomically(userFile, json.dump(2), &error)) {
            // A failed write is only logged: the user stays signed in for this run but may not be
            // remembered at the next start.
            engine::Debug::LogWarning("CloudAuth: cannot remember the signed-in user: " + error);
        }
    }

    // Makes a signed-in user current. User, tokens and expiry change under one lock, so a reader
    // cannot pair one user with another's token.
    void Install(CloudUser signedIn, std::string newRefreshToken, std::string newIdToken,
                 std::optional<std::int64_t> expiresIn) {
        const std::int64_t expiry = ExpiryOf(newIdToken, expiresIn);
        {
            std::lock_guard lock(mutex);
            user = std::move(signedIn);
            refreshToken = std::move(newRefreshToken);
            idToken = std::move(newIdToken);
            idTokenExpiry = expiry;
            // A refresh started for the previous user compares this number when its answer arrives
            // and then leaves the new tokens alone.
            ++generation;
        }
        // Save locks the mutex itself, so it has to run after the block above has released it.
        Save();
    }

    void Forget() {
        {
            std::lock_guard lock(mutex);
            user.reset();
            refreshToken.clear();
            idToken.clear();
            idTokenExpiry = 0;
            // Without this step, a refresh still in flight at sign-out could store its token after
            // the user is gone.
            ++generation;
        }
        Save();
    }

    // ---- sign-in flows (completions on the worker thread) ----

    void SignUp(Deadline deadline, Done done) {
        // Creates a guest account in two requests, signUp and then lookup. The state is not
        // touched until the lookup has succeeded, so a failure in either leaves the current user
        // as it was.
        auto self = shared_from_this();
        PostJson(AccountsUrl("signUp"), Json{{"returnSecureToken", true}}, deadline,
                 [self, deadline, done = std::move(done)](engine::HttpResponse response) mutable {
                     if (CloudError error = AuthError(response, "anonymous sign-up"))
                         return done(Failure(std::move(error)));
                     const auto json = JsonObjectOf(response);
                     const std::string localId = json ? StringField(*json, "localId") : std::string();
                     const std::string idToken = json ? StringField(*json, "idToken") : std::string();
                     const std::string refresh = json ? StringField(*json, "refreshToken") : std::string();
                     if (localId.empty() || idToken.empty() || refresh.empty()) {
                         return done(Failure(
                             MakeError(CloudErrorKind::BadAnswer,
                                       "anonymous sign-up: the answer lacks the account or its tokens")));
                     }
                     // Dereferencing json is valid here: without a parsed object the three strings
                     // would be empty and the check above would have returned. The same deadline
                     // is passed on, so both requests share one time limit.
                     self->LookUp(deadline, localId, idToken, refresh, IntegerField(*json, "expiresIn"),
                                  std::move(done));
                 });
    }

    // Official clients read the account right after signing up; the account data completes the user.
    void LookUp(Deadline deadline, std::string localId, std::string idToken, std::string refresh,
                std::optional<std::int64_t> expiresIn, Done done) {
        auto self = shared_from_this();
        PostJson(AccountsUrl("lookup"), Json{{"idToken", idToken}}, deadline,
                 [self, localId = std::move(localId), idToken, refresh = std::move(refresh), expiresIn,
                  done = std::move(done)](engine::HttpResponse response) mutable {
                     if (CloudError error = AuthError(response, "account lookup"))
                         return done(Failure(std::move(error)));
                     const auto json = JsonObjectOf(response);
                     // Points into json, so it must not be used after that value is gone; the
                     // fields needed are copied out below.
                     const Json* account = nullptr;
                     if (json && json->contains("users") && (*json)["users"].is_array()) {
                         for (const Json& candidate : (*json)["users"]) {
                             // The account is matched by id and not by position, so an answer
                             // about some other account is refused.
                             if (candidate.is_object() && StringField(candidate, "localId") == localId)
                                 account = &candidate;
                         }
                     }
                     if (!account) {
                         return done(
                             Failure(MakeError(CloudErrorKind::BadAnswer,
                                               "account lookup: the answer does not hold the new account")));
                     }
                     CloudUser user;
                     user.localId = localId;
                     user.displayName = StringField(*account, "displayName");
                     user.email = StringField(*account, "email");
                     user.providerId = kAnonymousProvider;
                     AuthResult result;
                     // The user is copied into the result first, because Install takes the
                     // original by move.
                     result.user = user;
                     result.isNewUser = true;
                     // Installed before the callback runs, so a callback that asks for the current
                     // user or an ID token already sees this account.
                     self->Install(std::move(user), std::move(refresh), std::move(idToken), expiresIn);
                     done(std::move(result));
                 });
    }

    // Exchanges a provider credential for an account in one request. The credential is read before
    // the call returns and only its provider id is captured, so it need not outlive the call.
    void SignInWithIdp(const AuthCredential& credential, std::string postBody, Deadline deadline, Done done) {
        auto self = shared_from_this();
        const Json body = {{"postBody", std::move(postBody)},
                           {"requestUri", "http://localhost"},
                           {"returnIdpCredential", true},
                           {"returnSecureToken", true}};
        PostJson(
            AccountsUrl("signInWithIdp"), body, deadline,
            [self, providerId = credential.providerId(),
             done = std::move(done)](engine::HttpResponse response) {
                const std::string what = "sign-in with " + providerId;
                if (CloudError error = AuthError(response, what)) return done(Failure(std::move(error)));
                const auto json = JsonObjectOf(response);
                if (!json)
                    return done(
                        Failure(MakeError(CloudErrorKind::BadAnswer, what + ": the answer is not JSON")));
                // A 200 can still refuse (an account that exists with another provider).
                if (const std::string refusal = StringField(*json, "errorMessage"); !refusal.empty()) {
                    return done(Failure(
                        MakeError(CloudErrorKind::PermissionDenied, what + " refused (" + refusal + ")")));
                }
                CloudUser user;
                user.localId = StringField(*json, "localId");
                user.displayName = StringField(*json, "displayName");
                user.email = StringField(*json, "email");
                user.providerId = StringField(*json, "providerId");
                // An answer that omits the provider falls back to the one the credential named;
                // left empty, it would be saved blank and read back as a guest by Load.
                if (user.providerId.empty()) user.providerId = providerId;
                std::string idToken = StringField(*json, "idToken");
                std::string refresh = StringField(*json, "refreshToken");
                // These three are the minimum for a lasting sign-in: Load refuses a file without
                // the id or refresh token, and the ID token serves the first requests.
                if (user.localId.empty() || idToken.empty() || refresh.empty()) {
                    return done(Failure(MakeError(CloudErrorKind::BadAnswer,
                                                  what + ": the answer lacks the account or its tokens")));
                }
                AuthResult result;
                result.user = user;
                result.isNewUser = BoolField(*json, "isNewUser");
                // The profile arrives as JSON text inside a JSON string, so it is parsed a second
                // time. Text that does not parse leaves a null profile and does not fail the
                // sign-in.
                if (const std::string raw = StringField(*json, "rawUserInfo"); !raw.empty()) {
                    result.profile = engine::ParseJson(raw).value_or(Json());
                }
                self->Install(std::move(user), std::move(refresh), std::move(idToken),
                              IntegerField(*json, "expiresIn"));
                done(std::move(result));
            });
    }

    // ---- ID tokens ----

    void FetchIdToken(double timeoutSeconds, std::function<void(IdTokenResult)> done, bool forceRefresh) {
        // Takes one of four ways under the lock: an empty answer, a guest sign-in, the cached
        // token, or a refresh. The lock is released before a callback or a request is started.
        std::unique_lock lock(mutex);
        if (!user) {
            if (!signInWhenNeeded) {
                lock.unlock();
                // Nobody being signed in is not an error here: the result carries neither a token
                // nor an error.
                return done(IdTokenResult{});
            }
            signInWaiters.emplace_back(timeoutSeconds, std::move(done));
            // A guest sign-in is already under way and will serve this waiter too; starting
            // another would create a second account.
            if (lazySigningIn) return;
            lazySigningIn = true;
            lock.unlock();
            auto self = shared_from_this();
            // The request runs on the first caller's timeout; later callers wait for its outcome
            // whatever timeout they passed.
            SignUp(Deadline(timeoutSeconds), [self](AuthResult result) { self->SignedInForToken(result); });
            return;
        }
        const auto margin = std::chrono::duration_cast<std::chrono::seconds>(kRefreshMargin).count();
        // The margin keeps a token from expiring on its way to a server. With a margin of, say,
        // 300 seconds and an expiry of 10000, the cached token is served up to 9699 and refreshed
        // from 9700 on.
        if (!forceRefresh && !idToken.empty() && Now() + margin < idTokenExpiry) {
            IdTokenResult result{idToken, {}};
            lock.unlock();
            return done(std::move(result));
        }
        refreshWaiters.push_back(std::move(done));
        // This holds for a forced refresh as well: it skips the cached token but joins a request
        // already in flight.
        if (refreshing) return;  // one refresh at a time; every waiter gets its answer
        refreshing = true;
        const std::string token = refreshToken;
        // Remembered so that Refreshed can tell whether the user changed while the request was
        // out.
        const std::uint64_t started = generation;
        lock.unlock();

        auto self = shared_from_this();
        Post(TokenUrl(), engine::BuildQuery({{"grant_type", "refresh_token"}, {"refresh_token", token}}),
             "application/x-www-form-urlencoded", Deadline(timeoutSeconds),
             [self, started](engine::HttpResponse response) { self->Refreshed(response, started); });
    }

    void SignedInForToken(const AuthResult& result) {
        std::vector<std::pair<double, std::function<void(IdTokenResult)>>> waiters;
        {
            std::lock_guard lock(mutex);
            // Taking the list and clearing the flag in one locked step means a caller arriving
            // later starts afresh instead of joining a list that nobody will serve.
            waiters.swap(signInWaiters);
            lazySigningIn = false;
        }
        for (auto& [timeoutSeconds, waiter] : waiters) {
            if (result.ok()) {
                // Goes through the normal path again, which finds the token that Install has just
                // stored and normally answers without another request.
                FetchIdToken(timeoutSeconds, std::move(waiter), false);
            } else {
                IdTokenResult failed;
                failed.error = result.error;
                waiter(std::move(failed));
            }
        }
    }

    // Handles the refresh answer in three steps: read it into locals, update the shared state
    // under the lock, then notify the waiters without the lock.
    void Refreshed(const engine::HttpResponse& response, std::uint64_t started) {
        IdTokenResult result;
        result.error = AuthError(response, "token refresh");
        bool revoked = false;
        std::string newRefresh;
        std::optional<std::int64_t> expiresIn;
        if (!result.error) {
            const auto json = JsonObjectOf(response);
            std::string token = json ? StringField(*json, "id_token") : std::string();
            if (token.empty()) {
                result.error =
                    MakeError(CloudErrorKind::BadAnswer, "token refresh: the answer lacks the ID token");
            } else {
                result.token = std::move(token);
                // May be empty when the answer brings no new refresh token; the stored one then
                // stays in use.
                newRefresh = StringField(*json, "refresh_token");
                expiresIn = IntegerField(*json, "expires_in");
            }
        } else if (result.error.status == 400 && IsRevokedSignIn(ServerCode(response.body))) {
            // Only a 400 with one of the listed codes ends the sign-in. A timeout, a server error
            // or an unknown code is passed to the waiters and the user stays signed in.
            revoked = true;
            result.error.message += "; signed out";
        }

        std::vector<std::function<void(IdTokenResult)>> waiters;
        bool save = false;
        {
            std::lock_guard lock(mutex);
            waiters.swap(refreshWaiters);
            refreshing = false;
            // A refresh started at generation 4 finds 5 after a sign-out or a new sign-in, and its
            // tokens are then not stored.
            if (started == generation && result.token) {
                idToken = *result.token;
                idTokenExpiry = ExpiryOf(idToken, expiresIn);
                // The file holds the refresh token but not the ID token, so it is rewritten just
                // when the former has changed.
                if (!newRefresh.empty() && newRefresh != refreshToken) {
                    refreshToken = std::move(newRefresh);
                    save = true;
                }
            }
        }
        if (revoked) {
            bool current;
            {
                std::lock_guard lock(mutex);
                // Checked in a block of its own because Forget locks the same mutex. A refusal of
                // an earlier user's token must not sign out the present one.
                current = started == generation;
            }
            if (current) {
                Forget();
                if (signInWhenNeeded) {
                    // The cloud forgot this guest: a new one signs in and the waiters get its token, so
                    // the launch goes on instead of failing every read from here on.
                    engine::Debug::LogWarning(
                        "CloudAuth: the remembered sign-in was refused; signing in as a new guest");
                    for (auto& waiter : waiters) {
                        // With the user forgotten, the first waiter starts a guest sign-up and the
                        // others queue behind it. The configured read timeout is used because
                        // refreshWaiters does not keep the callers' own.
                        if (waiter) FetchIdToken(config.timeouts.readSeconds, std::move(waiter), false);
                    }
                    // The waiters have been handed on, and a refused refresh brought no token to
                    // save, so nothing below applies.
                    return;
                }
                engine::Debug::LogWarning("CloudAuth: the remembered sign-in was refused; signed out");
            }
        }
        if (save) Save();
        // The waiters share one answer, success or failure, each receiving its own copy.
        for (auto& waiter : waiters) {
            if (waiter) waiter(result);
        }
    }
};

CloudAuth::CloudAuth(CloudConfig config, std::filesystem::path dataDir, CloudAuthOptions options) {
    // The path is built first because the options are moved into Impl on the next line.
    std::filesystem::path file = dataDir / options.userFileName;
    impl_ = std::make_shared<Impl>(std::move(config), std::move(file), std::move(options));
    // Loading before the constructor returns makes a remembered user visible to the first
    // currentUser call, with no network involved.
    impl_->Load();
}

CloudAuth::~CloudAuth() = default;

std::optional<CloudUser> CloudAuth::currentUser() const {
    // Returns a copy made under the lock, since a worker thread may replace the user at any
    // moment.
    std::lock_guard lock(impl_->mutex);
    return impl_->user;
}

std::filesystem::path CloudAuth::userFile() const {
    return impl_->userFile;
}

void CloudAuth::SignInAnonymously(Done done, std::optional<double> timeoutSeconds) {
    // An empty callback is replaced by one that does nothing, so the code behind it can call done
    // without checking.
    if (!done) done = [](AuthResult) {};
    // An existing guest is reused and reported at once on the calling thread, with no request
    // sent. A user of another provider does not count as a guest: a new account is created and
    // replaces that user once the sign-up succeeds.
    if (auto user = currentUser(); user && user->isAnonymous()) {
        AuthResult result;
        result.user = std::move(user);
        return done(std::move(result));
    }
    impl_->SignUp(Deadline(timeoutSeconds.value_or(impl_->config.timeouts.readSeconds)), std::move(done));
}

void CloudAuth::SignInWithCredential(const AuthCredential& credential, Done done,
                                     std::optional<double> timeoutSeconds) {
    if (!done) done = [](AuthResult) {};
    // Refused locally, before a request is spent on a credential without a provider or token; the
    // current user is not affected.
    if (!credential.valid()) {
        return done(Failure(MakeError(CloudErrorKind::InvalidArgument,
                                      "sign-in refused: the credential has no provider or no token")));
    }
    impl_->SignInWithIdp(credential, credential.PostBody(),
                         Deadline(timeoutSeconds.value_or(impl_->config.timeouts.readSeconds)),
                         std::move(done));
}

void CloudAuth::SignOut() {
    // Clears the local state and removes the user file; no request is sent to the service.
    impl_->Forget();
}

void CloudAuth::FetchIdToken(double timeoutSeconds, std::function<void(IdTokenResult)> done,
                             bool forceRefresh) {
    if (!done) done = [](IdTokenResult) {};
    impl_->FetchIdToken(timeoutSeconds, std::move(done), forceRefresh);
}

// The task delivers the full result, so the caller can tell a failure from nobody being signed in.
engine::Task<IdTokenResult> CloudAuth::FetchIdTokenAsync(double timeoutSeconds, bool forceRefresh) {
    engine::TaskCompletionSource<IdTokenResult> completion;
    FetchIdToken(
        timeoutSeconds,
        [completion](IdTokenResult result) mutable { completion.TrySetResult(std::move(result)); },
        forceRefresh);
    return completion.task();
}

engine::Task<std::optional<std::string>> CloudAuth::GetIdTokenAsync(bool forceRefresh,
                                                                    std::optional<double> timeoutSeconds) {
    engine::TaskCompletionSource<std::optional<std::string>> completion;
    FetchIdToken(
        timeoutSeconds.value_or(impl_->config.timeouts.readSeconds),
        [completion](IdTokenResult result) mutable {
            // The task's type has no room for an error, so the log is the only place it shows. The
            // caller gets an empty optional both for a failure and when nobody is signed in, but
            // only the failure is logged.
            if (result.error) engine::Debug::LogWarning("CloudAuth: " + result.error.message);
            completion.TrySetResult(std::move(result.token));
        },
        forceRefresh);
    return completion.task();
}

}  // namespace sdk::cloud
