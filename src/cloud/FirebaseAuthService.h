#pragma once
// FirebaseAuthService: signs the app in to the cloud (a guest sign-in at start-up; Google, Facebook and
// Apple credentials through the same entry point). It keeps no user of its own: the cloud sign-in
// service remembers the signed-in user across launches.
//
// The cloud is the process's default CloudServices (sdk::cloud::CloudServices::SetDefault; the app sets
// it at start, tests set their own).
// Threads: RequestAuth is called on the main thread. Early answers (a user already signed in, a missing
// credential input, an unknown kind) are given there at once; the outcome of a sign-in that contacts
// the service (AuthResult and the caller's callback) runs on a background thread, so a callback that
// touches scene objects must hand over to the main thread itself.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "sdk/cloud/client/CloudAuth.h"

namespace vellora {

enum class eFirebaseAuthType : std::int32_t { Guest = 0, Google = 1, Facebook = 2, Apple = 3 };

const char* ToString(eFirebaseAuthType type);  // "Guest"...; null for a value outside the enumeration

class FirebaseAuthService : public engine::MonoBehaviour {
public:
    static constexpr const char* kSingletonName = "[Singleton] Firebase Auth Service";

    // The live service: the registered one, else one found in the loaded scenes, else a new object.
    static FirebaseAuthService* Instance();

    // complete (optional) receives true when a user is signed in. id and access: see the kinds (Google:
    // ID token and access token; Facebook: access token; Apple: ID token and raw nonce; Guest: unused).
    void RequestAuth(std::function<void(bool)> complete, eFirebaseAuthType authType, const std::string& id,
                     const std::string& access);

    // Nothing sets it; it reads Guest.
    eFirebaseAuthType AuthType() const { return authType; }

    void Awake() override;

private:
    using UserCallback = std::function<void(std::optional<sdk::cloud::CloudUser>)>;

    // These run on the caller's thread up to the service call; AuthResult and Log run on any thread and
    // touch no member.
    static void GetGuestAuth(sdk::cloud::CloudAuth& auth, UserCallback complete);
    static void GetSNSAuth(sdk::cloud::CloudAuth& auth,
                           const std::optional<sdk::cloud::AuthCredential>& credential,
                           UserCallback complete);
    static std::optional<sdk::cloud::AuthCredential> GetGoogleCredential(const std::string& id,
                                                                         const std::string& access);
    static std::optional<sdk::cloud::AuthCredential> GetFacebookCredential(const std::string& access);
    static std::optional<sdk::cloud::AuthCredential> GetAppleCredential(const std::string& id,
                                                                        const std::string& rawNonce);
    static void AuthResult(const std::optional<sdk::cloud::AuthResult>& task, const UserCallback& complete);
    static void Log(std::string_view msg);

    static engine::Ref<FirebaseAuthService> instance;
    eFirebaseAuthType authType = eFirebaseAuthType::Guest;
};

}  // namespace vellora
