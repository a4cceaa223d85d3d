/*
 * Signs a user in through the default cloud services and reduces every outcome to one bool for the
 * caller. RequestAuth answers at once when there is no cloud or a user is already present;
 * otherwise it picks the guest path or builds a credential for GetSNSAuth. Both paths end in
 * AuthResult, which turns the service's result into a user or nothing. Instance and Awake share
 * the static instance and keep one registered component across scene loads.
 */
#include "cloud/FirebaseAuthService.h"

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/SceneManager.h"
#include "engine/services/Debug.h"
#include "sdk/cloud/client/CloudServices.h"

namespace vellora {

engine::Ref<FirebaseAuthService> FirebaseAuthService::instance;

const char* ToString(eFirebaseAuthType type) {
    switch (type) {
        case eFirebaseAuthType::Guest:
            return "Guest";
        case eFirebaseAuthType::Google:
            return "Google";
        case eFirebaseAuthType::Facebook:
            return "Facebook";
        case eFirebaseAuthType::Apple:
            return "Apple";
    }
    return nullptr;
}

FirebaseAuthService* FirebaseAuthService::Instance() {
    // The reference reads null once its object is destroyed, so a lost service falls through to
    // the search and, failing that, to a new object.
    if (instance) return instance.get();
    if (auto* found = engine::FindObjectOfType<FirebaseAuthService>()) {
        // Registered here because the component found may not have run Awake yet; when it does, it
        // finds itself in instance and is kept.
        instance = found;
        return found;
    }
    engine::GameObject::Create(kSingletonName)->AddComponent<FirebaseAuthService>();  // Awake registers it
    return instance.get();
}

// The first component to register stays. A later one destroys only itself, not its game object,
// and returns before it can replace instance or mark its object as persistent.
void FirebaseAuthService::Awake() {
    if (instance && instance.get() != this) {
        engine::Object::Destroy(this);
        return;
    }
    instance = this;
    engine::DontDestroyOnLoad(gameObject());
}

void FirebaseAuthService::RequestAuth(std::function<void(bool)> complete, eFirebaseAuthType authType,
                                      const std::string& id, const std::string& access) {
    Log("RequestAuth :: Start");
    // Holds its own copy of complete, because the sign-in can finish after RequestAuth has
    // returned. The test inside lets callers pass an empty callback.
    const auto answer = [complete](bool signedIn) {
        if (complete) complete(signedIn);
    };
    sdk::cloud::CloudServices* cloud = sdk::cloud::CloudServices::Default();
    if (!cloud) {
        engine::Debug::LogWarning("FirebaseAuthService :: RequestAuth :: No Cloud Services");
        return answer(false);
    }
    sdk::cloud::CloudAuth& auth = cloud->auth();
    // A present user ends the request with true whatever authType, id and access say, so no second
    // sign-in starts.
    if (auth.currentUser()) {
        Log("RequestAuth :: CurrentUser Not Null");
        return answer(true);
    }
    // kind is null for a value outside the enumeration, and the number is logged instead: a value
    // of 7 gives "GetAuth 7".
    const char* kind = ToString(authType);
    Log(std::string("RequestAuth :: GetAuth ") +
        (kind ? kind : std::to_string(static_cast<std::int32_t>(authType))));

    const UserCallback done = [answer](std::optional<sdk::cloud::CloudUser> user) {
        answer(user.has_value());
    };
    switch (authType) {
        case eFirebaseAuthType::Guest:
            return GetGuestAuth(auth, done);
        case eFirebaseAuthType::Google:
            return GetSNSAuth(auth, GetGoogleCredential(id, access), done);
        case eFirebaseAuthType::Facebook:
            return GetSNSAuth(auth, GetFacebookCredential(access), done);
        case eFirebaseAuthType::Apple:
            // For Apple, access carries the raw nonce rather than an access token.
            return GetSNSAuth(auth, GetAppleCredential(id, access), done);
    }
    // Reached only by a value that matches no case; without this answer the caller's callback
    // would never run.
    answer(false);
}

void FirebaseAuthService::GetGuestAuth(sdk::cloud::CloudAuth& auth, UserCallback complete) {
    Log("GetGuestAuth");
    // The lambda owns the callback and captures no this, since AuthResult is static; the answer
    // can therefore arrive after the component is gone. Inside the class, plain AuthResult names
    // that method, so the service's type needs its full qualification.
    auth.SignInAnonymously(
        [complete = std::move(complete)](sdk::cloud::AuthResult result) { AuthResult(result, complete); });
}

void FirebaseAuthService::GetSNSAuth(sdk::cloud::CloudAuth& auth,
                                     const std::optional<sdk::cloud::AuthCredential>& credential,
                                     UserCallback complete) {
    // An absent credential is answered here, on the caller's thread, without contacting the
    // service.
    if (!credential) {
        if (complete) complete(std::nullopt);
        return;
    }
    Log("GetSNSAuth");
    auth.SignInWithCredential(*credential, [complete = std::move(complete)](sdk::cloud::AuthResult result) {
        AuthResult(result, complete);
    });
}

std::optional<sdk::cloud::AuthCredential> FirebaseAuthService::GetGoogleCredential(
    const std::string& id, const std::string& access) {
    // Both tokens are required; one empty input makes the credential absent, which GetSNSAuth
    // reports as a failed sign-in.
    if (id.empty() || access.empty()) {
        Log("GetGoogleCredential :: Null");
        return std::nullopt;
    }
    Log("GetGoogleCredential :: Credential From ID Token And Access Token");
    return sdk::cloud::AuthCredential::Google(id, access);
}

std::optional<sdk::cloud::AuthCredential> FirebaseAuthService::GetFacebookCredential(
    const std::string& access) {
    if (access.empty()) {
        Log("GetFacebookCredential :: Null");
        return std::nullopt;
    }
    Log("GetFacebookCredential :: Credential From Access Token");
    return sdk::cloud::AuthCredential::Facebook(access);
}

std::optional<sdk::cloud::AuthCredential> FirebaseAuthService::GetAppleCredential(
    const std::string& id, const std::string& rawNonce) {
    if (id.empty() || rawNonce.empty()) {
        Log("GetAppleCredential :: Null");
        return std::nullopt;
    }
    Log("GetAppleCredential :: OAuth Credential From ID Token And Raw Nonce");
    // Apple goes through the general OAuth factory, so the provider id must be passed along with
    // the token and nonce.
    return sdk::cloud::AuthCredential::OAuth(sdk::cloud::AuthCredential::kAppleProviderId, id, rawNonce);
}

void FirebaseAuthService::AuthResult(const std::optional<sdk::cloud::AuthResult>& task,
                                     const UserCallback& complete) {
    // The order matters: the empty optional is ruled out before task is dereferenced, and user is
    // read only once the result is known to be neither cancelled nor failed. Cancellation and
    // failure look the same to the caller.
    if (!task || task->cancelled() || !task->ok()) {
        Log("AuthResult :: Failed");
        if (complete) complete(std::nullopt);
        return;
    }
    Log("AuthResult :: Success :: " + task->user->displayName + " / " + task->user->localId);
    if (complete) complete(task->user);
}

// Static and free of members, so the service's background callbacks can use it too.
void FirebaseAuthService::Log(std::string_view msg) {
    engine::Debug::Log(std::string("FirebaseAuthService :: ").append(msg));
}

}  // namespace vellora
