// Found by probing from outside: a peer that resets a download, a disk that fills mid-append, a sign-up
// flood. Each case starts from the input that once broke the emulator.

#include "EmulatorFixture.h"

#include <fcntl.h>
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

TEST_F(EmulatorExhaustion, AtTheKeepAliveCapEveryAnswerSentIsReadableBeforeTheClose) {
    emulator.reset();
    EmulatorOptions options = Options();
    options.keepAliveRequests = 100;
    options.logRequests = false;
    Start(options);
    ASSERT_TRUE(emulator->PutObject("TransformData/page.json", "{}"));
    const Session user = SignUp();
    // Far more pipelined than the cap, as a load generator sends: the hundredth answer says close, and the
    // client reads all hundred (a close with input unread resets the connection and loses some).
    std::string batch;
    for (int i = 0; i < 1000; ++i) {
        batch += "GET " + ObjectPath("TransformData/page.json") +
                 " HTTP/1.1\r\nHost: x\r\nAuthorization: Firebase " + user.idToken + "\r\n\r\n";
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        RawClient raw(emulator->port());
        ASSERT_TRUE(raw.connected());
        std::thread sender([&] { raw.Send(batch); });
        bool closed = false;
        const std::string answers = raw.ReadUntilClosed(std::chrono::seconds(10), &closed);
        sender.join();
        EXPECT_TRUE(closed);
        size_t count = 0;
        for (size_t at = answers.find("HTTP/1.1 200 OK"); at != std::string::npos;
             at = answers.find("HTTP/1.1 200 OK", at + 1)) {
            ++count;
        }
        EXPECT_EQ(count, 100u);
        EXPECT_NE(answers.rfind("Connection: close"), std::string::npos);
        EXPECT_TRUE(answers.ends_with("}"));  // the last answer whole
    }
}

// The emulator's reading thread's stat file, opened (reading it later needs no new descriptor).
int OpenReaderThreadStat() {
    for (int attempt = 0; attempt < 200; ++attempt) {  // it names itself once it runs
        for (const auto& task : fs::directory_iterator("/proc/self/task")) {
            if (ReadText(task.path() / "comm").rfind("cloud-emulator", 0) == 0) {
                return ::open((task.path() / "stat").c_str(), O_RDONLY | O_CLOEXEC);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
}

// CPU seconds that thread has used so far.
double ThreadSeconds(int statFd) {
    char text[1024];
    const ssize_t got = ::pread(statFd, text, sizeof text - 1, 0);
    if (got <= 0) return -1;
    const std::string stat(text, size_t(got));
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) ticks += std::stol(field);  // utime, stime
    }
    return double(ticks) / double(::sysconf(_SC_CLK_TCK));
}

TEST_F(EmulatorExhaustion, OutOfDescriptorsNewConnectionsGet503AndNothingSpins) {
#if defined(__SANITIZE_ADDRESS__)
    // UBSan's vptr check opens a pipe to probe each object it checks: with no descriptor left it takes every
    // polymorphic object for one of the wrong type. The plain and TSan builds run this test.
    GTEST_SKIP() << "needs descriptors the UBSan runtime takes";
#endif
    // The clients' sockets exist before the limit falls; the server may accept four more.
    const int reader = OpenReaderThreadStat();
    ASSERT_GE(reader, 0);
    std::vector<int> clients;
    for (int i = 0; i < 12; ++i) clients.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int probe = ::open("/dev/null", O_RDONLY);
    ::close(probe);
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    low.rlim_cur = rlim_t(probe) + 4;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(emulator->port());
    for (const int fd : clients) ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const double before = ThreadSeconds(reader);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const double spent = ThreadSeconds(reader) - before;
    int refused = 0;
    for (const int fd : clients) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char buffer[512];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        refused += got > 12 && std::string_view(buffer, size_t(got)).starts_with("HTTP/1.1 503") ? 1 : 0;
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    for (const int fd : clients) ::close(fd);
    ::close(reader);
    EXPECT_LT(spent, 0.2) << "the reading thread spun";  // it spun at 100% before
    EXPECT_GE(refused, 4);
    EXPECT_TRUE(WaitForLogCount("out of file descriptors", 1));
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

// A sign-up sent from another loopback address (any of 127.0.0.0/8 reaches a server on 127.0.0.1).
int SignUpFrom(const std::string& address, uint16_t port, std::string* message) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        ::close(fd);
        return -1;
    }
    const std::string body = R"({"returnSecureToken":true})";
    const std::string wire =
        "POST /identitytoolkit.googleapis.com/v1/accounts:signUp?key=k HTTP/1.1\r\nHost: x\r\n"
        "Connection: close\r\nContent-Type: application/json\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    [[maybe_unused]] const ssize_t sent = ::send(fd, wire.data(), wire.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, size_t(got));
    ::close(fd);
    const size_t bodyAt = answer.find("\r\n\r\n");
    const json parsed =
        json::parse(bodyAt == std::string::npos ? "" : answer.substr(bodyAt + 4), nullptr, false);
    *message = parsed.is_object() && parsed.contains("error") ? parsed["error"].value("message", "") : "";
    return StatusOf(answer);
}

TEST_F(EmulatorExhaustion, SignUpsFromEveryAddressTogetherShareOneBucket) {
    // Before, each of 127.0.0.0/8's addresses had a bucket of its own: a flood from many filled the account
    // cap at once.
    emulator.reset();
    EmulatorOptions options = Options();
    options.signUpsPerHour = 60;
    options.signUpBurst = 2;
    options.signUpsPerHourInAll = 60;
    options.signUpBurstInAll = 5;
    Start(options);
    std::string message;
    ASSERT_EQ(SignUpFrom("127.0.0.2", emulator->port(), &message), 200) << message;
    ASSERT_EQ(SignUpFrom("127.0.0.2", emulator->port(), &message), 200) << message;
    // Its own bucket is empty; that costs the shared one nothing.
    EXPECT_EQ(SignUpFrom("127.0.0.2", emulator->port(), &message), 400);
    EXPECT_EQ(message, "TOO_MANY_ATTEMPTS_TRY_LATER");
    int accepted = 0;
    for (int i = 3; i < 13; ++i) {
        const int status = SignUpFrom("127.0.0." + std::to_string(i), emulator->port(), &message);
        if (status == 200) {
            ++accepted;
        } else {
            EXPECT_EQ(status, 400);
            EXPECT_EQ(message, "TOO_MANY_ATTEMPTS_TRY_LATER");
        }
    }
    EXPECT_EQ(accepted, 3);
    // A minute gives the shared bucket one more, to whoever asks first.
    clock.Advance(std::chrono::seconds(61));
    EXPECT_EQ(SignUpFrom("127.0.0.20", emulator->port(), &message), 200);
    EXPECT_EQ(SignUpFrom("127.0.0.21", emulator->port(), &message), 400);
}

}  // namespace
}  // namespace sdk::cloud::emulator_testing
