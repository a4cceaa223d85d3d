// Sign-in against the real emulator on loopback: sign-up and the remembered user, token refresh, and
// how failures of the service come back; IdP sign-ins against a loopback stand-in of the service.

#include <gtest/gtest.h>

#include <httplib.h>

#include "engine/io/Files.h"
#include "engine/json/Json.h"
#include "tests/engine/web/LoopbackPeers.h"
#include "tests/sdk/cloud_client/CloudClientFixture.h"

namespace cloud_client_test {
namespace {

using namespace std::chrono_literals;
using sdk::cloud::AuthCredential;
using sdk::cloud::AuthResult;
using sdk::cloud::CloudErrorKind;
using sdk::cloud::Fault;

// The tests sign in through the client library, which talks HTTP to an emulator, and judge it by
// three things: the result and thread handed to the callback, the requests the emulator logged,
// and the user file left on disk. Completion collects a callback's result and thread, Await waits
// for an asynchronous answer, and Relaunch() begins a new launch that has just the remembered user
// to go on. Faults added to the emulator replace, delay or drop chosen answers and are removed
// before the next case. Identity-provider sign-ins use a small local server, because the emulator
// refuses them.
class CloudAuthTest : public CloudClientTest {
protected:
    // Set while the fixture is constructed, on the thread that also runs the test body. Comparing
    // it with a callback's thread tells whether an answer came from a worker or directly from the
    // call.
    std::thread::id mainThread_ = std::this_thread::get_id();
};

TEST_F(CloudAuthTest, SignUpIsRememberedPrivatelyAndASecondLaunchSendsNothing) {
    Completion<AuthResult> done;
    cloud().auth().SignInAnonymously(done.Callback());
    const auto [result, thread] = done.Wait();
    ASSERT_TRUE(result.ok()) << result.error.message;
    EXPECT_NE(thread, mainThread_);
    EXPECT_TRUE(result.user->isAnonymous());
    EXPECT_FALSE(result.user->localId.empty());
    // One sign-in takes two requests: signUp creates the account and lookup fetches its data.
    EXPECT_EQ(Requests("accounts:signUp 200").size(), 1u);
    EXPECT_EQ(Requests("accounts:lookup 200").size(), 1u);

    const auto idToken = Await(cloud().auth().GetIdTokenAsync());
    ASSERT_TRUE(idToken);
    const auto file = cloud().auth().userFile();
    // The mask keeps only the group and other bits. Mode 0600 leaves nothing and passes; 0644
    // leaves 0044 and fails.
    const auto permissions = std::filesystem::status(file).permissions();
    EXPECT_EQ(permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    // An unreadable file becomes an empty string, which the search for the localId then rejects.
    // The check that the ID token is absent therefore cannot pass on an empty file.
    const std::string stored = engine::ReadFileBytes(file).value_or("");
    EXPECT_NE(stored.find(result.user->localId), std::string::npos);
    EXPECT_EQ(stored.find(*idToken), std::string::npos) << "the ID token must not be written";

    // Counted before the relaunch, so a request made while starting up would be noticed as well.
    const std::size_t sent = Requests().size();
    Relaunch();
    const auto remembered = cloud().auth().currentUser();
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->localId, result.user->localId);
    Completion<AuthResult> again;
    cloud().auth().SignInAnonymously(again.Callback());
    const auto [second, secondThread] = again.Wait();
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.user->localId, result.user->localId);
    EXPECT_EQ(secondThread, mainThread_) << "a remembered user is answered at once";
    EXPECT_EQ(Requests().size(), sent) << "a remembered user sends no request";

    // The first ID token of a launch comes from refreshing the remembered sign-in.
    EXPECT_TRUE(Await(cloud().auth().GetIdTokenAsync()));
    // The count covers both launches. It is 1 because the first launch still held the ID token
    // from its sign-up and had no need to refresh.
    EXPECT_EQ(Requests("securetoken.googleapis.com/v1/token 200").size(), 1u);
}

TEST_F(CloudAuthTest, TokensAreRefreshedWhenTheyExpireWithinFiveMinutes) {
    struct Case {
        const char* name;
        std::chrono::seconds lifetime;
        std::chrono::seconds later;
        bool refreshes;
    };
    // What counts is the time left, lifetime minus `later`. After 54 minutes of 3600 s there are
    // 360 s left, above the limit of 300 s; after 56 minutes there are 240 s, so the token is
    // refreshed. A lifetime of 60 s is below the limit from the beginning.
    const Case cases[] = {
        {"a fresh token", 3600s, 0s, false},
        {"six minutes before expiry", 3600s, 54min, false},
        {"four minutes before expiry", 3600s, 56min, true},
        {"an expired token", 3600s, 2h, true},
        {"short-lived tokens", 60s, 0s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's user must go first: a remembered user is answered without a request,
        // and no token with this case's lifetime would be issued.
        cloud().auth().SignOut();
        StartCloud([&](sdk::cloud::EmulatorOptions& options) { options.tokenLifetime = c.lifetime; });
        SignIn();
        clock_.Advance(c.later);
        // Counted after the sign-in and the clock change, so the difference below belongs to the
        // one GetIdTokenAsync call.
        const std::size_t before = Requests("v1/token 200").size();
        ASSERT_TRUE(Await(cloud().auth().GetIdTokenAsync()));
        EXPECT_EQ(Requests("v1/token 200").size() - before, c.refreshes ? 1u : 0u);
        // Whatever the client chose, the emulator takes the token at its own clock.
        const auto read = Await(cloud().database().GetValueAsync("/"));
        EXPECT_TRUE(read.ok()) << read.error.message;
    }
}

TEST_F(CloudAuthTest, ARefusedRefreshSignsOutButTroubleOnTheWayDoesNot) {
    struct Case {
        const char* name;
        Fault fault;
        bool signedOut;
    };
    const auto refresh = [](Fault fault) {
        return On("POST", "/securetoken.googleapis.com/v1/token", fault);
    };
    // Only an answer that rejects the refresh token itself ends the sign-in. A 503 or a lost
    // connection says nothing about the token, so the user is kept and a later attempt can
    // succeed.
    const Case cases[] = {
        {"revoked", refresh(AnswerWith(400, R"({"error":{"code":400,"message":"INVALID_REFRESH_TOKEN"}})")),
         true},
        {"server trouble", refresh(AnswerWith(503, R"({"error":{"code":503,"message":"UNAVAILABLE"}})")),
         false},
        {"dropped", refresh(Dropped()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // After the revoked case nobody is signed in, while the other cases leave their user in
        // place.
        if (!cloud().auth().currentUser()) SignIn();
        Relaunch();  // no ID token in memory: the next one needs a refresh
        // Added after the relaunch and removed again below, so it meets the refresh and not the
        // sign-in of the next case.
        const auto id = emulator().faults().Add(c.fault);
        EXPECT_FALSE(Await(cloud().auth().GetIdTokenAsync()));
        emulator().faults().Remove(id);
        // The user in memory and the file on disk must agree, or the next launch would bring back
        // a user who was signed out.
        EXPECT_EQ(!cloud().auth().currentUser(), c.signedOut);
        EXPECT_EQ(!std::filesystem::exists(cloud().auth().userFile()), c.signedOut);
    }
}

// An app that signs in when needed does not stop at the refusal: the waiting request gets the token
// of a new guest, remembered in place of the old one.
TEST_F(CloudAuthTest, ARefusedRefreshSignsInANewGuestWhenTheAppSignsInWhenNeeded) {
    SignIn();
    const std::string old = cloud().auth().currentUser()->localId;
    Relaunch(true);
    // Times(1) limits the fault to the first refresh, so later ones, such as that of the second
    // relaunch, reach the emulator.
    emulator().faults().Add(On("POST", "/securetoken.googleapis.com/v1/token",
                               AnswerWith(400, R"({"error":{"code":400,"message":"INVALID_REFRESH_TOKEN"}})"))
                                .Times(1));
    const auto token = Await(cloud().auth().GetIdTokenAsync());
    ASSERT_TRUE(token);
    EXPECT_FALSE(token->empty());
    ASSERT_TRUE(cloud().auth().currentUser());
    EXPECT_NE(cloud().auth().currentUser()->localId, old);
    // The read shows that the emulator accepts the new guest's token, not just that some string
    // came back.
    EXPECT_TRUE(Await(cloud().database().GetValueAsync("/")).ok());
    Relaunch(true);  // the new guest is the remembered one
    ASSERT_TRUE(cloud().auth().currentUser());
    EXPECT_NE(cloud().auth().currentUser()->localId, old);
}

TEST_F(CloudAuthTest, FailedSignInsReportTheirKindOnTheWorkerAndRememberNobody) {
    // `kind` is what callers can act on: it separates a refusal by the service, a fault of the
    // service, a time-out, a lost connection and an answer that cannot be read.
    struct Case {
        const char* name;
        Fault fault;
        CloudErrorKind kind;
    };
    const auto at = [](const char* action, Fault fault) {
        return On("POST", std::string("/identitytoolkit.googleapis.com/v1/accounts:") + action, fault);
    };
    const Case cases[] = {
        {"server error", at("signUp", AnswerWith(500, R"({"error":{"code":500,"message":"INTERNAL"}})")),
         CloudErrorKind::ServerError},
        {"refused",
         at("signUp", AnswerWith(400, R"({"error":{"code":400,"message":"OPERATION_NOT_ALLOWED"}})")),
         CloudErrorKind::PermissionDenied},
        {"lookup fails", at("lookup", AnswerWith(500)), CloudErrorKind::ServerError},
        {"slower than the time-out", at("signUp", Delayed(3000ms)), CloudErrorKind::Timeout},
        {"dropped connection", at("signUp", Dropped()), CloudErrorKind::Network},
        {"not JSON", at("signUp", AnswerWith(200, "<html>", "text/html")), CloudErrorKind::BadAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto id = emulator().faults().Add(c.fault);
        Completion<AuthResult> done;
        // The time-out of 0.5 seconds is well below the 3000 ms delay of the slow case, so that
        // case ends as a Timeout without waiting for the answer.
        cloud().auth().SignInAnonymously(done.Callback(), 0.5);
        const auto [result, thread] = done.Wait();
        emulator().faults().Remove(id);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.error.kind, c.kind) << result.error.message;
        EXPECT_NE(thread, mainThread_);
        // The key is part of the requests, so an error text that quoted a URL would spread it. The
        // log is searched for it after the loop for the same reason.
        EXPECT_EQ(result.error.message.find(kApiKey), std::string::npos) << result.error.message;
        EXPECT_FALSE(cloud().auth().currentUser());
        // This matters most where the lookup fails: signUp has succeeded by then, yet a
        // half-finished sign-in must not be remembered.
        EXPECT_FALSE(std::filesystem::exists(cloud().auth().userFile()));
    }
    for (const auto& line : log_.messages()) EXPECT_EQ(line.find(kApiKey), std::string::npos) << line;
}

TEST_F(CloudAuthTest, TheEmulatorRefusesIdentityProvidersAndAnEmptyCredentialIsRefusedUnsent) {
    Completion<AuthResult> refused;
    cloud().auth().SignInWithCredential(AuthCredential::Google("google-id-token", "google-access"),
                                        refused.Callback());
    const auto [result, thread] = refused.Wait();
    EXPECT_EQ(result.error.kind, CloudErrorKind::PermissionDenied) << result.error.message;
    // The service's own code is passed on in the message, while the credential that was sent must
    // not appear there.
    EXPECT_NE(result.error.message.find("OPERATION_NOT_ALLOWED"), std::string::npos);
    EXPECT_EQ(result.error.message.find("google-id-token"), std::string::npos);
    EXPECT_NE(thread, mainThread_);
    EXPECT_EQ(Requests("accounts:signInWithIdp").size(), 1u);

    Completion<AuthResult> empty;
    cloud().auth().SignInWithCredential(AuthCredential::Google("", ""), empty.Callback());
    const auto [none, emptyThread] = empty.Wait();
    EXPECT_EQ(none.error.kind, CloudErrorKind::InvalidArgument);
    // The empty credential is refused inside the call, so the callback runs on the calling thread
    // and the request count below stays at 1.
    EXPECT_EQ(emptyThread, mainThread_);
    EXPECT_EQ(Requests("accounts:signInWithIdp").size(), 1u);
}

// The service's answer to accounts:signInWithIdp, from a loopback stand-in that records what it got.
TEST_F(CloudAuthTest, IdentityProviderCredentialsAreSentAsThePostBodyAndTheAccountDataComesBack) {
    engine::testing::LoopbackHttpServer service;
    // The handler runs on a thread of the server, while the test reads `received` from its own, so
    // both take this lock.
    std::mutex mutex;
    engine::Json received;
    service.server.Post("/v1/accounts:signInWithIdp", [&](const httplib::Request& req,
                                                          httplib::Response& res) {
        {
            std::lock_guard lock(mutex);
            received = engine::Json::parse(req.body);
        }
        const engine::Json answer = {
            {"kind", "identitytoolkit#VerifyAssertionResponse"},
            {"providerId", engine::Json::parse(req.body)["postBody"].get<std::string>().find("apple.com") !=
                                   std::string::npos
                               ? "apple.com"
                               : "google.com"},
            {"localId", "user-42"},
            {"displayName", "Ada"},
            {"idToken", "header.eyJleHAiOjQxMDI0NDQ4MDB9.signature"},  // exp: year 2100
            {"refreshToken", "refresh-42"},
            {"expiresIn", "3600"},
            {"isNewUser", true},
            {"rawUserInfo", R"({"name":"Ada","locale":"en"})"}};
        res.set_content(answer.dump(), "application/json");
    });
    service.server.set_keep_alive_max_count(1);  // no idle connection holds up the stop
    service.Start();
    sdk::cloud::CloudConfig config = config_;
    // Only the address for sign-in changes; the rest of the configuration is the fixture's.
    config.authBase = service.Url("");

    struct Case {
        const char* name;
        AuthCredential credential;
        std::string postBody;
    };
    // The bodies are compared as text, so the order of the fields counts too. The space in "raw
    // nonce" must arrive as %20, because the value is a form field inside a JSON string.
    const Case cases[] = {
        {"Google", AuthCredential::Google("g-id", "g-access"),
         "id_token=g-id&access_token=g-access&providerId=google.com"},
        {"Facebook", AuthCredential::Facebook("fb-access"), "access_token=fb-access&providerId=facebook.com"},
        {"Apple", AuthCredential::OAuth(AuthCredential::kAppleProviderId, "a-id", "raw nonce"),
         "id_token=a-id&nonce=raw%20nonce&providerId=apple.com"},
    };
    sdk::cloud::CloudAuthOptions options;
    options.transport = &transport_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so no user remembered by the case before is found. It is
        // declared before `auth` and therefore outlives it.
        ScratchDir data;
        sdk::cloud::CloudAuth auth(config, data.path(), options);
        Completion<AuthResult> done;
        auth.SignInWithCredential(c.credential, done.Callback());
        const auto [result, thread] = done.Wait();
        ASSERT_TRUE(result.ok()) << result.error.message;
        {
            std::lock_guard lock(mutex);
            EXPECT_EQ(received["postBody"], c.postBody);
            EXPECT_EQ(received["returnSecureToken"], true);
        }
        EXPECT_NE(thread, mainThread_);
        EXPECT_EQ(result.user->localId, "user-42");
        EXPECT_EQ(result.user->displayName, "Ada");
        EXPECT_TRUE(result.isNewUser);
        // The service sends rawUserInfo as JSON text inside a JSON string, so reading "locale"
        // from the profile shows that it was parsed a second time.
        EXPECT_EQ(result.profile["locale"], "en");
        // Remembered, and the token is fresh until 2100: no refresh is needed.
        EXPECT_EQ(sdk::cloud::CloudAuth(config, data.path(), options).currentUser()->displayName, "Ada");
        // Getting the very token of the sign-in answer back shows that it was kept and not
        // replaced.
        EXPECT_EQ(Await(auth.GetIdTokenAsync()), "header.eyJleHAiOjQxMDI0NDQ4MDB9.signature");
    }
}

}  // namespace
}  // namespace cloud_client_test
