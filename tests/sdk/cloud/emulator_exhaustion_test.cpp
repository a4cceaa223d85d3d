// Found by probing from outside: a peer that resets a download, a disk that fills mid-append, a sign-up
// flood. Each case starts from the input that once broke the emulator.

#include "EmulatorFixture.h"

#include <sys/resource.h>

#include <csignal>

namespace sdk::cloud::emulator_testing {
namespace {

class EmulatorExhaustion : public EmulatorTest {
protected:
    std::string UploadObject(const Session& user, const std::string& name, const std::string& bytes) {
        httplib::Headers headers = Auth(user);
        auto result = Client().Post(UploadPath(name), headers, bytes, "application/octet-stream");
        EXPECT_TRUE(result && result->status == 200) << (result ? result->body : "no answer");
        auto meta = Client().Get(ObjectPath(name), headers);
        if (!meta || meta->status != 200) return {};
        const std::string tokens = json::parse(meta->body).value("downloadTokens", "");
        return tokens.substr(0, tokens.find(','));
    }
    int SignUpStatus(std::string* message = nullptr) {
        auto result = Client().Post("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k",
                                    R"({"returnSecureToken":true})", "application/json");
        if (!result) return 0;
        if (message) {
            const json body = json::parse(result->body, nullptr, false);
            *message = body.is_object() && body.contains("error") ? body["error"].value("message", "") : "";
        }
        return result->status;
    }
    int Lookup(const Session& user) {
        auto result = Client().Post("/identitytoolkit.googleapis.com/v1/accounts:lookup?key=k",
                                    json{{"idToken", user.idToken}}.dump(), "application/json");
        return result ? result->status : 0;
    }
    int Refresh(const Session& user) {
        auto result = Client().Post("/securetoken.googleapis.com/v1/token?key=k",
                                    "grant_type=refresh_token&refresh_token=" + user.refreshToken,
                                    "application/x-www-form-urlencoded");
        return result ? result->status : 0;
    }
};

// Writes past `limit` bytes in any file fail as they would on a full disk (short, then EFBIG) while this
// lives; SIGXFSZ, which the limit raises, is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit now = saved_;
        now.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &now);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

TEST_F(EmulatorExhaustion, AClientResettingALargeDownloadCostsOnlyItsConnection) {
    const Session user = SignUp();
    const std::string name = "TransformData/reset-probe.bin";
    const std::string token = UploadObject(user, name, std::string(size_t(8) << 20, 'x'));
    ASSERT_FALSE(token.empty());
    for (int i = 0; i < 4; ++i) {
        RawClient raw(emulator->port(), 4096);
        ASSERT_TRUE(raw.connected());
        ASSERT_TRUE(raw.Send("GET " + ObjectPath(name) + "?alt=media&token=" + token +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        EXPECT_EQ(raw.ReadSome(1024, std::chrono::seconds(5)).size(), 1024u);
        raw.Reset();
    }
    // Before, the first reset ended the whole process with SIGPIPE (this test binary with it).
    auto health = Client().Get("/emulator/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST_F(EmulatorExhaustion, ASignUpTheDiskTookOnlyInPartIsRefusedAndTheNextOneSurvivesARestart) {
    const Session before = SignUp();
    const auto logSize = fs::file_size(DataDir() / "auth.log");
    {
        // Room for a few bytes of the next line only.
        FileSizeLimit full(logSize + 40);
        std::string message;
        EXPECT_EQ(SignUpStatus(&message), 507);
        EXPECT_NE(message.find("INTERNAL_ERROR"), std::string::npos) << message;
        EXPECT_EQ(fs::file_size(DataDir() / "auth.log"), logSize);  // the fragment is cut back off
        EXPECT_EQ(SignUpStatus(), 507);                             // nothing fits now
    }
    // Room again: the next sign-up is acknowledged, so it must be there after a restart.
    const Session after = SignUp();
    ASSERT_FALSE(after.localId.empty());
    Restart();
    for (const Session* user : {&before, &after}) {
        EXPECT_EQ(Lookup(*user), 200) << user->localId;
        EXPECT_EQ(Refresh(*user), 200) << user->localId;
    }
}

TEST_F(EmulatorExhaustion, APatchTheDiskRefusesIsAServerErrorAndChangesNothing) {
    ASSERT_TRUE(emulator->PutDatabase("Museum/Halls", json{{"hall1", {{"floor", 1}}}}));
    const std::string path = "/Museum/Halls.json?auth=" + emulator->adminKey();
    {
        FileSizeLimit full(16);  // database.json is larger than this
        auto patched = Client().Patch(path, R"({"hall1/floor":2,"hall2":{"floor":3}})", "application/json");
        ASSERT_TRUE(patched);
        EXPECT_EQ(patched->status, 500) << patched->body;  // was 400 "Invalid data", taken as final
        EXPECT_NE(patched->body.find("Could not write"), std::string::npos) << patched->body;
        auto invalid = Client().Patch(path, R"({"a.b":1})", "application/json");
        ASSERT_TRUE(invalid);
        EXPECT_EQ(invalid->status, 400);  // the client's own fault still is one
    }
    auto read = Client().Get(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(json::parse(read->body), json({{"hall1", {{"floor", 1}}}}));
    Restart();
    read = Client().Get("/Museum/Halls.json?auth=" + emulator->adminKey());
    ASSERT_TRUE(read);
    EXPECT_EQ(json::parse(read->body), json({{"hall1", {{"floor", 1}}}}));
}

TEST_F(EmulatorExhaustion, TheUsersFileIsOwnerOnlyAndFoldedInOnlyOnceTheLogOutgrowsIt) {
    emulator.reset();
    EmulatorOptions options = Options();
    options.logRequests = false;
    options.accountLogCompactBytes = 8 * 1024;
    Start(options);
    httplib::Client client = Client();
    client.set_keep_alive(true);
    const auto signUp = [&] {
        auto result =
            client.Post("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k", "{}", "application/json");
        return result && result->status == 200;
    };
    // The first fold at the floor's size...
    size_t first = 0;
    while (!fs::exists(DataDir() / "auth.json") && first < 1000) first += signUp() ? 1 : 1000;
    ASSERT_LT(first, 1000u);
    EXPECT_EQ(fs::status(DataDir() / "auth.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const auto snapshot = fs::file_size(DataDir() / "auth.json");
    EXPECT_EQ(fs::file_size(DataDir() / "auth.log"), 0u);
    // ...the next only once the log has grown past the snapshot, now larger than the floor.
    size_t second = 0;
    uintmax_t logBefore = 0;
    while (fs::file_size(DataDir() / "auth.json") == snapshot && second < 5000) {
        logBefore = fs::file_size(DataDir() / "auth.log");
        ASSERT_TRUE(signUp());
        ++second;
    }
    EXPECT_GE(logBefore + 512, snapshot) << "folded in after " << second;
    EXPECT_GT(second, first / 2);
    Restart();
    const std::string log = ReadText(DataDir() / "auth.log");
    EXPECT_EQ(json::parse(ReadText(DataDir() / "auth.json"))["users"].size() +
                  size_t(std::count(log.begin(), log.end(), '\n')),
              first + second);
}

TEST_F(EmulatorExhaustion, SignUpsFromOneAddressAreRateLimitedByATokenBucket) {
    emulator.reset();
    EmulatorOptions options = Options();
    options.signUpsPerHour = 60;  // one a minute
    options.signUpBurst = 5;
    Start(options);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SignUpStatus(), 200) << i;
    std::string message;
    EXPECT_EQ(SignUpStatus(&message), 400);
    EXPECT_EQ(message, "TOO_MANY_ATTEMPTS_TRY_LATER");
    // Signed-in users are not held up meanwhile.
    auto health = Client().Get("/emulator/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    // A minute gives one more; an hour refills the burst but no more than it.
    clock.Advance(std::chrono::seconds(61));
    EXPECT_EQ(SignUpStatus(), 200);
    EXPECT_EQ(SignUpStatus(), 400);
    clock.Advance(std::chrono::hours(1));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SignUpStatus(), 200) << i;
    EXPECT_EQ(SignUpStatus(), 400);
}

}  // namespace
}  // namespace sdk::cloud::emulator_testing
