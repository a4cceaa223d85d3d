#pragma once
// A sign-in credential from an identity provider (Google, Facebook, Apple or another OAuth provider),
// as CloudAuth::SignInWithCredential sends it to accounts:signInWithIdp.
//
// The tokens and the nonce are secrets: nothing here prints them, and only CloudAuth reads them back.
// Ownership: a plain value. Thread safety: share like any other value.

#include <string>

namespace sdk::cloud {

class AuthCredential {
public:
    static constexpr const char* kGoogleProviderId = "google.com";
    static constexpr const char* kFacebookProviderId = "facebook.com";
    static constexpr const char* kAppleProviderId = "apple.com";

    // Either token may be empty, not both.
    static AuthCredential Google(std::string idToken, std::string accessToken);
    static AuthCredential Facebook(std::string accessToken);
    // A generic OAuth credential (Apple: kAppleProviderId, the ID token and the raw nonce, no access token).
    static AuthCredential OAuth(std::string providerId, std::string idToken, std::string rawNonce,
                                std::string accessToken = {});

    const std::string& providerId() const { return providerId_; }
    // A provider and at least one token.
    bool valid() const { return !providerId_.empty() && (!idToken_.empty() || !accessToken_.empty()); }

private:
    friend class CloudAuth;
    // The form-encoded "postBody" of accounts:signInWithIdp.
    std::string PostBody() const;

    std::string providerId_;
    std::string idToken_;
    std::string accessToken_;
    std::string rawNonce_;
};

}  // namespace sdk::cloud
