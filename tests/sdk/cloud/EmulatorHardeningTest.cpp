// Hostile input that once crashed or stalled the emulator: JSON nested hundreds of thousands deep in every
// body it parses, compressed bodies, oversized headers, slow clients, spooled resumable uploads, growth of
// the users file.

#include "EmulatorFixture.h"

#include "sdk/cloud/emulator/detail/Codec.h"
#include "sdk/cloud/emulator/detail/EmulatorAuth.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

namespace sdk::cloud::emulator_testing {
namespace {

// A gzip member whose deflate stream (fixed Huffman codes: one zero literal, then matches of 258 at
// distance 1) inflates to `inflated` zero bytes, about 160 times its size. The trailer's CRC is left 0:
// an inflater has done all the work before it checks it.
std::string GzipOfZeros(size_t inflated) {
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    uint64_t bits = 0;
    int count = 0;
    const auto put = [&](uint32_t value, int n) {  // LSB first
        bits |= uint64_t(value) << count;
        count += n;
        while (count >= 8) {
            out += char(bits & 0xff);
            bits >>= 8;
            count -= 8;
        }
    };
    const auto putHuffman = [&](uint32_t code, int n) {  // Huffman codes go MSB first
        uint32_t reversed = 0;
        for (int i = 0; i < n; ++i) reversed |= ((code >> i) & 1u) << (n - 1 - i);
        put(reversed, n);
    };
    put(1, 1);            // final block
    put(1, 2);            // fixed Huffman
    putHuffman(0x30, 8);  // literal 0
    for (size_t done = 1; done + 258 <= inflated; done += 258) {
        putHuffman(0xc5, 8);  // length 258 (code 285)
        putHuffman(0, 5);     // distance 1
    }
    putHuffman(0, 7);  // end of block
    if (count > 0) put(0, 8 - count);
    const uint32_t size = uint32_t(inflated);
    out.append(4, '\0');
    for (int i = 0; i < 4; ++i) out += char((size >> (8 * i)) & 0xff);
    return out;
}

class EmulatorHardening : public EmulatorTest {
protected:
    EmulatorOptions Options() override {
        EmulatorOptions options = EmulatorTest::Options();
        // Short deadlines so the slow-client cases take a second, not the default ten.
        options.requestHeaderTimeout = std::chrono::milliseconds(800);
        options.requestBodyTimeout = std::chrono::milliseconds(800);
        return options;
    }
};

std::string Nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

std::string Base64UrlOf(std::string_view text) {
    return emulator_detail::Base64UrlEncode(text);
}

TEST(JsonNesting, CountsBracketsOutsideStrings) {
    using emulator_detail::JsonNestingWithin;
    EXPECT_TRUE(JsonNestingWithin(R"({"a":[1,{"b":[]}]})", 4));
    EXPECT_FALSE(JsonNestingWithin(R"({"a":[1,{"b":[]}]})", 3));
    EXPECT_TRUE(JsonNestingWithin(R"({"a":"[[[[[[\"[[[["})", 1));  // brackets in strings, escaped quote
    EXPECT_FALSE(JsonNestingWithin(Nested(400'000), 64));
    EXPECT_TRUE(JsonNestingWithin(Nested(64), 64));
}

TEST_F(EmulatorHardening, DeeplyNestedBodiesAreRefusedWith400AndTheServerStaysUp) {
    const Session user = SignUp();
    const std::string deep = Nested(400'000);
    const std::string admin = "?auth=" + emulator->adminKey();
    const std::string boundary = "deep-boundary";
    const std::string multipart =
        "--" + boundary + "\r\nContent-Type: application/json\r\n\r\n{\"metadata\":" + deep + "}\r\n--" +
        boundary + "\r\nContent-Type: text/plain\r\n\r\nbytes\r\n--" + boundary + "--";
    // A token whose header nests deep (as deep as a header line allows): parsed before its signature is
    // checked.
    const std::string deepToken =
        Base64UrlOf("{\"alg\":" + Nested(2000) + "}") + "." + Base64UrlOf("{}") + ".c2ln";
    struct Case {
        std::string what;
        std::function<httplib::Result()> send;
    };
    const std::vector<Case> cases{
        {"idToken of accounts:lookup",
         [&] {
             return Client().Post("/identitytoolkit.googleapis.com/v1/accounts:lookup?key=k",
                                  "{\"idToken\":" + deep + "}", "application/json");
         }},
        {"sign-up body",
         [&] {
             return Client().Post("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k", deep,
                                  "application/json");
         }},
        {"JSON token refresh",
         [&] {
             return Client().Post("/securetoken.googleapis.com/v1/token?key=k",
                                  "{\"grant_type\":\"refresh_token\",\"refresh_token\":" + deep + "}",
                                  "application/json");
         }},
        {"multipart upload metadata",
         [&] {
             httplib::Headers headers = Auth(user);
             headers.emplace("X-Goog-Upload-Protocol", "multipart");
             return Client().Post(UploadPath("TransformData/deep.json"), headers, multipart,
                                  "multipart/related; boundary=" + boundary);
         }},
        {"resumable start metadata",
         [&] {
             httplib::Headers headers = Auth(user);
             headers.emplace("X-Goog-Upload-Protocol", "resumable");
             headers.emplace("X-Goog-Upload-Command", "start");
             return Client().Post(UploadPath("TransformData/deep.json"), headers,
                                  "{\"metadata\":" + deep + "}", "application/json");
         }},
        {"database write", [&] { return Client().Put("/Museum.json" + admin, deep, "application/json"); }},
        {"fault description",
         [&] { return Client().Post("/emulator/v1/faults", AdminHeader(), deep, "application/json"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = c.send();
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, 400) << result->body.substr(0, 200);
        EXPECT_FALSE(SignUp().idToken.empty());  // still serving
    }
    for (const std::string& path : {ObjectPath("TransformData/x.json"), std::string("/Museum.json")}) {
        auto result = path.starts_with("/v0")
                          ? Client().Get(path, {{"Authorization", "Firebase " + deepToken}})
                          : Client().Get(path + "?auth=" + deepToken);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 401) << result->body;
    }
    EXPECT_EQ(emulator->ReadObject("TransformData/deep.json"), std::nullopt);
    EXPECT_EQ(emulator->GetDatabase("Museum"), json());
}

TEST_F(EmulatorHardening, CompressedBodiesAreRefusedBeforeAnyInflating) {
    const Session user = SignUp();
    const std::string bomb = GzipOfZeros(size_t(160) << 20);
    ASSERT_LT(bomb.size(), size_t(2) << 20);
    for (const std::string coding : {"gzip", "deflate", "br", "identity, gzip"}) {
        SCOPED_TRACE(coding);
        httplib::Headers headers = Auth(user);
        headers.emplace("Content-Encoding", coding);
        auto result =
            Client().Post(UploadPath("TransformData/bomb.bin"), headers, bomb, "application/octet-stream");
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, 415) << result->body;
    }
    EXPECT_EQ(emulator->ReadObject("TransformData/bomb.bin"), std::nullopt);
    httplib::Headers identity = Auth(user);
    identity.emplace("Content-Encoding", "identity");
    auto plain =
        Client().Post(UploadPath("TransformData/plain.bin"), identity, "abc", "application/octet-stream");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 200) << plain->body;
}

TEST_F(EmulatorHardening, RequestHeadsOverTheCapGet431) {
    httplib::Headers many;
    for (int i = 0; i < 20; ++i) many.emplace("X-Filler-" + std::to_string(i), std::string(4000, 'f'));
    auto refused = Client().Get("/emulator/v1/health", many);
    ASSERT_TRUE(refused) << httplib::to_string(refused.error());
    EXPECT_EQ(refused->status, 431);
    EXPECT_TRUE(json::parse(refused->body, nullptr, false).contains("error"));
    // 30 MB of headers are cut off at the cap, not buffered.
    RawClient raw(emulator->port());
    ASSERT_TRUE(raw.connected());
    raw.Send("GET /emulator/v1/health HTTP/1.1\r\nHost: x\r\n");
    const std::string line = "X-Filler: " + std::string(4000, 'f') + "\r\n";
    for (int i = 0; i < 30 * 256 && raw.Send(line); ++i) {
    }
    EXPECT_EQ(StatusOf(raw.ReadUntilClosed(std::chrono::seconds(5))), 431);
    auto health = Client().Get("/emulator/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST_F(EmulatorHardening, SlowClientsGet408AtTheirDeadlineAndOthersAreServedMeanwhile) {
    const Session user = SignUp();
    ASSERT_TRUE(emulator->PutObject("TransformData/fast.json", "{\"fast\":true}"));
    // Eight clients sending a byte every 100 ms: four still on their headers, four on their bodies.
    const std::string slowHead = "GET /emulator/v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    const std::string slowBody = "PUT /Museum.json?auth=" + emulator->adminKey() +
                                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000\r\n\r\n";
    std::atomic<bool> done{false};
    std::vector<int> statuses(8, -1);
    std::vector<double> seconds(8, 0);
    std::vector<std::thread> slow;
    for (int i = 0; i < 8; ++i) {
        slow.emplace_back([&, i] {
            RawClient raw(emulator->port());
            if (!raw.connected()) return;
            const auto started = SteadyClock::now();
            if (i >= 4) raw.Send(slowBody);
            const std::string& trickle = i < 4 ? slowHead : std::string(1000, '1');
            for (size_t n = 0; n < trickle.size() && !done; ++n) {
                if (!raw.Send(trickle.substr(n, 1))) break;
                pollfd p{-1, 0, 0};
                ::poll(&p, 0, 100);
                if (SteadyClock::now() - started > std::chrono::seconds(4)) break;
            }
            statuses[size_t(i)] = raw.ReadStatus(std::chrono::seconds(3));
            seconds[size_t(i)] = std::chrono::duration<double>(SteadyClock::now() - started).count();
        });
    }
    // Meanwhile a normal client is answered promptly, request after request.
    std::vector<double> latencies;
    const auto until = SteadyClock::now() + std::chrono::milliseconds(1500);
    while (SteadyClock::now() < until) {
        const auto start = SteadyClock::now();
        auto result = Client().Get(ObjectPath("TransformData/fast.json"), Auth(user));
        latencies.push_back(std::chrono::duration<double>(SteadyClock::now() - start).count());
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200);
    }
    done = true;
    for (std::thread& t : slow) t.join();
    ASSERT_FALSE(latencies.empty());
    std::sort(latencies.begin(), latencies.end());
    EXPECT_LT(latencies.back(), 0.5) << "the slowest of " << latencies.size() << " requests";
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(statuses[size_t(i)], 408);
        EXPECT_LT(seconds[size_t(i)], 2.5);  // the 0.8 s deadline, swept at most 50 ms late
    }
    EXPECT_EQ(emulator->GetDatabase("Museum"), json());
}

TEST_F(EmulatorHardening, KeptAliveConnectionsServeManyRequestsAndPipelines) {
    RawClient raw(emulator->port());
    ASSERT_TRUE(raw.connected());
    std::string batch;
    for (int i = 0; i < 50; ++i) batch += "GET /emulator/v1/health HTTP/1.1\r\nHost: x\r\n\r\n";
    batch += "GET /emulator/v1/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    ASSERT_TRUE(raw.Send(batch));
    bool closed = false;
    const std::string answers = raw.ReadUntilClosed(std::chrono::seconds(5), &closed);
    EXPECT_TRUE(closed);
    size_t count = 0;
    for (size_t at = answers.find("HTTP/1.1 200 OK"); at != std::string::npos;
         at = answers.find("HTTP/1.1 200 OK", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 51u);
}

TEST_F(EmulatorHardening, ChunkedAndContinuedBodiesAreRead) {
    const Session user = SignUp();
    RawClient raw(emulator->port());
    ASSERT_TRUE(raw.connected());
    raw.Send("POST " + UploadPath("TransformData/chunked.txt") +
             " HTTP/1.1\r\nHost: x\r\nAuthorization: Firebase " + user.idToken +
             "\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\nExpect: 100-continue\r\n\r\n");
    EXPECT_EQ(raw.ReadStatus(std::chrono::seconds(2)), 100);
    raw.Send("5\r\nhello\r\n7;ext=1\r\n, world\r\n0\r\nX-Trailer: t\r\n\r\n");
    EXPECT_EQ(StatusOf(raw.ReadUntilClosed(std::chrono::milliseconds(500))), 200);
    EXPECT_EQ(emulator->ReadObject("TransformData/chunked.txt"), "hello, world");
}

}  // namespace
}  // namespace sdk::cloud::emulator_testing

namespace sdk::cloud::emulator_testing {
namespace {

TEST_F(EmulatorHardening, ReadsFollowNoSymlinkOutOfTheBucket) {
    const Session user = SignUp();
    WriteText(dir.path() / "outside" / "secret.txt", "not for guests");
    fs::create_directories(BucketDir() / "TransformData");
    fs::create_symlink(dir.path() / "outside" / "secret.txt",
                       BucketDir() / "TransformData" / "file-link.json");
    fs::create_directory_symlink(dir.path() / "outside", BucketDir() / "TransformData" / "dir-link");
    for (const std::string name : {"TransformData/file-link.json", "TransformData/dir-link/secret.txt"}) {
        SCOPED_TRACE(name);
        auto metadata = Client().Get(ObjectPath(name), Auth(user));
        ASSERT_TRUE(metadata);
        EXPECT_EQ(metadata->status, 404) << metadata->body;
        auto download = Client().Get(ObjectPath(name) + "?alt=media", Auth(user));
        ASSERT_TRUE(download);
        EXPECT_EQ(download->status, 400) << download->body;
        EXPECT_EQ(download->body.find("not for guests"), std::string::npos);
        EXPECT_EQ(emulator->ReadObject(name), std::nullopt);
    }
}

}  // namespace
}  // namespace sdk::cloud::emulator_testing

namespace sdk::cloud::emulator_testing {
namespace {

class EmulatorResumableSpool : public EmulatorTest {
protected:
    EmulatorOptions Options() override {
        EmulatorOptions options = EmulatorTest::Options();
        options.maxResumableBytes = 5 << 20;
        options.resumableLifetime = std::chrono::seconds(600);
        return options;
    }

    std::string Start(const Session& user, const std::string& name) {
        httplib::Headers headers = Auth(user);
        headers.emplace("X-Goog-Upload-Protocol", "resumable");
        headers.emplace("X-Goog-Upload-Command", "start");
        auto started = Client().Post(UploadPath(name), headers, "{}", "application/json");
        EXPECT_TRUE(started && started->status == 200);
        return started ? started->get_header_value("X-Goog-Upload-URL").substr(emulator->baseUrl().size())
                       : std::string();
    }
    httplib::Result Chunk(const std::string& url, size_t offset, const std::string& bytes,
                          bool last = false) {
        return Client().Post(url,
                             {{"X-Goog-Upload-Command", last ? "upload, finalize" : "upload"},
                              {"X-Goog-Upload-Offset", std::to_string(offset)}},
                             bytes, "application/octet-stream");
    }
    uintmax_t SpooledBytes() {
        uintmax_t total = 0;
        const fs::path uploads = DataDir() / "tmp" / "uploads";
        if (!fs::exists(uploads)) return 0;
        for (const auto& entry : fs::directory_iterator(uploads)) total += entry.file_size();
        return total;
    }
    size_t SpoolFiles() {
        const fs::path uploads = DataDir() / "tmp" / "uploads";
        return fs::exists(uploads) ? size_t(std::distance(fs::directory_iterator(uploads), {})) : 0;
    }
};

TEST_F(EmulatorResumableSpool, UnfinishedUploadsAreSpooledToDiskUnderACapAndExpire) {
    const Session user = SignUp();
    const std::string twoMb(2 << 20, 'a');
    std::vector<std::string> urls;
    for (int i = 0; i < 3; ++i) urls.push_back(Start(user, "TransformData/r" + std::to_string(i) + ".bin"));
    // The first two chunks land on disk, not in memory; a third would pass the 5 MB cap.
    for (int i = 0; i < 2; ++i) {
        auto sent = Chunk(urls[size_t(i)], 0, twoMb);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->status, 200) << sent->body;
    }
    EXPECT_EQ(SpooledBytes(), uintmax_t(4) << 20);
    auto refused = Chunk(urls[2], 0, twoMb);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503) << refused->body;
    EXPECT_EQ(SpooledBytes(), uintmax_t(4) << 20);

    // Finishing one frees its share: its spool becomes the object, byte for byte.
    auto finished = Chunk(urls[0], twoMb.size(), "tail", true);
    ASSERT_TRUE(finished);
    ASSERT_EQ(finished->status, 200) << finished->body;
    EXPECT_EQ(json::parse(finished->body)["md5Hash"], Md5Base64(twoMb + "tail"));
    EXPECT_EQ(emulator->ReadObject("TransformData/r0.bin"), twoMb + "tail");
    auto third = Chunk(urls[2], 0, twoMb);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, 200) << third->body;

    // Cancelled and expired sessions leave nothing behind.
    auto cancelled = Client().Post(urls[2], {{"X-Goog-Upload-Command", "cancel"}}, "", "text/plain");
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->status, 200);
    EXPECT_EQ(SpoolFiles(), 1u);
    clock.Advance(std::chrono::seconds(601));
    auto expired = Chunk(urls[1], twoMb.size(), "late", true);
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->status, 404);
    EXPECT_EQ(SpoolFiles(), 0u);
    EXPECT_EQ(emulator->ReadObject("TransformData/r1.bin"), std::nullopt);
}

}  // namespace
}  // namespace sdk::cloud::emulator_testing

namespace sdk::cloud::emulator_testing {
namespace {

class EmulatorAccountStore : public EmulatorTest {
protected:
    EmulatorOptions Options() override {
        EmulatorOptions options = EmulatorTest::Options();
        options.logRequests = false;
        options.anonymousAccountLifetime = std::chrono::hours(24 * 30);
        options.maxAnonymousAccounts = 2000;
        options.accountLogCompactBytes = 32 * 1024;
        return options;
    }
    Session SignUpOn(httplib::Client& client) {
        auto result = client.Post("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k",
                                  R"({"returnSecureToken":true})", "application/json");
        if (!result || result->status != 200) return {};
        const json body = json::parse(result->body);
        return {body["idToken"], body["refreshToken"], body["localId"]};
    }
    int Refresh(const Session& session) {
        auto result = Client().Post("/securetoken.googleapis.com/v1/token?key=k",
                                    "grant_type=refresh_token&refresh_token=" + session.refreshToken,
                                    "application/x-www-form-urlencoded");
        return result ? result->status : 0;
    }
};

TEST_F(EmulatorAccountStore, SignUpsAppendALineInsteadOfRewritingTheUsersFile) {
    httplib::Client client = Client();
    client.set_keep_alive(true);
    std::vector<Session> users;
    for (int i = 0; i < 10; ++i) users.push_back(SignUpOn(client));
    // Ten sign-ups: ten short lines in the log, and no snapshot rewritten.
    EXPECT_FALSE(fs::exists(DataDir() / "auth.json"));
    const std::string log = ReadText(DataDir() / "auth.log");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 10);
    EXPECT_LT(log.size(), 10u * 256);
    EXPECT_EQ(log.find(users[0].refreshToken), std::string::npos);  // digests only

    // Once folded into the snapshot, every account survives a restart.
    while (!fs::exists(DataDir() / "auth.json") && users.size() < 1000) {
        users.push_back(SignUpOn(client));
        ASSERT_FALSE(users.back().localId.empty()) << users.size();
    }
    ASSERT_TRUE(fs::exists(DataDir() / "auth.json"));
    EXPECT_EQ(json::parse(ReadText(DataDir() / "auth.json"))["users"].size(), users.size());
    for (int i = 0; i < 5; ++i) users.push_back(SignUpOn(client));
    const std::string folded = ReadText(DataDir() / "auth.log");
    EXPECT_EQ(std::count(folded.begin(), folded.end(), '\n'), 5);
    // A crash mid-append leaves a torn last line: it is cut off, the rest is kept.
    {
        std::ofstream torn(DataDir() / "auth.log", std::ios::app);
        torn << R"({"op":"add","localId":"torn)";
    }
    Restart();
    for (const Session* user : {&users.front(), &users[users.size() / 2], &users.back()})
        EXPECT_EQ(Refresh(*user), 200);
    EXPECT_FALSE(SignUp().localId.empty());
}

TEST_F(EmulatorAccountStore, UnseenAccountsExpireAndTheCapRefusesSignUps) {
    emulator.reset();
    EmulatorOptions options = Options();
    options.maxAnonymousAccounts = 3;
    Start(options);
    const Session kept = SignUp();
    const Session left = SignUp();
    SignUp();
    auto refused =
        Client().Post("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k", "{}", "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(json::parse(refused->body)["error"]["message"], "QUOTA_EXCEEDED");

    // Twenty days on, one guest refreshes; forty-five days on only that one is still known.
    clock.Advance(std::chrono::hours(24 * 20));
    EXPECT_EQ(Refresh(kept), 200);
    clock.Advance(std::chrono::hours(24 * 25));
    EXPECT_FALSE(SignUp().localId.empty());  // the expired ones made room
    EXPECT_EQ(Refresh(kept), 200);
    auto gone = Client().Post("/securetoken.googleapis.com/v1/token?key=k",
                              "grant_type=refresh_token&refresh_token=" + left.refreshToken,
                              "application/x-www-form-urlencoded");
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->status, 400);
    EXPECT_EQ(json::parse(gone->body)["error"]["message"], "INVALID_REFRESH_TOKEN");
    // Expiry holds across a restart too.
    emulator.reset();
    Start(options);
    EXPECT_EQ(Refresh(kept), 200);
    EXPECT_EQ(Refresh(left), 400);
}

}  // namespace
}  // namespace sdk::cloud::emulator_testing

namespace sdk::cloud::emulator_testing {
namespace {

class EmulatorConnectionLimits : public EmulatorTest {
protected:
    EmulatorOptions Options() override {
        EmulatorOptions options = EmulatorTest::Options();
        options.maxConnections = 4;
        options.keepAliveTimeout = std::chrono::milliseconds(300);
        options.keepAliveRequests = 3;
        return options;
    }
};

TEST_F(EmulatorConnectionLimits, IdleConnectionsCloseAndTheCapHolds) {
    const std::string health = "GET /emulator/v1/health HTTP/1.1\r\nHost: x\r\n\r\n";
    // A kept-alive connection is closed after its third request, and an idle one after the timeout.
    RawClient counted(emulator->port());
    ASSERT_TRUE(counted.Send(health + health + health + health));
    bool closed = false;
    const std::string answers = counted.ReadUntilClosed(std::chrono::seconds(3), &closed);
    EXPECT_TRUE(closed);
    EXPECT_GT(answers.find("Connection: close"), answers.rfind("Connection: keep-alive"));
    size_t count = 0;
    for (size_t at = answers.find("HTTP/1.1 200"); at != std::string::npos;
         at = answers.find("HTTP/1.1 200", at + 1))
        ++count;
    EXPECT_EQ(count, 3u);

    const auto started = SteadyClock::now();
    RawClient idle(emulator->port());
    ASSERT_TRUE(idle.Send(health));
    EXPECT_EQ(idle.ReadStatus(std::chrono::seconds(2)), 200);
    idle.ReadUntilClosed(std::chrono::seconds(3), &closed);
    EXPECT_TRUE(closed);
    EXPECT_LT(SteadyClock::now() - started, std::chrono::seconds(2));

    // Four idle connections fill the cap: a fifth is closed unanswered; once one goes, requests pass again.
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<RawClient>(emulator->port()));
        ASSERT_TRUE(held.back()->connected());
    }
    RawClient refused(emulator->port());
    refused.Send(health);
    bool refusedClosed = false;
    EXPECT_EQ(refused.ReadUntilClosed(std::chrono::seconds(1), &refusedClosed), "");
    EXPECT_TRUE(refusedClosed);
    held.clear();
    int status = 0;  // the server sees the closes on its next wake
    for (int attempt = 0; attempt < 100 && status != 200; ++attempt) {
        auto again = Client().Get("/emulator/v1/health");
        status = again ? again->status : 0;
        if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(status, 200);
}

}  // namespace
}  // namespace sdk::cloud::emulator_testing

namespace sdk::cloud::emulator_testing {
namespace {

class EmulatorBodyBudget : public EmulatorTest {
protected:
    EmulatorOptions Options() override {
        EmulatorOptions options = EmulatorTest::Options();
        options.maxPayloadBytes = 1 << 20;
        options.maxBufferedBodyBytes = (3 << 20) / 2;
        return options;
    }
};

TEST_F(EmulatorBodyBudget, BodiesArrivingAtOnceShareABoundedBuffer) {
    const Session user = SignUp();
    const auto head = [&](const std::string& name, const std::string& framing) {
        return "POST " + UploadPath(name) + " HTTP/1.1\r\nHost: x\r\nAuthorization: Firebase " +
               user.idToken + "\r\nContent-Type: application/octet-stream\r\n" + framing + "\r\n\r\n";
    };
    const auto length = [](size_t n) { return "Content-Length: " + std::to_string(n); };
    const std::string body(1 << 20, 'b');
    // Heads announcing the largest body cost nothing until their bytes come: four of them block no upload.
    std::vector<std::unique_ptr<RawClient>> announced;
    for (int i = 0; i < 4; ++i) {
        announced.push_back(std::make_unique<RawClient>(emulator->port()));
        ASSERT_TRUE(announced.back()->Send(head("TransformData/a" + std::to_string(i), length(body.size()))));
    }
    auto through =
        Client().Post(UploadPath("TransformData/through.bin"), Auth(user), body, "application/octet-stream");
    ASSERT_TRUE(through);
    EXPECT_EQ(through->status, 200) << through->body;
    announced.clear();

    // Three quarters of a megabyte held; a second megabyte arriving meanwhile is refused.
    RawClient first(emulator->port());
    ASSERT_TRUE(first.Send(head("TransformData/first.bin", length(body.size())) + body.substr(0, 3 << 18)));
    RawClient second(emulator->port());
    ASSERT_TRUE(second.Send(head("TransformData/second.bin", length(body.size())) + body));
    EXPECT_EQ(second.ReadStatus(std::chrono::seconds(5)), 503);
    ASSERT_TRUE(first.Send(body.substr(3 << 18)));
    EXPECT_EQ(first.ReadStatus(std::chrono::seconds(5)), 200);
    // Once it is in, the budget is free again.
    auto later =
        Client().Post(UploadPath("TransformData/second.bin"), Auth(user), body, "application/octet-stream");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->status, 200) << later->body;
    EXPECT_EQ(emulator->ReadObject("TransformData/first.bin"), body);
}

TEST_F(EmulatorBodyBudget, ChunkedBodiesCountLikeAnyOther) {
    const Session user = SignUp();
    // Each holds 300 KB raw and as much decoded, its last chunk never sent: the third passes the budget.
    const std::string chunk = "4b000\r\n" + std::string(0x4b000, 'c') + "\r\n";
    std::vector<std::unique_ptr<RawClient>> clients;
    std::vector<int> statuses;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<RawClient>(emulator->port()));
        ASSERT_TRUE(clients.back()->Send("POST " + UploadPath("TransformData/c" + std::to_string(i)) +
                                         " HTTP/1.1\r\nHost: x\r\nAuthorization: Firebase " + user.idToken +
                                         "\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk));
        statuses.push_back(clients.back()->ReadStatus(std::chrono::milliseconds(i < 2 ? 300 : 5000)));
    }
    EXPECT_EQ(statuses, (std::vector<int>{0, 0, 503}));  // the first two wait for their ends
}

}  // namespace
}  // namespace sdk::cloud::emulator_testing
