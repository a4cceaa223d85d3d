// Bad input of every kind gets a 4xx and the server keeps serving; parallel clients; start-up refusals.

#include "EmulatorFixture.h"

#include <functional>

namespace sdk::cloud::emulator_testing {
namespace {

// Sends the server malformed, oversized and misdirected requests and checks the status, the JSON
// error body and that a new sign-up still works after each. A second test runs complete upload and
// download round trips from parallel threads. The last one works without the fixture: it starts
// one emulator itself, tries to start others with a single unusable option each, and confirms that
// every refusal names its reason and the first instance still answers. Both tables hold callables,
// so a case runs only when its loop reaches it.
class EmulatorRobustness : public EmulatorTest {
protected:
    EmulatorOptions Options() override {
        EmulatorOptions options = EmulatorTest::Options();
        // 1 MiB keeps the over-limit case cheap, since its body needs to be just one byte longer.
        options.maxPayloadBytes = size_t(1) << 20;
        return options;
    }
};

TEST_F(EmulatorRobustness, BadRequestsAreAnswered4xxAndTheServerKeepsServing) {
    const Session user = SignUp();
    const std::string admin = "?auth=" + emulator->adminKey();
    const std::string boundary = "b0undary";
    // The first part is complete, but the second ends in mid-content with no closing boundary
    // line.
    const std::string truncated = "--" + boundary +
                                  "\r\nContent-Type: application/json\r\n\r\n{\"name\":\"x\"}\r\n--" +
                                  boundary + "\r\nContent-Type: text/plain\r\n\r\nhalf of the by";
    // The content type is a parameter so that cases can leave out the boundary or name a different
    // one than the body uses.
    const auto multipart = [&](const std::string& body, const std::string& contentType) {
        httplib::Headers headers = Auth(user);
        headers.emplace("X-Goog-Upload-Protocol", "multipart");
        return Client().Post(UploadPath("TransformData/x.json"), headers, body, contentType);
    };
    struct Case {
        std::string what;
        std::function<httplib::Result()> send;
        int status;
    };
    const std::vector<Case> cases{
        {"malformed JSON write",
         [&] { return Client().Put("/Museum.json" + admin, "{\"a\":", "application/json"); }, 400},
        {"truncated multipart body",
         [&] { return multipart(truncated, "multipart/related; boundary=" + boundary); }, 400},
        {"multipart without a boundary", [&] { return multipart(truncated, "multipart/related"); }, 400},
        {"multipart with a JSON-less metadata part",
         [&] {
             // The framing is valid here and the closing boundary is present, so only the metadata
             // part can be the cause of the refusal.
             return multipart("--b\r\n\r\nnot json\r\n--b\r\n\r\nbytes\r\n--b--",
                              "multipart/related; boundary=b");
         },
         400},
        {"64 KB header",
         [&] {
             return Client().Get("/Museum.json", {{"X-Padding", std::string(64 * 1024, 'p')}});
         },
         400},
        {"unknown path", [&] { return Client().Get("/no/such/thing"); }, 404},
        {"unknown bucket", [&] { return Client().Get("/v0/b/other-bucket/o/x", Auth(user)); }, 404},
        {"broken escape in an object name",
         [&] { return Client().Get("/v0/b/vellora-demo.appspot.com/o/a%zz"); }, 400},
        {"body over the payload limit",
         [&] {
             // 1,048,577 bytes, one more than the limit set in Options.
             return Client().Post(UploadPath("TransformData/big.bin"), Auth(user),
                                  std::string((1 << 20) + 1, 'x'), "application/octet-stream");
         },
         413},
        {"sign-up body that is not an object",
         [&] {
             // Valid JSON, but an array, so it gets past the parser and must be refused for its
             // shape.
             return Client().Post("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k", "[1]",
                                  "application/json");
         },
         400},
        {"content type that is not UTF-8",
         [&] {
             // The bytes 0xFF and 0xFE cannot occur anywhere in UTF-8.
             return Client().Post(UploadPath("TransformData/x.json"), Auth(user), "{}",
                                  "application/\xFF\xFE");
         },
         400},
        {"sign-up by GET",
         [&] { return Client().Get("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k"); }, 405},
        {"URI over 8 KB", [&] { return Client().Get("/" + std::string(9000, 'a') + ".json"); }, 414},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = c.send();
        // Even a refusal has to be a real HTTP response; a dropped connection ends the test here,
        // before the result is dereferenced.
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, c.status) << result->body;
        // With exceptions turned off, a body that is not JSON becomes a discarded value, for which
        // contains() is false. The check then fails instead of throwing.
        EXPECT_TRUE(json::parse(result->body, nullptr, false).contains("error")) << result->body;
        EXPECT_FALSE(SignUp().idToken.empty());  // still serving
    }
    // Several of the refused uploads aimed at this name, and none may have left an object behind.
    // The malformed write to Museum must likewise have stored nothing.
    EXPECT_EQ(emulator->ReadObject("TransformData/x.json"), std::nullopt);
    EXPECT_EQ(emulator->GetDatabase("Museum"), json());
}

TEST_F(EmulatorRobustness, ParallelClientsAreServed) {
    constexpr int kClients = 8;
    std::atomic<int> served{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        clients.emplace_back([&, i] {
            const Session session = SignUp();
            const std::string name = "TransformData/client" + std::to_string(i) + ".json";
            const std::string bytes = "{\"client\":" + std::to_string(i) + "}";
            auto upload = Client().Post(UploadPath(name), Auth(session), bytes, "application/json");
            auto metadata = Client().Get(ObjectPath(name), Auth(session));
            // A failed step returns without counting, so it shows up as a total below eight after
            // the join.
            if (!upload || upload->status != 200 || !metadata || metadata->status != 200) return;
            const std::string token = json::parse(metadata->body)["downloadTokens"];
            // Sent without credentials, so the token from the metadata is all that grants access.
            auto download = Client().Get(ObjectPath(name) + "?alt=media&token=" + token);
            if (download && download->body == bytes) ++served;
        });
    }
    for (std::thread& client : clients) client.join();
    EXPECT_EQ(served.load(), kClients);
}

TEST(EmulatorStart, RefusesUnusableFoldersPortsAndData) {
    TempDir dir;
    EmulatorOptions base;
    base.log = [](std::string_view) {};
    base.dataDir = dir.path() / "first";
    std::string error;
    auto first = CloudEmulator::Start(base, &error);
    ASSERT_NE(first, nullptr) << error;

    // Each of these inputs goes in its own place, so that a case can select exactly one of them.
    WriteText(dir.path() / "broken" / "database.json", "{\"unterminated\":");
    WriteText(dir.path() / "badkeys" / "database.json", R"({"a.b":1})");
    WriteText(dir.path() / "a-file", "not a folder");
    struct Case {
        std::string what;
        std::function<void(EmulatorOptions&)> change;
        std::string reason;
    };
    // Every case moves to a data folder other than the one the running instance uses, then breaks
    // one thing.
    const std::vector<Case> cases{
        {"busy port",
         [&](EmulatorOptions& o) {
             o.dataDir = dir.path() / "second";
             // This port is certainly taken, because the first emulator is still listening on it.
             o.port = first->port();
         },
         "cannot listen"},
        {"unparsable database", [&](EmulatorOptions& o) { o.dataDir = dir.path() / "broken"; },
         "database.json"},
        {"invalid keys in the database", [&](EmulatorOptions& o) { o.dataDir = dir.path() / "badkeys"; },
         "invalid key"},
        {"data folder is a file", [&](EmulatorOptions& o) { o.dataDir = dir.path() / "a-file"; }, "a-file"},
        {"missing seed",
         [&](EmulatorOptions& o) {
             o.dataDir = dir.path() / "third";
             o.seedDir = dir.path() / "none";
         },
         "seed"},
        {"admin key that needs escaping in URLs",
         [&](EmulatorOptions& o) {
             o.dataDir = dir.path() / "fifth";
             // Plus, slash and equals have their own meaning in URLs, and the admin key travels in
             // the auth query parameter.
             o.adminKey = "abc+def/ghi=jkl0123";
         },
         "admin key"},
        {"bad bucket name",
         [&](EmulatorOptions& o) {
             o.dataDir = dir.path() / "fourth";
             o.bucket = "../up";
         },
         "bucket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps one case's change from carrying over into the next.
        EmulatorOptions options = base;
        c.change(options);
        // Otherwise the text of an earlier refusal could satisfy the search below.
        error.clear();
        EXPECT_EQ(CloudEmulator::Start(options, &error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The first one is untouched by the failed attempts.
    httplib::Client client("127.0.0.1", first->port());
    auto health = client.Get("/emulator/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

}  // namespace
}  // namespace sdk::cloud::emulator_testing
