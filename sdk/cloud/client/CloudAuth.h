#pragma once
// CloudAuth: the cloud sign-in service. Anonymous sign-up (then an account lookup, as official clients
// do), sign-in with an identity provider's credential, ID tokens kept fresh for the database and
// storage clients, and the signed-in user remembered across launches.
//
// The remembered user (local id, refresh token, display name, provider) lives in `userFile()` in the
// data folder, written atomically and readable by its owner only (0600). The ID token is never written
// to disk; after a launch the first GetIdTokenAsync refreshes it. Tokens, nonces and the API key never
// appear in a log line or an error message.
//
// Threads: the sign-in completions run on the transport's worker thread ("vellora-http"), except when a
// call is answered before any request (a remembered anonymous user, an invalid credential, a transport
// that is shut down): then at once, on the caller's thread. GetIdTokenAsync is a main-thread task.
// Every member is thread-safe.
// Ownership: owned by whoever made it (CloudServices for the app). In-flight requests keep the state
// they need alive, so destroying a CloudAuth with requests in flight is safe (their completions still
// run). The transport must outlive the requests.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/json/Json.h"
#include "engine/tasks/Task.h"
#include "sdk/cloud/client/AuthCredential.h"
#include "sdk/cloud/client/CloudConfig.h"
#include "sdk/cloud/client/CloudError.h"

namespace engine {
class HttpTransport;
}

namespace sdk::cloud {

struct CloudUser {
    std::string localId;
    std::string displayName;  // empty for anonymous users
    std::string email;
    std::string providerId;  // "anonymous", "google.com", "facebook.com", "apple.com"...

    bool isAnonymous() const { return providerId == "anonymous"; }
};

// The outcome of a sign-in: a user, or an error (kind Cancelled when cancelled).
struct AuthResult {
    std::optional<CloudUser> user;
    bool isNewUser = false;  // the account was created by this sign-in
    engine::Json profile;    // the provider's own user info (IdP sign-ins); null otherwise
    CloudError error;

    bool ok() const { return user.has_value(); }
    bool cancelled() const { return error.kind == CloudErrorKind::Cancelled; }
};

// An ID token, or no token with no error (nobody is signed in), or an error (a refresh failed).
struct IdTokenResult {
    std::optional<std::string> token;
    CloudError error;
};

struct CloudAuthOptions {
    engine::HttpTransport* transport = nullptr;                    // null: HttpTransport::Shared()
    std::function<std::chrono::system_clock::time_point()> clock;  // empty: the system clock
    std::string userFileName = "cloud-user.json";                  // in the data folder
    // A token asked for while nobody is signed in first signs in a guest (one sign-up for all who wait).
    // For apps whose backend rules need a user and who must recover from a sign-in that failed offline.
    bool signInWhenNeeded = false;
};

class CloudAuth {
public:
    // A token is refreshed when it expires within this margin (or has expired).
    static constexpr std::chrono::minutes kRefreshMargin{5};

    using Done = std::function<void(AuthResult)>;

    // Reads the remembered user from dataDir synchronously; sends nothing.
    CloudAuth(CloudConfig config, std::filesystem::path dataDir, CloudAuthOptions options = {});
    ~CloudAuth();
    CloudAuth(const CloudAuth&) = delete;
    CloudAuth& operator=(const CloudAuth&) = delete;

    // The signed-in user, from this launch or a remembered one; no request.
    std::optional<CloudUser> currentUser() const;
    std::filesystem::path userFile() const;

    // accounts:signUp, then accounts:lookup; the new user is remembered. A remembered anonymous user
    // is answered at once, as the service's own clients do. timeoutSeconds: the config's read time-out.
    void SignInAnonymously(Done done, std::optional<double> timeoutSeconds = {});
    // accounts:signInWithIdp; the result carries the account data (isNewUser, profile).
    void SignInWithCredential(const AuthCredential& credential, Done done,
                              std::optional<double> timeoutSeconds = {});
    // Forgets the user, here and in the data folder.
    void SignOut();

    // A fresh ID token (refreshed when needed), or nullopt when nobody is signed in or the refresh
    // failed. Resumes on the main thread.
    engine::Task<std::optional<std::string>> GetIdTokenAsync(bool forceRefresh = false,
                                                             std::optional<double> timeoutSeconds = {});
    // The same with the reason of a failure, for the database and storage clients. done runs on the
    // caller's thread when no request is needed, on the worker thread otherwise.
    void FetchIdToken(double timeoutSeconds, std::function<void(IdTokenResult)> done,
                      bool forceRefresh = false);
    engine::Task<IdTokenResult> FetchIdTokenAsync(double timeoutSeconds, bool forceRefresh = false);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace sdk::cloud
