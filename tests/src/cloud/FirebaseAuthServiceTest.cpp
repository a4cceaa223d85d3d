// The sign-in service against the real cloud emulator on loopback: the single instance, the guest
// sign-in and the remembered user, credentials that are missing, and sign-ins the service refuses.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "cloud/FirebaseAuthService.h"
#include "engine/Engine.h"
#include "engine/web/HttpTransport.h"
#include "sdk/cloud/client/CloudServices.h"
#include "sdk/cloud/emulator/CloudEmulator.h"
#include "tests/support/EngineFixture.h"

namespace {

using vellora::eFirebaseAuthType;
using vellora::FirebaseAuthService;

// LogsAll puts this before every line it looks for, so the tables below hold just the part after
// it.
constexpr const char* kPrefix = "FirebaseAuthService :: ";

// The emulator logs "METHOD /path STATUS" per request, "fault on ..." per injected fault, and a few
// lines of its own.
bool IsRequestLine(std::string_view line) {
    // The trailing spaces keep longer words from matching. Fault lines are kept too, so a request
    // met by an injected fault still counts as traffic.
    for (std::string_view start : {"GET ", "POST ", "PUT ", "PATCH ", "DELETE ", "HEAD ", "fault on "}) {
        if (line.starts_with(start)) return true;
    }
    return false;
}

// What the callback got, and on which thread.
struct Outcome {
    // A promise takes one value: a callback that ran twice would make the second set_value throw.
    std::promise<std::pair<bool, std::thread::id>> promise;
    // Initialised from the promise above, so the two members must stay in this order.
    std::future<std::pair<bool, std::thread::id>> future = promise.get_future();

    // The callback holds a pointer to this Outcome, which must therefore stay alive and in place
    // until the service has answered.
    std::function<void(bool)> Callback() {
        return [this](bool signedIn) { promise.set_value({signedIn, std::this_thread::get_id()}); };
    }
    // A wait of zero seconds polls without blocking. Right after RequestAuth it tells whether the
    // callback already ran inside the call.
    bool Ready() const { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    // Can be used once, because get() empties the future; Ready must be asked before it. After 20
    // s without an answer it records a failure and returns false with an empty thread id.
    std::pair<bool, std::thread::id> Wait() {
        if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the callback did not run";
            return {};
        }
        return future.get();
    }
};

// Runs the service against an emulator whose request lines are recorded, so a test can tell a
// local answer from one that needed the cloud. Launch can be called again within a test to replace
// the cloud services while the data folder stays.
class FirebaseAuthServiceTest : public testing_support::EngineTest {
protected:
    FirebaseAuthServiceTest() {
        sdk::cloud::EmulatorOptions options;
        options.dataDir = cloudDir_.path();
        options.logRequests = true;
        options.log = [this](std::string_view line) {
            // The emulator's own lines are dropped before they are stored; otherwise a test that
            // expects a count of 0 would fail on them.
            if (!IsRequestLine(line)) return;
            std::lock_guard lock(mutex_);
            requests_.emplace_back(line);
        };
        std::string error;
        emulator_ = sdk::cloud::CloudEmulator::Start(std::move(options), &error);
        EXPECT_TRUE(emulator_) << error;
        Launch();
    }
    ~FirebaseAuthServiceTest() override {
        // The order matters: the default pointer goes before the services it points at, the
        // services go before the transport they were given, and the emulator goes last while the
        // mutex and list used by its log callback still exist.
        sdk::cloud::CloudServices::SetDefault(nullptr);
        cloud_.reset();
        transport_.Shutdown();
        emulator_.reset();
    }

    // The cloud services of one launch of the app, over the test's data folder.
    void Launch() {
        sdk::cloud::CloudServicesOptions options;
        options.transport = &transport_;
        // The previous services are destroyed before new ones open the same data folder. Assigning
        // directly would build the new object while the old one was still alive.
        cloud_.reset();
        // dataDir() is the same for each launch within a test, which is how a signed-in user
        // carries over to the next one.
        cloud_ = std::make_unique<sdk::cloud::CloudServices>(
            sdk::cloud::CloudConfig::ForEmulator(emulator_->baseUrl()), dataDir(), options);
        sdk::cloud::CloudServices::SetDefault(cloud_.get());
    }

    std::size_t RequestCount() const {
        // The log callback can add lines from another thread while the test reads the count.
        std::lock_guard lock(mutex_);
        return requests_.size();
    }

    bool LogsAll(std::initializer_list<std::string> lines) const {
        // Stops at the first missing line and names it, so a failure shows how far the sign-in
        // got.
        for (const auto& line : lines) {
            if (!log_.Contains(kPrefix + line)) {
                ADD_FAILURE() << "missing log line: " << kPrefix << line;
                return false;
            }
        }
        return true;
    }

    testing_support::TempDir cloudDir_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    engine::HttpTransport transport_;
    std::unique_ptr<sdk::cloud::CloudEmulator> emulator_;
    std::unique_ptr<sdk::cloud::CloudServices> cloud_;
    // Set while the fixture is constructed, on the thread that later runs the test body, so it can
    // be compared with the thread a callback reports.
    std::thread::id mainThread_ = std::this_thread::get_id();
};

TEST_F(FirebaseAuthServiceTest, InstanceCreatesOneServiceThatSurvivesSceneChangesAndASecondRemovesItself) {
    FirebaseAuthService* service = FirebaseAuthService::Instance();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->gameObject()->name(), "[Singleton] Firebase Auth Service");
    EXPECT_EQ(service->gameObject()->scene(), player().dontDestroyOnLoadScene());
    EXPECT_EQ(FirebaseAuthService::Instance(), service);
    EXPECT_EQ(service->AuthType(), eFirebaseAuthType::Guest);

    // A Ref turns false once its component is destroyed; a raw pointer would be left dangling and
    // could not be tested.
    engine::Ref<FirebaseAuthService> second =
        engine::GameObject::Create("Other")->AddComponent<FirebaseAuthService>();
    // The surplus component is checked after a frame has run, not straight after AddComponent.
    player().RunFrames(1);
    EXPECT_FALSE(second);
    EXPECT_NE(engine::GameObject::Find("Other"), nullptr) << "only the component goes, not its object";
    EXPECT_EQ(FirebaseAuthService::Instance(), service);
}

TEST_F(FirebaseAuthServiceTest, AGuestSignInSucceedsOnAWorkerThreadAndIsRememberedAtTheNextLaunch) {
    Outcome first;
    FirebaseAuthService::Instance()->RequestAuth(first.Callback(), eFirebaseAuthType::Guest, "", "");
    const auto [signedIn, thread] = first.Wait();
    EXPECT_TRUE(signedIn);
    // With no remembered user the answer comes from the cloud, and the callback runs on a worker
    // thread. Callers must be ready for either thread, as the remembered case below answers on the
    // calling one.
    EXPECT_NE(thread, mainThread_);
    const auto user = cloud_->auth().currentUser();
    ASSERT_TRUE(user);
    EXPECT_TRUE(LogsAll({"RequestAuth :: Start", "RequestAuth :: GetAuth Guest", "GetGuestAuth",
                         "AuthResult :: Success :: " + user->displayName + " / " + user->localId}));

    // The next launch: the cloud remembers the user, so the answer comes at once and nothing is sent.
    Launch();
    // The first sign-in logged the same start line and GetGuestAuth, so without clearing the
    // checks below would see the old messages.
    log_.Clear();
    // Counted after Launch, so requests logged before this point do not affect the comparison.
    const std::size_t sent = RequestCount();
    Outcome second;
    FirebaseAuthService::Instance()->RequestAuth(second.Callback(), eFirebaseAuthType::Guest, "", "");
    ASSERT_TRUE(second.Ready()) << "answered before RequestAuth returned";
    const auto [again, againThread] = second.Wait();
    EXPECT_TRUE(again);
    EXPECT_EQ(againThread, mainThread_);
    EXPECT_EQ(RequestCount(), sent);
    EXPECT_TRUE(LogsAll({"RequestAuth :: Start", "RequestAuth :: CurrentUser Not Null"}));
    EXPECT_FALSE(log_.ContainsSubstring("GetGuestAuth"));
}

TEST_F(FirebaseAuthServiceTest, WithoutACallbackTheGuestSignInStillCompletes) {
    FirebaseAuthService::Instance()->RequestAuth(nullptr, eFirebaseAuthType::Guest, "", "");
    // Both loops share this deadline, so the test waits 20 s in total. With no callback there is
    // nothing to wait on, and it polls the stored user and then the log.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!cloud_->auth().currentUser() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(cloud_->auth().currentUser());
    // The success line is logged just after the user is stored.
    while (!log_.ContainsSubstring("AuthResult :: Success") && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(log_.ContainsSubstring("FirebaseAuthService :: AuthResult :: Success :: "));
}

TEST_F(FirebaseAuthServiceTest,
       MissingCredentialInputsAndUnknownKindsAnswerFalseWithoutContactingTheService) {
    struct Case {
        eFirebaseAuthType kind;
        std::string id;
        std::string access;
        std::string line;
    };
    // Google and Apple need both values, so each is tried with one half missing at a time;
    // Facebook is tried with no access value. The last kind, 7, has no name and is logged as its
    // number.
    const Case cases[] = {
        {eFirebaseAuthType::Google, "google-id-token", "", "GetGoogleCredential :: Null"},
        {eFirebaseAuthType::Google, "", "google-access-token", "GetGoogleCredential :: Null"},
        {eFirebaseAuthType::Facebook, "", "", "GetFacebookCredential :: Null"},
        {eFirebaseAuthType::Apple, "apple-id-token", "", "GetAppleCredential :: Null"},
        {eFirebaseAuthType::Apple, "", "raw-nonce", "GetAppleCredential :: Null"},
        {static_cast<eFirebaseAuthType>(7), "", "", "RequestAuth :: GetAuth 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Two kinds expect the same line twice in a row, so a line left from the case before would
        // hide a missing one.
        log_.Clear();
        Outcome outcome;
        FirebaseAuthService::Instance()->RequestAuth(outcome.Callback(), c.kind, c.id, c.access);
        // These refusals are made inside RequestAuth itself, which is why the callback has run by
        // now and on the test's own thread.
        ASSERT_TRUE(outcome.Ready()) << "answered before RequestAuth returned";
        const auto [signedIn, thread] = outcome.Wait();
        EXPECT_FALSE(signedIn);
        EXPECT_EQ(thread, mainThread_);
        EXPECT_TRUE(LogsAll({"RequestAuth :: Start", c.line}));
        EXPECT_FALSE(log_.ContainsSubstring("GetSNSAuth"));
    }
    // Covers all six cases together. The conditional keeps front() from being called on an empty
    // list.
    EXPECT_EQ(RequestCount(), 0u) << (requests_.empty() ? "" : requests_.front());
}

TEST_F(FirebaseAuthServiceTest, SignInsTheServiceRefusesLogFailedAndAnswerFalseOnAWorkerThread) {
    struct Case {
        const char* name;
        eFirebaseAuthType kind;
        std::string id;
        std::string access;
        std::string credentialLine;
    };
    const Case cases[] = {
        {"guest, the service fails", eFirebaseAuthType::Guest, "", "", "GetGuestAuth"},
        {"Google, not enabled", eFirebaseAuthType::Google, "google-id-token", "google-access-token",
         "GetGoogleCredential :: "},
        {"Facebook, not enabled", eFirebaseAuthType::Facebook, "", "facebook-access-token",
         "GetFacebookCredential :: "},
        {"Apple, not enabled", eFirebaseAuthType::Apple, "apple-id-token", "raw-nonce-value",
         "GetAppleCredential :: "},
    };
    // Guest sign-in would otherwise succeed, so its sign-up address is made to answer 500. The
    // other kinds need no fault because they are not enabled in the emulator.
    sdk::cloud::Fault fault;
    fault.pathPattern = "*accounts:signUp";
    fault.status = 500;
    emulator_->faults().Add(fault);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.Clear();
        Outcome outcome;
        FirebaseAuthService::Instance()->RequestAuth(outcome.Callback(), c.kind, c.id, c.access);
        const auto [signedIn, thread] = outcome.Wait();
        EXPECT_FALSE(signedIn);
        // Unlike missing credentials, these refusals come back from the cloud, so the callback
        // runs on a worker thread.
        EXPECT_NE(thread, mainThread_);
        EXPECT_TRUE(log_.Contains("FirebaseAuthService :: AuthResult :: Failed"));
        // Matched as a part of a line, since the provider entries in the table end at "::" and
        // give just the start of the message.
        EXPECT_TRUE(log_.ContainsSubstring(kPrefix + c.credentialLine));
        EXPECT_FALSE(cloud_->auth().currentUser());
        // Neither credential value may appear in any message logged during the case, including the
        // credential lines checked above.
        for (const auto& line : log_.messages()) {
            for (const std::string& secret : {c.id, c.access}) {
                // Searching for an empty text finds it at position 0, so without this check an
                // unused credential would fail on every line.
                if (!secret.empty()) {
                    EXPECT_EQ(line.find(secret), std::string::npos) << line;
                }
            }
        }
    }
}

}  // namespace
