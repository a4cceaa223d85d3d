// Many clients on one object or one store at once: what each is told must hold for what is stored.

#include "EmulatorFixture.h"

#include <map>

namespace sdk::cloud::emulator_testing {
namespace {

// Runs many threads and several users against one emulator, then checks what the clients were told
// against what is stored. The first test has writers and readers contend for a single object; they
// gather generation and digest pairs under one mutex, and the pairs are judged only after every
// thread has joined. EmulatorUploadSessions reuses the fixture with small session caps, where
// StartUpload opens a resumable session and Finish sends its bytes in one finalizing request.
// Request logging is off for both fixtures.
class EmulatorRaces : public EmulatorTest {
protected:
    EmulatorOptions Options() override {
        EmulatorOptions options = EmulatorTest::Options();
        options.logRequests = false;
        return options;
    }
};

TEST_F(EmulatorRaces, AGenerationNamesOneStoredVersionUnderWritersAndReaders) {
    const Session user = SignUp();
    const std::string name = "TransformData/contended.json";
    constexpr int kWriters = 12, kReaders = 6, kWrites = 10;
    std::mutex mutex;
    std::map<std::string, std::string> acknowledged;  // generation -> md5 of the bytes it stored
    std::vector<std::pair<std::string, std::string>> read;
    // Keeps the readers polling for as long as a writer is active. Each writer decrements it once
    // after its loop, even if some of its posts failed, so the readers cannot hang.
    std::atomic<int> writersLeft{kWriters};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            httplib::Client client = Client();
            for (int i = 0; i < kWrites; ++i) {
                // Writer and counter make every body unique, so a digest identifies one write. The
                // padding varies the length too: writer 2 at n = 3 adds 2 * 37 + 3 = 77 spaces.
                const std::string bytes = "{\"writer\":" + std::to_string(w) + ",\"n\":" + std::to_string(i) +
                                          std::string(size_t(w * 37 + i), ' ') + "}";
                auto result = client.Post(UploadPath(name), Auth(user), bytes, "application/json");
                if (!result || result->status != 200) continue;
                const json meta = json::parse(result->body);
                // Taken only after the response has arrived, so the requests themselves still
                // overlap.
                std::lock_guard lock(mutex);
                EXPECT_EQ(meta["md5Hash"], Md5Base64(bytes));
                EXPECT_TRUE(acknowledged.emplace(meta["generation"], meta["md5Hash"]).second)
                    << "generation " << meta["generation"] << " acknowledged twice";
            }
            --writersLeft;
        });
    }
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&] {
            httplib::Client client = Client();
            while (writersLeft > 0) {
                auto result = client.Get(ObjectPath(name), Auth(user));
                // Reads that arrive before the first write has landed find no object and are
                // simply retried.
                if (!result || result->status != 200) continue;
                const json meta = json::parse(result->body);
                std::lock_guard lock(mutex);
                read.emplace_back(meta["generation"], meta["md5Hash"]);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // 12 writers times 10 writes makes 120 entries. A failed post or a repeated generation leaves
    // the map smaller.
    ASSERT_EQ(acknowledged.size(), size_t(kWriters * kWrites));
    ASSERT_FALSE(read.empty());
    size_t wrong = 0;
    for (const auto& [generation, md5] : read) {
        const auto it = acknowledged.find(generation);
        // A reader can see a version before its writer has been told of it, so this lookup has to
        // wait until all acknowledgements are in.
        wrong += it == acknowledged.end() || it->second != md5 ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0u) << "of " << read.size() << " metadata reads";
    // The last word is the newest acknowledged write, bytes and all.
    auto final = Client().Get(ObjectPath(name), Auth(user));
    ASSERT_TRUE(final);
    const json meta = json::parse(final->body);
    // The map sorts generations as text, so its last entry is the newest as long as they all have
    // the same number of digits.
    EXPECT_EQ(meta["generation"], acknowledged.rbegin()->first);
    EXPECT_EQ(meta["md5Hash"], acknowledged.rbegin()->second);
    auto bytes = Client().Get(ObjectPath(name) + "?alt=media", Auth(user));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(Md5Base64(bytes->body), meta["md5Hash"]);
}

class EmulatorUploadSessions : public EmulatorRaces {
protected:
    EmulatorOptions Options() override {
        EmulatorOptions options = EmulatorRaces::Options();
        // Small enough to reach both limits with a few requests: three sessions for one user, five
        // in total.
        options.maxResumableSessionsPerUser = 3;
        options.maxResumableSessions = 5;
        return options;
    }
    // The session's upload URL (path and query), or the status that refused it.
    std::string StartUpload(const Session& user, const std::string& name, int* status = nullptr) {
        httplib::Headers headers = Auth(user);
        headers.emplace("X-Goog-Upload-Protocol", "resumable");
        headers.emplace("X-Goog-Upload-Command", "start");
        auto started = Client().Post(UploadPath(name), headers, "{}", "application/json");
        // Status 0 stands for no HTTP response at all, here and in Finish.
        if (status) *status = started ? started->status : 0;
        if (!started || started->status != 200) return {};
        // The header holds an absolute URL, while the client wants only the part after the host.
        return started->get_header_value("X-Goog-Upload-URL").substr(emulator->baseUrl().size());
    }
    int Finish(const std::string& url, const std::string& bytes) {
        auto result =
            Client().Post(url, {{"X-Goog-Upload-Command", "upload, finalize"}, {"X-Goog-Upload-Offset", "0"}},
                          bytes, "application/octet-stream");
        return result ? result->status : 0;
    }
};

TEST_F(EmulatorUploadSessions, NobodyEvictsAnotherUsersUnfinishedUpload) {
    const Session victim = SignUp();
    const Session writer = SignUp();
    const std::string kept = StartUpload(victim, "TransformData/victim.bin");
    ASSERT_FALSE(kept.empty());
    // The writer's own cap makes room from its own sessions; past the total it is refused, not served by
    // dropping the victim's.
    std::vector<std::string> own;
    // Ten starts under a cap of three leave w7, w8 and w9 open. With the victim's session that
    // makes four of the five allowed.
    for (int i = 0; i < 10; ++i) {
        int status = 0;
        const std::string url = StartUpload(writer, "TransformData/w" + std::to_string(i) + ".bin", &status);
        EXPECT_EQ(status, 200) << i;
        own.push_back(url);
    }
    EXPECT_EQ(Finish(own.front(), "old"), 404);  // its oldest made room for its newer ones
    EXPECT_EQ(Finish(own.back(), "new"), 200);
    const Session third = SignUp();
    // Finishing w9 freed a slot, so three sessions are open here and two more fill the total. The
    // next start is below this user's own cap but over the total, hence the 503.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(StartUpload(third, "TransformData/t" + std::to_string(i)).empty());
    int status = 0;
    EXPECT_TRUE(StartUpload(third, "TransformData/t2", &status).empty());
    EXPECT_EQ(status, 503);
    EXPECT_EQ(Finish(kept, "mine"), 200);
    EXPECT_EQ(emulator->ReadObject("TransformData/victim.bin"), "mine");
}

}  // namespace
}  // namespace sdk::cloud::emulator_testing
