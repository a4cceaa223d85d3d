// Connections that are slow, idle or never read hold no thread: the server's loops wait for all of them.
// Each case starts from the input that once pinned every worker.

#include "EmulatorFixture.h"

#include <sys/resource.h>

namespace sdk::cloud::emulator_testing {
namespace {

class EmulatorEventLoop : public EmulatorTest {
protected:
    EmulatorOptions Options() override {
        EmulatorOptions options = EmulatorTest::Options();
        options.eventLoops = 4;
        return options;
    }
    // The process's threads, all of them: the emulator's are among them.
    static size_t Threads() {
        size_t count = 0;
        for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) ++count;
        return count;
    }
    void ExpectHealthAnswersAtOnce() {
        httplib::Client client("127.0.0.1", emulator->port());
        client.set_read_timeout(2, 0);
        client.set_connection_timeout(2, 0);
        const auto started = SteadyClock::now();
        auto health = client.Get("/emulator/v1/health");
        ASSERT_TRUE(health) << "health did not answer";
        EXPECT_EQ(health->status, 200);
        EXPECT_LT(SteadyClock::now() - started, std::chrono::seconds(2));
    }
};

TEST_F(EmulatorEventLoop, DownloadsNobodyReadsPinNoThread) {
    const std::string name = "TransformData/unread.bin";
    ASSERT_TRUE(emulator->PutObject(name, std::string(size_t(20) << 20, 'u')));
    const auto metadata = emulator->ObjectMetadata(name);
    ASSERT_TRUE(metadata);
    const std::string tokens = (*metadata).value("downloadTokens", "");
    const std::string token = tokens.substr(0, tokens.find(','));
    {
        SCOPED_TRACE("before");
        ExpectHealthAnswersAtOnce();
    }
    const size_t threads = Threads();
    // 64 clients ask for 20 MB and read none of it: before, each held one of the 64 workers for 30 s.
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 64; ++i) {
        clients.push_back(std::make_unique<RawClient>(emulator->port(), 4096));
        ASSERT_TRUE(clients.back()->connected());
        ASSERT_TRUE(clients.back()->Send("GET " + ObjectPath(name) + "?alt=media&token=" + token +
                                         " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    }
    EXPECT_EQ(clients.front()->ReadSome(12, std::chrono::seconds(5)), "HTTP/1.1 200");
    ExpectHealthAnswersAtOnce();
    EXPECT_EQ(Threads(), threads);
}

TEST_F(EmulatorEventLoop, ManySocketsEachSendingOneMalformedLineAreAnsweredTogether) {
    // Each socket, its 400 answered, was drained for a second by a worker of its own: 1,000 of them held
    // the workers for 16 s.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    const size_t count = std::min<size_t>(1000, size_t(files.rlim_cur) / 2 - 64);
    ExpectHealthAnswersAtOnce();
    const size_t threads = Threads();
    std::vector<std::unique_ptr<RawClient>> clients;
    for (size_t i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<RawClient>(emulator->port()));
        ASSERT_TRUE(clients.back()->connected()) << i;
        ASSERT_TRUE(clients.back()->Send("GET / HTTP/1.1\n"));
    }
    ExpectHealthAnswersAtOnce();
    const auto started = SteadyClock::now();
    size_t refused = 0;
    for (auto& client : clients) refused += client->ReadStatus(std::chrono::seconds(5)) == 400 ? 1 : 0;
    EXPECT_EQ(refused, count);
    EXPECT_LT(SteadyClock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(Threads(), threads);
}

TEST_F(EmulatorEventLoop, KeptAliveClientsOnEveryLoopGetTheirOwnAnswers) {
    // Reads answered on the loops, uploads on the pool and handed back: each client sees only its own bytes.
    constexpr int kClients = 16;
    std::atomic<int> right{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            httplib::Client client = Client();
            client.set_keep_alive(true);
            const Session session = SignUp();
            const std::string name = "TransformData/loop" + std::to_string(i) + ".bin";
            const std::string bytes = std::string(size_t(4000 + 997 * i), char('a' + i));
            auto upload = client.Post(UploadPath(name), Auth(session), bytes, "application/octet-stream");
            if (!upload || upload->status != 200) return;
            auto metadata = client.Get(ObjectPath(name), Auth(session));
            if (!metadata || metadata->status != 200) return;
            const std::string token = json::parse(metadata->body)["downloadTokens"];
            for (int n = 0; n < 50; ++n) {
                auto download = client.Get(ObjectPath(name) + "?alt=media&token=" + token);
                if (!download || download->body != bytes) return;
            }
            ++right;
        });
    }
    for (std::thread& client : clients) client.join();
    EXPECT_EQ(right.load(), kClients);
}

}  // namespace
}  // namespace sdk::cloud::emulator_testing
