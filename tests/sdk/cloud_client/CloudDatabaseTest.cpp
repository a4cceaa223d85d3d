// Reading database nodes from the real emulator on loopback: values, missing nodes, refused keys,
// denied reads and the faults of a bad cloud.

#include <gtest/gtest.h>

#include "tests/engine/web/LoopbackPeers.h"
#include "tests/sdk/cloud_client/CloudClientFixture.h"

namespace cloud_client_test {
namespace {

using namespace std::chrono_literals;
using sdk::cloud::CloudErrorKind;
using sdk::cloud::Fault;

// Reads database nodes through the client and compares the values or error kinds with what a
// seeded emulator should give. SetUp starts the cloud and stores a small tree under "newdata";
// each test then signs in, or deliberately does not, before reading. Reads finish on a worker, so
// tests pass the returned task to Await, which keeps the main-thread queue running meanwhile. The
// emulator's request log shows whether a call reached the network, and injected faults stand in
// for a failing cloud.
class CloudDatabaseTest : public CloudClientTest {
protected:
    void SetUp() override {
        // Must come first: it creates the emulator that the next statement writes to.
        CloudClientTest::SetUp();
        ASSERT_TRUE(emulator().PutDatabase("newdata", nlohmann::json::parse(R"({
            "app_menu": {"0": {"home": "https://example.org/bs"}},
            "assets": {"BS": {"17": {"rotation": 90}}},
            "한글 키": {"a b": "spaced"}
        })")));
    }
};

TEST_F(CloudDatabaseTest, ASignedInUserReadsNodesAndAMissingNodeIsNull) {
    SignIn();
    struct Case {
        std::string path;
        engine::Json expected;
    };
    // Leading, doubled and trailing slashes are ignored, so "newdata//assets/BS/17/" reads the
    // same node as "newdata/assets/BS/17". Spaces and Hangul in keys must survive the trip through
    // the URL. A missing node is a successful read of null, not an error.
    const Case cases[] = {
        {"/newdata/app_menu/0", engine::Json::parse(R"({"home": "https://example.org/bs"})")},
        {"newdata/assets/BS/17/rotation", 90},
        {"newdata//assets/BS/17/", engine::Json::parse(R"({"rotation": 90})")},
        {"newdata/한글 키/a b", "spaced"},
        {"newdata/app_menu/9", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto result = Await(cloud().database().GetValueAsync(c.path));
        ASSERT_TRUE(result.ok()) << result.error.message;
        EXPECT_EQ(result.value, c.expected);
    }
    // An empty path reads the root, so the seeded tree appears one level down, under "newdata".
    const auto root = Await(cloud().database().GetValueAsync(""));
    ASSERT_TRUE(root.ok());
    EXPECT_TRUE(root.value["newdata"].contains("assets"));
}

TEST_F(CloudDatabaseTest, KeysTheDatabaseCannotHoldAreRefusedBeforeSending) {
    SignIn();
    // Counted after signing in, so the sign-up request is already included and an unchanged count
    // means that none of the paths was sent.
    const std::size_t sent = Requests().size();
    // Besides forbidden punctuation, the list has a control character, invalid UTF-8 (0xC3 needs a
    // continuation byte, which 0x28 is not) and a key of 769 bytes, one over the database's limit
    // of 768.
    const std::string paths[] = {"newdata/a.b", "newdata/$x", "a#b",        "a[0]",
                                 "a]",          "a/\x01",     "a/\xC3\x28", "a/" + std::string(769, 'k')};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto result = Await(cloud().database().GetValueAsync(path));
        EXPECT_EQ(result.error.kind, CloudErrorKind::InvalidArgument) << result.error.message;
    }
    EXPECT_EQ(Requests().size(), sent);
}

TEST_F(CloudDatabaseTest, AReadWithoutAUserIsDenied) {
    const auto result = Await(cloud().database().GetValueAsync("newdata/app_menu/0"));
    EXPECT_EQ(result.error.kind, CloudErrorKind::PermissionDenied) << result.error.message;
    EXPECT_EQ(result.error.status, 401);
}

TEST_F(CloudDatabaseTest, WithSignInWhenNeededReadsWithoutAUserSignInOneGuestFirst) {
    Relaunch(true);
    std::string error;
    ASSERT_TRUE(emulator().PutDatabase("newdata/app_menu/0", {{"url_homepage", "h"}}, &error)) << error;
    // Both reads start before either is awaited, so the second can arrive while the first still
    // has no user. Awaiting a finished task again just returns its result.
    auto first = cloud().database().GetValueAsync("newdata/app_menu/0");
    auto second = cloud().database().GetValueAsync("newdata/app_menu/0");
    EXPECT_EQ(Await(first).value, (nlohmann::json{{"url_homepage", "h"}})) << Await(first).error.message;
    EXPECT_FALSE(Await(second).error) << Await(second).error.message;
    EXPECT_TRUE(cloud().auth().currentUser().has_value());
    std::size_t signUps = 0;
    for (const auto& line : Requests()) signUps += line.find("accounts:signUp") != std::string::npos ? 1 : 0;
    EXPECT_EQ(signUps, 1u);  // both reads waited for the one sign-up
}

TEST_F(CloudDatabaseTest, FaultsOfTheCloudComeBackAsTheirKind) {
    SignIn();
    struct Case {
        const char* name;
        Fault fault;
        CloudErrorKind kind;
    };
    // Limiting the fault to GET under /newdata keeps it away from the sign-in requests.
    const auto read = [](Fault fault) { return On("GET", "/newdata/*", fault); };
    // Delayed carries status 500, but the client gives up after 0.5 seconds, long before the 3
    // seconds pass, so the expected kind is Timeout and not ServerError.
    const Case cases[] = {
        {"unknown database", read(AnswerWith(404, R"({"error":"Database not found"})")),
         CloudErrorKind::NotFound},
        {"server error", read(AnswerWith(500, R"({"error":"Internal error"})")), CloudErrorKind::ServerError},
        {"unavailable", read(AnswerWith(503)), CloudErrorKind::ServerError},
        {"slower than the time-out", read(Delayed(3000ms)), CloudErrorKind::Timeout},
        {"dropped connection", read(Dropped()), CloudErrorKind::Network},
        {"not JSON", read(AnswerWith(200, "{not json", "text/plain")), CloudErrorKind::BadAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto id = emulator().faults().Add(c.fault);
        const auto result = Await(cloud().database().GetValueAsync("newdata/app_menu/0", 0.5));
        // Removed before the next case, which would otherwise run with two faults matching the
        // same read.
        emulator().faults().Remove(id);
        EXPECT_EQ(result.error.kind, c.kind) << result.error.message;
        EXPECT_FALSE(result.error.message.empty());
    }
    // The cloud is fine again once the faults are gone.
    EXPECT_TRUE(Await(cloud().database().GetValueAsync("newdata/app_menu/0")).ok());
}

TEST_F(CloudDatabaseTest, AnUnreachableDatabaseIsANetworkError) {
    SignIn();
    // The running services were built from the earlier configuration, so the changed address takes
    // effect through Relaunch.
    config_.databaseBase = "http://127.0.0.1:" + std::to_string(engine::testing::ClosedPort());
    Relaunch();
    const auto result = Await(cloud().database().GetValueAsync("newdata"));
    EXPECT_EQ(result.error.kind, CloudErrorKind::Network) << result.error.message;
}

}  // namespace
}  // namespace cloud_client_test
