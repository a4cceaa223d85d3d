/*
 * Builds sign-in credentials and encodes them for the sign-in request. The provider-specific
 * factories go through OAuth, which stores its arguments unchecked; valid() is the test for a
 * usable credential.
 */
#include "sdk/cloud/client/AuthCredential.h"

#include <utility>
#include <vector>

#include "engine/web/Url.h"

namespace sdk::cloud {

AuthCredential AuthCredential::Google(std::string idToken, std::string accessToken) {
    return OAuth(kGoogleProviderId, std::move(idToken), {}, std::move(accessToken));
}

AuthCredential AuthCredential::Facebook(std::string accessToken) {
    return OAuth(kFacebookProviderId, {}, {}, std::move(accessToken));
}

AuthCredential AuthCredential::OAuth(std::string providerId, std::string idToken, std::string rawNonce,
                                     std::string accessToken) {
    AuthCredential credential;
    credential.providerId_ = std::move(providerId);
    credential.idToken_ = std::move(idToken);
    credential.rawNonce_ = std::move(rawNonce);
    credential.accessToken_ = std::move(accessToken);
    return credential;
}

// Empty fields are left out instead of being sent blank. A Facebook credential with token T yields
// access_token=T and providerId=facebook.com, with no id_token or nonce.
std::string AuthCredential::PostBody() const {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!idToken_.empty()) pairs.emplace_back("id_token", idToken_);
    if (!accessToken_.empty()) pairs.emplace_back("access_token", accessToken_);
    if (!rawNonce_.empty()) pairs.emplace_back("nonce", rawNonce_);
    pairs.emplace_back("providerId", providerId_);
    return engine::BuildQuery(pairs);
}

}  // namespace sdk::cloud
