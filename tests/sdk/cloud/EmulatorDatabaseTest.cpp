// The realtime database over HTTP: reads with a user token, writes with the admin key, key checks, rules.

#include "EmulatorFixture.h"

namespace sdk::cloud::emulator_testing {
namespace {

// Drives the emulator's database two ways: HTTP requests through Send, and direct calls on the
// emulator such as PutDatabase and GetDatabase, which check stored state independently of the HTTP
// answer. SetUp runs before each test, so each begins with the same seeded hall and a newly
// signed-up user. Credentials travel in the query string, so a test chooses its caller by
// appending AsUser, AsAdmin or nothing to the path. Rows of a table-driven test share one
// emulator, so what one row writes is there for the next.
class EmulatorDatabase : public EmulatorTest {
protected:
    void SetUp() override {
        // GoogleTest calls only this override, so the base set-up has to be invoked by hand, and
        // first: the lines below already use the emulator.
        EmulatorTest::SetUp();
        user = SignUp();
        // A fatal failure here keeps the test body from running, so no test proceeds without its
        // seed.
        ASSERT_TRUE(
            emulator->PutDatabase("Museum/Halls", json{{"hall1", {{"name", "Gallery"}, {"floor", 1}}}}));
    }

    // Any method name not matched below goes out as DELETE, so a new verb needs its own branch.
    // GET and DELETE ignore the body. The result is empty when no answer arrived, which is why
    // callers assert it before dereferencing.
    httplib::Result Send(const std::string& method, const std::string& path, const std::string& body = "") {
        auto client = Client();
        if (method == "GET") return client.Get(path);
        if (method == "PUT") return client.Put(path, body, "application/json");
        if (method == "PATCH") return client.Patch(path, body, "application/json");
        if (method == "POST") return client.Post(path, body, "application/json");
        return client.Delete(path);
    }

    // Begins with "?", so it must come first in the query; further parameters follow with "&".
    std::string AsUser() const { return "?auth=" + user.idToken; }
    std::string AsAdmin() const { return "?auth=" + emulator->adminKey(); }

    Session user;
};

TEST_F(EmulatorDatabase, ReadsASeededNodeWithAUserToken) {
    // The second query adds an ns parameter, which must not change the answer.
    for (const std::string& query : {AsUser(), AsUser() + "&ns=vellora-demo"}) {
        auto result = Send("GET", "/Museum/Halls/hall1.json" + query);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(json::parse(result->body), (json{{"name", "Gallery"}, {"floor", 1}}));
    }
}

TEST_F(EmulatorDatabase, AMissingNodeIsNullNotAnError) {
    auto result = Send("GET", "/Museum/Nowhere.json" + AsUser());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    // Compares the raw text, so an empty body would not pass for null.
    EXPECT_EQ(result->body, "null");
}

TEST_F(EmulatorDatabase, ReadsWithoutAUserArePermissionDenied) {
    auto result = Send("GET", "/Museum.json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 401);
    EXPECT_EQ(json::parse(result->body), (json{{"error", "Permission denied"}}));
}

TEST_F(EmulatorDatabase, WritesFollowTheServiceSemantics) {
    struct Case {
        std::string what, method, path, body;
        int status;
        // For PATCH this is the patch as sent, not the merged node: the second row answers floor
        // and open, while name shows up only in the read-back.
        json answer;
        std::string readBack;  // path read afterwards, as admin
        json stored;
    };
    // Order matters. The first PUT drops the seeded floor, leaving only the name Atrium; the next
    // PATCH adds floor 2 and open to that; the DELETE removes the hall2 that the deeper PATCH
    // created.
    const std::vector<Case> cases{
        {"PUT replaces and echoes",
         "PUT",
         "/Museum/Halls/hall1.json",
         R"({"name":"Atrium"})",
         200,
         {{"name", "Atrium"}},
         "/Museum/Halls/hall1.json",
         {{"name", "Atrium"}}},
        {"PATCH merges children",
         "PATCH",
         "/Museum/Halls/hall1.json",
         R"({"floor":2,"open":true})",
         200,
         {{"floor", 2}, {"open", true}},
         "/Museum/Halls/hall1.json",
         {{"name", "Atrium"}, {"floor", 2}, {"open", true}}},
        {"PATCH takes deeper paths",
         "PATCH",
         "/Museum.json",
         R"({"Halls/hall2/name":"Annex"})",
         200,
         {{"Halls/hall2/name", "Annex"}},
         "/Museum/Halls/hall2.json",
         {{"name", "Annex"}}},
        {"DELETE answers null", "DELETE", "/Museum/Halls/hall2.json", "", 200, nullptr,
         "/Museum/Halls/hall2.json", nullptr},
        {"nulls are not stored", "PUT", "/Museum/Extra.json", R"({"a":null,"b":{"c":null}})", 200, nullptr,
         "/Museum/Extra.json", nullptr},
        {"arrays read back as arrays", "PUT", "/Museum/Order.json", R"(["hall1","hall2"])", 200,
         json::array({"hall1", "hall2"}), "/Museum/Order.json", json::array({"hall1", "hall2"})},
        {"percent-encoded keys", "PUT", "/Museum/Hall%201.json", R"("x")", 200, "x", "/Museum/Hall%201.json",
         "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = Send(c.method, c.path + AsAdmin(), c.body);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status) << result->body;
        // With exceptions turned off, a malformed body parses to a discarded value that fails the
        // comparison, instead of throwing out of the loop.
        EXPECT_EQ(json::parse(result->body, nullptr, false), c.answer);
        auto read = Send("GET", c.readBack + AsAdmin());
        ASSERT_TRUE(read);
        EXPECT_EQ(json::parse(read->body, nullptr, false), c.stored);
    }
    // The key was sent as Hall%201 but is stored decoded, with a real space.
    EXPECT_EQ(emulator->GetDatabase("Museum/Hall 1"), json("x"));
}

TEST_F(EmulatorDatabase, PostAppendsUnderOrderedPushIds) {
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        auto result = Send("POST", "/Museum/Log.json" + AsAdmin(), std::to_string(i));
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200);
        names.push_back(json::parse(result->body)["name"]);
    }
    // Equal neighbours also count as sorted; the size check below is what proves the ids distinct,
    // since a repeated one would leave fewer than three entries.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    const json log = *emulator->GetDatabase("Museum/Log");
    ASSERT_EQ(log.size(), 3u);
    // The bodies were 0, 1 and 2 in posting order, so the third id must hold 2.
    EXPECT_EQ(log[names[2]], 2);
}

TEST_F(EmulatorDatabase, WritesNeedTheAdminKeyUnlessTheRulesSayOtherwise) {
    for (const std::string& query : {std::string(), AsUser(), std::string("?auth=wrong-key")}) {
        SCOPED_TRACE(query);
        auto result = Send("PUT", "/Museum/Halls.json" + query, "1");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 401);
    }
    // The refused writes aimed at the parent node, so had one gone through, the whole hall1
    // subtree would have been replaced by 1.
    EXPECT_EQ(emulator->GetDatabase("Museum/Halls/hall1/name"), json("Gallery"));

    // Starts from a copy of the current rules so that only the one flag changes.
    AccessRules open = emulator->rules();
    open.databaseWritesNeedAdminKey = false;
    emulator->SetRules(open);
    auto byUser = Send("PUT", "/Museum/Note.json" + AsUser(), R"("hi")");
    ASSERT_TRUE(byUser);
    EXPECT_EQ(byUser->status, 200);
    // Lifting the admin key requirement still leaves the signed-in user requirement, so an
    // anonymous write stays refused.
    auto anonymous = Send("PUT", "/Museum/Note.json", R"("hi")");
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->status, 401);

    // The same copy is reused, so writes remain open as well.
    open.requireSignedInUser = false;
    emulator->SetRules(open);
    auto read = Send("GET", "/Museum/Note.json");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, 200);
    EXPECT_EQ(read->body, R"("hi")");
}

TEST_F(EmulatorDatabase, InvalidPathsAndDataAreRefusedAndNothingIsWritten) {
    const std::string longKey(769, 'k');
    struct Case {
        std::string what, method, path, body;
    };
    // Characters under test are percent-encoded in the paths, so they reach the server as part of
    // a key. The last row is well-formed JSON, 40 arrays deep, so syntax cannot be the reason for
    // its refusal.
    const std::vector<Case> cases{
        {"dot", "PUT", "/Museum/a%2Eb.json", "1"},
        {"dollar", "PUT", "/Museum/a%24b.json", "1"},
        {"hash", "PUT", "/Museum/a%23b.json", "1"},
        {"brackets", "PUT", "/Museum/a%5Bb%5D.json", "1"},
        {"encoded slash", "PUT", "/Museum/a%2Fb.json", "1"},
        {"control character", "PUT", "/Museum/a%01b.json", "1"},
        {"DEL", "PUT", "/Museum/a%7Fb.json", "1"},
        {"right-to-left override", "PUT", "/Museum/a%E2%80%AEb.json", "1"},
        {"next line", "PUT", "/Museum/a%C2%85b.json", "1"},
        {"noncharacter", "PUT", "/Museum/a%EF%BF%BFb.json", "1"},
        {"invalid UTF-8", "PUT", "/Museum/a%FFb.json", "1"},
        {"broken escape", "PUT", "/Museum/a%G1.json", "1"},
        {"key over 768 bytes", "PUT", "/Museum/" + longKey + ".json", "1"},
        {"read of a bad path", "GET", "/Museum/a%24b.json", ""},
        {"bad key in the data", "PUT", "/Museum/ok.json", R"({"a.b":1})"},
        {"bad key in a patch", "PATCH", "/Museum.json", R"({"ok/a#b":1})"},
        {"malformed JSON", "PUT", "/Museum/ok.json", R"({"a":)"},
        {"patch of a non-object", "PATCH", "/Museum.json", "[1,2]"},
        {"data too deep", "PUT", "/Museum/ok.json", std::string(40, '[') + std::string(40, ']')},
    };
    // The empty path reads the whole tree, so a stray write anywhere would show in the comparison
    // after the loop.
    const json before = *emulator->GetDatabase("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sent with the admin key, so a refusal cannot be put down to missing rights.
        auto result = Send(c.method, c.path + AsAdmin(), c.body);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400) << result->body;
        const json body = json::parse(result->body, nullptr, false);
        EXPECT_TRUE(body.contains("error") && body["error"].is_string()) << result->body;
    }
    EXPECT_EQ(*emulator->GetDatabase(""), before);

    // The longest accepted key, one byte under the refused 769; the .json suffix does not count
    // towards it. This comes after the tree comparison because it does write.
    auto longest = Send("PUT", "/Museum/" + std::string(768, 'k') + ".json" + AsAdmin(), "1");
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->status, 200);
}

TEST_F(EmulatorDatabase, CppSeedingChecksKeysToo) {
    std::string error;
    EXPECT_FALSE(emulator->PutDatabase("Museum/a.b", 1, &error));
    EXPECT_FALSE(error.empty());
    // Here the path is fine and the bad key sits inside the value.
    EXPECT_FALSE(emulator->PutDatabase("Museum", json{{"x$", 1}}, &error));
    // The byte 0xFF never occurs in valid UTF-8, so this string value is refused although its path
    // is valid.
    EXPECT_FALSE(emulator->PutDatabase("Museum/name", "not UTF-8 \xFF", &error));
    EXPECT_EQ(emulator->GetDatabase("Museum/a.b"), std::nullopt);
    EXPECT_TRUE(emulator->PatchDatabase("Museum", json{{"Visitors", 3}}));
    EXPECT_EQ(emulator->GetDatabase("Museum/Visitors"), json(3));
    // The patch added Visitors beside Halls, so the seeded floor is still there.
    EXPECT_EQ(emulator->GetDatabase("Museum/Halls/hall1/floor"), json(1));
}

}  // namespace
}  // namespace sdk::cloud::emulator_testing
