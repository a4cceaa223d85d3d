// Fault injection as a client sees it: a given status, a delay, a dropped connection; from C++ and from the
// admin endpoint.

#include "EmulatorFixture.h"

namespace sdk::cloud::emulator_testing {
namespace {

class EmulatorFaults : public EmulatorTest {
protected:
    void SetUp() override {
        EmulatorTest::SetUp();
        user = SignUp();
        ASSERT_TRUE(emulator->PutObject("TransformData/hall.json", "{}"));
    }

    httplib::Result Metadata() { return Client().Get(ObjectPath("TransformData/hall.json"), Auth(user)); }

    Session user;
};

TEST(FaultPatterns, MatchMethodAndGlobOnThePath) {
    struct Case {
        std::string method, pattern, requestMethod, path;
        bool hit;
    };
    const std::vector<Case> cases{
        {"", "/v0/b/*", "GET", "/v0/b/bucket/o/TransformData/x.json", true},
        {"", "/v0/b/*/o/TransformData/*", "GET", "/v0/b/bucket/o/TransformData/x.json", true},
        {"", "/v0/b/*/o/TransformData/*", "GET", "/v0/b/bucket/o/ImageTargetList/x.json", false},
        {"", "*.json", "GET", "/Museum/Halls.json", true},
        {"", "/Museum/Hall?.json", "GET", "/Museum/Hall1.json", true},
        {"", "/Museum/Hall?.json", "GET", "/Museum/Hall12.json", false},
        {"", "/Museum", "GET", "/Museum.json", false},
        {"POST", "*", "GET", "/Museum.json", false},
        {"POST", "*", "POST", "/Museum.json", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern + " " + c.path);
        FaultInjector faults;
        faults.Add(Fault::Answer(c.pattern, 500).OnMethod(c.method));
        EXPECT_EQ(faults.Take(c.requestMethod, c.path).has_value(), c.hit);
    }
}

TEST(FaultPatterns, CountedFaultsExpireAndFirstAddedWins) {
    FaultInjector faults;
    faults.Add(Fault::Answer("/a*", 500).Times(2));
    faults.Add(Fault::Answer("/a*", 503));
    EXPECT_EQ(faults.Take("GET", "/a")->status, 500);
    EXPECT_EQ(faults.Take("GET", "/a")->status, 500);
    EXPECT_EQ(faults.Take("GET", "/a")->status, 503);
    EXPECT_EQ(faults.List().size(), 1u);
}

TEST_F(EmulatorFaults, AnInjectedStatusIsAnsweredThenTheRealServiceResumes) {
    emulator->faults().Add(
        Fault::Answer("/v0/b/*", 503, R"({"error":{"code":503,"message":"Service Unavailable"}})")
            .OnMethod("GET")
            .Times(1));
    auto faulted = Metadata();
    ASSERT_TRUE(faulted);
    EXPECT_EQ(faulted->status, 503);
    EXPECT_EQ(json::parse(faulted->body)["error"]["code"], 503);
    auto healthy = Metadata();
    ASSERT_TRUE(healthy);
    EXPECT_EQ(healthy->status, 200);
}

TEST_F(EmulatorFaults, ADroppedConnectionGivesTheClientNoAnswer) {
    const auto id = emulator->faults().Add(Fault::Drop("/v0/b/*"));
    auto dropped = Metadata();
    EXPECT_FALSE(dropped);
    EXPECT_EQ(dropped.error(), httplib::Error::Read);
    emulator->faults().Remove(id);
    auto healthy = Metadata();
    ASSERT_TRUE(healthy);
    EXPECT_EQ(healthy->status, 200);
}

TEST_F(EmulatorFaults, ADelayOutlastsTheClientsPatienceAndStopCutsItShort) {
    emulator->faults().Add(Fault::Delay("/v0/b/*", std::chrono::minutes(2)));
    auto client = Client();
    client.set_read_timeout(1, 0);
    auto late = client.Get(ObjectPath("TransformData/hall.json"), Auth(user));
    EXPECT_FALSE(late);
    EXPECT_EQ(late.error(), httplib::Error::Read);

    // A second delayed request is still waiting server-side; Stop must not sit out its two minutes.
    std::thread waiting([&] { Client().Get(ObjectPath("TransformData/hall.json"), Auth(user)); });
    const bool arrived = WaitForLogCount("fault on GET", 2);
    const auto before = std::chrono::steady_clock::now();
    emulator->Stop();
    const auto stopping = std::chrono::steady_clock::now() - before;
    waiting.join();
    EXPECT_TRUE(arrived);
    EXPECT_LT(stopping, std::chrono::minutes(1));
    EXPECT_FALSE(emulator->running());
}

TEST_F(EmulatorFaults, ADelayedAnswerStillArrives) {
    emulator->faults().Add(Fault::Answer("/v0/b/*", 500).After(std::chrono::milliseconds(50)));
    auto result = Metadata();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 500);
}

TEST_F(EmulatorFaults, TheAdminEndpointSetsListsAndClearsFaults) {
    const std::string fault = R"({"method":"GET","path":"/v0/b/*","status":500,"body":"boom"})";
    auto refused =
        Client().Post("/emulator/v1/faults", {{"X-Emulator-Admin-Key", "wrong"}}, fault, "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    ASSERT_TRUE(Metadata());
    EXPECT_EQ(Metadata()->status, 200);

    for (const std::string& bad :
         {std::string("{"), std::string(R"({"path":"/x"})"), std::string(R"({"path":"/x","status":99})"),
          std::string(R"({"path":"/x","status":500,"drop":true})"),
          std::string(R"({"path":"/x","status":500,"colour":"red"})")}) {
        SCOPED_TRACE(bad);
        auto result = Client().Post("/emulator/v1/faults", AdminHeader(), bad, "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400);
    }

    auto added = Client().Post("/emulator/v1/faults", AdminHeader(), fault, "application/json");
    ASSERT_TRUE(added);
    ASSERT_EQ(added->status, 200) << added->body;
    EXPECT_EQ(json::parse(added->body)["ids"].size(), 1u);
    auto listed = Client().Get("/emulator/v1/faults", AdminHeader());
    ASSERT_TRUE(listed);
    EXPECT_EQ(json::parse(listed->body)["faults"][0]["path"], "/v0/b/*");

    auto faulted = Metadata();
    ASSERT_TRUE(faulted);
    EXPECT_EQ(faulted->status, 500);
    EXPECT_EQ(faulted->body, "boom");
    // Admin paths are never faulted, so a test can always clear what it set.
    auto cleared = Client().Delete("/emulator/v1/faults", AdminHeader());
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->status, 200);
    EXPECT_EQ(Metadata()->status, 200);

    auto drop = Client().Post("/emulator/v1/faults", AdminHeader(), R"({"path":"*","drop":true})",
                              "application/json");
    ASSERT_TRUE(drop);
    EXPECT_FALSE(Metadata());
    EXPECT_EQ(Client().Delete("/emulator/v1/faults", AdminHeader())->status, 200);
}

}  // namespace
}  // namespace sdk::cloud::emulator_testing
