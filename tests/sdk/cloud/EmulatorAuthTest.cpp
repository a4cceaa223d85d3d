// Anonymous sign-in against a real emulator: sign-up, lookup, refresh, refusals, token checks and expiry.

#include "EmulatorFixture.h"

#include <openssl/hmac.h>
#include <sys/stat.h>

namespace sdk::cloud::emulator_testing {
namespace {

// Talks to a running emulator over HTTP and follows an anonymous user's tokens from issue through
// lookup, refresh and expiry to refusal. Tests get a session from SignUp and move the fixture's
// clock forward instead of waiting. ValidClaims and SignWithEmulatorSecret together build
// correctly signed tokens with chosen claims changed, so that a refusal is due to the claim and
// not the signature. DatabaseStatus reduces a token to the status code the database answers with,
// and the last test looks at the files and log lines the emulator leaves behind.
class EmulatorAuth : public EmulatorTest {
protected:
    // Signs claims with the emulator's own secret, to show which claims (not just the signature) are checked.
    std::string SignWithEmulatorSecret(const json& claims) const {
        // The content of the file is used as the HMAC key just as it is read, without decoding.
        const std::string secret = ReadText(DataDir() / "secrets" / "jwt-secret");
        const auto b64url = [](std::string_view bytes) {
            // Base64 gives 4 characters for every 3 bytes begun, and EVP_EncodeBlock adds a
            // terminating NUL, hence the extra 1. A 32-byte MAC needs 4 * 11 + 1 = 45 bytes here;
            // 44 remain after the resize and 43 once the padding is stripped.
            std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
            const int n =
                EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
            // The returned length leaves out the NUL, so this cuts it off before the padding is
            // removed.
            out.resize(size_t(n));
            while (!out.empty() && out.back() == '=') out.pop_back();
            // JWTs use the URL-safe alphabet, which has - and _ in place of + and /.
            for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
            return out;
        };
        const std::string input = b64url(R"({"alg":"HS256","typ":"JWT"})") + "." + b64url(claims.dump());
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        HMAC(EVP_sha256(), secret.data(), int(secret.size()),
             reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, &length);
        // The MAC is raw binary and may contain zero bytes, so its length is passed explicitly.
        return input + "." + b64url(std::string_view(reinterpret_cast<char*>(mac), length));
    }

    // Returns -1 when no response came at all, which matches no HTTP status. The token goes into
    // the query unescaped, which works because base64url text and dots need no escaping.
    int DatabaseStatus(const std::string& token) {
        auto result = Client().Get("/Anything.json?auth=" + token);
        return result ? result->status : -1;
    }

    // Times come from the fixture's clock, not the system's, so the token has 600 s left however
    // far a test has advanced it.
    json ValidClaims(const Session& session) const {
        return {{"iss", "https://securetoken.google.com/vellora-demo"},
                {"aud", "vellora-demo"},
                {"sub", session.localId},
                {"user_id", session.localId},
                {"iat", clock.Seconds()},
                {"exp", clock.Seconds() + 600}};
    }
};

TEST_F(EmulatorAuth, SignUpReturnsAJwtCarryingTheServiceClaims) {
    // The key's value does not matter here, but it has to be present: the refusal cases show that
    // signUp without one gets API_KEY_INVALID.
    auto result = Client().Post("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=any",
                                R"({"returnSecureToken":true})", "application/json");
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
    const json body = json::parse(result->body);
    EXPECT_EQ(body["kind"], "identitytoolkit#SignupNewUserResponse");
    // The lifetime is a JSON string, and a number 3600 would not compare equal to it.
    EXPECT_EQ(body["expiresIn"], "3600");
    EXPECT_FALSE(body["refreshToken"].get<std::string>().empty());
    const std::string localId = body["localId"];
    ASSERT_FALSE(localId.empty());

    const std::string token = body["idToken"];
    // Part 0 is the header and part 1 the claims. The extra parentheses keep the commas inside the
    // braces from splitting the macro's arguments.
    EXPECT_EQ(JwtPart(token, 0), (json{{"alg", "HS256"}, {"typ", "JWT"}}));
    const json claims = JwtPart(token, 1);
    EXPECT_EQ(claims["iss"], "https://securetoken.google.com/vellora-demo");
    EXPECT_EQ(claims["aud"], "vellora-demo");
    EXPECT_EQ(claims["sub"], localId);
    EXPECT_EQ(claims["user_id"], localId);
    EXPECT_EQ(claims["iat"], clock.Seconds());
    EXPECT_EQ(claims["auth_time"], clock.Seconds());
    EXPECT_EQ(claims["exp"], clock.Seconds() + 3600);
    EXPECT_EQ(claims["firebase"]["sign_in_provider"], "anonymous");
}

TEST_F(EmulatorAuth, LookupDescribesTheSignedInUser) {
    const Session session = SignUp();
    auto result = Client().Post("/identitytoolkit.googleapis.com/v1/accounts:lookup?key=any",
                                json{{"idToken", session.idToken}}.dump(), "application/json");
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
    const json body = json::parse(result->body);
    EXPECT_EQ(body["kind"], "identitytoolkit#GetAccountInfoResponse");
    ASSERT_EQ(body["users"].size(), 1u);
    const json& user = body["users"][0];
    EXPECT_EQ(user["localId"], session.localId);
    // Account times are milliseconds sent as a string, while the token's claims are whole seconds
    // sent as numbers.
    EXPECT_EQ(user["createdAt"], std::to_string(clock.Seconds() * 1000));
    EXPECT_EQ(user["lastLoginAt"], std::to_string(clock.Seconds() * 1000));
    EXPECT_EQ(user["providerUserInfo"], json::array());
}

TEST_F(EmulatorAuth, RefreshIssuesAFreshIdTokenForTheSameUser) {
    const Session session = SignUp();
    // Claims carry whole seconds and HMAC is deterministic, so a token issued in the same second
    // with the same claims would be identical and the inequality below would fail.
    clock.Advance(std::chrono::seconds(120));
    auto result = Client().Post("/securetoken.googleapis.com/v1/token?key=any",
                                "grant_type=refresh_token&refresh_token=" + session.refreshToken,
                                "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
    const json body = json::parse(result->body);
    EXPECT_EQ(body["expires_in"], "3600");
    EXPECT_EQ(body["token_type"], "Bearer");
    // Refreshing hands back the same refresh token, so a client can go on using the one it has.
    EXPECT_EQ(body["refresh_token"], session.refreshToken);
    EXPECT_EQ(body["user_id"], session.localId);
    EXPECT_EQ(body["project_id"], "vellora-demo");
    const std::string idToken = body["id_token"];
    EXPECT_NE(idToken, session.idToken);
    EXPECT_EQ(JwtPart(idToken, 1)["iat"], clock.Seconds());
    EXPECT_EQ(JwtPart(idToken, 1)["sub"], session.localId);
    EXPECT_EQ(DatabaseStatus(idToken), 200);
}

TEST_F(EmulatorAuth, RefusalsUseTheServiceErrorForm) {
    const Session session = SignUp();
    struct Case {
        std::string path;
        std::string body;
        std::string contentType;
        std::string code;
    };
    const std::string accounts = "/identitytoolkit.googleapis.com/v1/accounts:";
    const std::string token = "/securetoken.googleapis.com/v1/token?key=k";
    // The last two rows send a real refresh token, so the grant type alone is the cause of the
    // refusal. The row with the unknown token has a valid grant type for the same reason.
    const std::vector<Case> cases{
        {accounts + "signInWithIdp?key=k",
         R"({"postBody":"id_token=x&providerId=google.com","requestUri":"http://localhost"})",
         "application/json", "OPERATION_NOT_ALLOWED"},
        {accounts + "signUp?key=k", R"({"email":"a@b.c","password":"secret1"})", "application/json",
         "OPERATION_NOT_ALLOWED"},
        {accounts + "signUp", "{}", "application/json", "API_KEY_INVALID"},
        {accounts + "signUp?key=k", "{not json", "application/json", "INVALID_JSON_PAYLOAD"},
        {accounts + "lookup?key=k", R"({"idToken":"a.b.c"})", "application/json", "INVALID_ID_TOKEN"},
        {accounts + "lookup?key=k", R"({})", "application/json", "MISSING_ID_TOKEN"},
        {token, "grant_type=refresh_token&refresh_token=nope", "application/x-www-form-urlencoded",
         "INVALID_REFRESH_TOKEN"},
        {token, "grant_type=password&refresh_token=" + session.refreshToken,
         "application/x-www-form-urlencoded", "INVALID_GRANT_TYPE"},
        {token, "refresh_token=" + session.refreshToken, "application/x-www-form-urlencoded",
         "MISSING_GRANT_TYPE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.body);
        auto result = Client().Post(c.path, c.body, c.contentType);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400);
        // The whole body is compared, so an additional or absent field fails as well as a wrong
        // code.
        const json expected{
            {"error",
             {{"code", 400},
              {"message", c.code},
              {"errors",
               json::array({{{"message", c.code}, {"domain", "global"}, {"reason", "invalid"}}})}}}};
        // With exceptions turned off, a body that is not JSON parses to a discarded value and
        // fails this comparison, and the remaining cases still run.
        EXPECT_EQ(json::parse(result->body, nullptr, false), expected);
    }
}

TEST_F(EmulatorAuth, AnExpiredTokenIsRefusedUntilRefreshed) {
    const Session session = SignUp();
    // This is exactly the token's lifetime, so the clock now equals exp: a token must count as
    // expired at that second, not one second later.
    clock.Advance(std::chrono::seconds(3600));

    auto lookup = Client().Post("/identitytoolkit.googleapis.com/v1/accounts:lookup?key=k",
                                json{{"idToken", session.idToken}}.dump(), "application/json");
    ASSERT_TRUE(lookup);
    EXPECT_EQ(json::parse(lookup->body)["error"]["message"], "TOKEN_EXPIRED");

    auto database = Client().Get("/Anything.json?auth=" + session.idToken);
    ASSERT_TRUE(database);
    EXPECT_EQ(database->status, 401);
    // The database answers with a flat error string, unlike the nested error object of the lookup
    // above.
    EXPECT_EQ(json::parse(database->body), (json{{"error", "Auth token is expired"}}));

    auto storage = Client().Get(ObjectPath("TransformData/x.json"), Auth(session));
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->status, 401);
    EXPECT_NE(storage->body.find("expired"), std::string::npos) << storage->body;

    auto refresh = Client().Post("/securetoken.googleapis.com/v1/token?key=k",
                                 "grant_type=refresh_token&refresh_token=" + session.refreshToken,
                                 "application/x-www-form-urlencoded");
    ASSERT_TRUE(refresh);
    // The refresh token is still accepted after the id token has expired, and the new id token
    // opens the database again.
    EXPECT_EQ(DatabaseStatus(json::parse(refresh->body)["id_token"]), 200);
}

TEST_F(EmulatorAuth, TokensAreCheckedForSignatureAudienceIssuerAndUser) {
    const Session session = SignUp();
    // Without this check a mistake in the signing helper would get every signed case below
    // refused, and the test would pass for the wrong reason.
    ASSERT_EQ(DatabaseStatus(SignWithEmulatorSecret(ValidClaims(session))), 200);  // the control case

    std::string tampered = session.idToken;
    // Flips the lowest bit of the payload's fifth character and leaves the signature alone, so the
    // two no longer belong together.
    tampered[tampered.find('.') + 5] ^= 1;
    json otherAudience = ValidClaims(session);
    otherAudience["aud"] = "someone-else";
    json otherIssuer = ValidClaims(session);
    otherIssuer["iss"] = "https://securetoken.google.com/someone-else";
    json unknownUser = ValidClaims(session);
    // Both claims name the same user, so the token agrees with itself and is refused because no
    // such account exists.
    unknownUser["sub"] = unknownUser["user_id"] = "nobody";
    json noExpiry = ValidClaims(session);
    noExpiry.erase("exp");
    // Keeps the second dot, which leaves three parts with an empty signature rather than a token
    // of two parts.
    const std::string unsignedToken = session.idToken.substr(0, session.idToken.rfind('.') + 1);

    const std::vector<std::pair<std::string, std::string>> cases{
        {"payload changed", tampered},
        {"other audience", SignWithEmulatorSecret(otherAudience)},
        {"other issuer", SignWithEmulatorSecret(otherIssuer)},
        {"unknown user", SignWithEmulatorSecret(unknownUser)},
        {"no expiry", SignWithEmulatorSecret(noExpiry)},
        {"no signature", unsignedToken},
        {"not a JWT", "garbage"},
    };
    for (const auto& [what, token] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(DatabaseStatus(token), 401);
        // The same token goes to storage in a header instead of the query, so both services and
        // both ways of passing a token are covered.
        auto storage =
            Client().Get(ObjectPath("TransformData/x.json"), {{"Authorization", "Bearer " + token}});
        ASSERT_TRUE(storage);
        EXPECT_EQ(storage->status, 401);
    }
}

TEST_F(EmulatorAuth, SecretsAreOwnerOnlyAndNeverLogged) {
    const Session session = SignUp();
    // These three requests carry the id token in a URL, the refresh token in a form body and the
    // admin key in a URL, which gives each a chance to show up in the log. Their results do not
    // matter and are ignored.
    Client().Get("/Anything.json?auth=" + session.idToken);
    Client().Post("/securetoken.googleapis.com/v1/token?key=k",
                  "grant_type=refresh_token&refresh_token=" + session.refreshToken,
                  "application/x-www-form-urlencoded");
    Client().Put("/Anything.json?auth=" + emulator->adminKey(), "1", "application/json");

    for (const char* name : {"jwt-secret", "admin-key"}) {
        struct stat st {};
        ASSERT_EQ(::stat((DataDir() / "secrets" / name).c_str(), &st), 0) << name;
        // The mask drops the file type bits and keeps the permissions; 0600 is read and write for
        // the owner and nothing for group or others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    const std::string secret = ReadText(DataDir() / "secrets" / "jwt-secret");
    // The account file must not contain the refresh token in the form the client received it.
    EXPECT_EQ(ReadText(DataDir() / "auth.json").find(session.refreshToken), std::string::npos);
    const auto logs = Logs();
    // An empty log would let the loop below pass without checking a single line.
    ASSERT_FALSE(logs.empty());
    for (const std::string& line : logs) {
        for (const std::string& hidden :
             {session.idToken, session.refreshToken, emulator->adminKey(), secret}) {
            EXPECT_EQ(line.find(hidden), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace sdk::cloud::emulator_testing
