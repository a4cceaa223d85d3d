// Typed JSON requests against a small server on loopback: parsed answers, and every way a request
// fails reaching whoever awaits it.

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <thread>

#include "cloud/NetworkController.h"
#include "engine/Engine.h"
#include "tests/engine/web/LoopbackPeers.h"
#include "tests/support/EngineFixture.h"

namespace {

using UtilModule::Network::HttpRequestException;

// Sends typed requests to a loopback server and checks whether the returned task holds a parsed
// value or the right exception. Each route in the fixture produces one outcome, such as a good
// answer, an error status, broken JSON or an answer held back by a gate. A test hands its task to
// Await, which ticks the player until the task completes or a limit passes, and then inspects it.
struct Exhibit {
    std::string name;
    int count = 0;
};
// The JSON library finds this by argument-dependent lookup, so it must stay in the namespace of
// Exhibit. An absent key or a wrong type throws, so the default count never stands in for a
// missing one; unknown keys are ignored.
void from_json(const engine::Json& json, Exhibit& exhibit) {
    json.at("name").get_to(exhibit.name);
    json.at("count").get_to(exhibit.count);
}

class ExhibitClient : public UtilModule::Network::NetworkController {
public:
    double timeoutSeconds = UtilModule::Network::kRequestTimeoutSeconds;
    UtilModule::Network::INetworkRequest& requests() { return *networkRequest; }

protected:
    // Reads the field on each call, so a test can shorten the limit after the client has been
    // built.
    double RequestTimeoutSeconds() const override { return timeoutSeconds; }
};

class NetworkControllerTest : public testing_support::EngineTest {
protected:
    NetworkControllerTest() {
        server_.server.Get("/exhibit", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"name": "m-bs-18", "count": 3, "extra": true})", "application/json");
        });
        server_.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            // The body is a valid Exhibit, so only the status can make this request fail.
            res.status = 404;
            res.set_content(R"({"name": "x", "count": 1})", "application/json");
        });
        server_.server.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"name": "m-bs-18", "cou)", "application/json");
        });
        server_.server.Get("/wrong-shape", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"name": 18})", "application/json");
        });
        server_.server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Holds the answer back until the gate opens, which leaves the client's own time limit
            // to end the request.
            slow_.Pass();
            res.set_content(R"({"name": "late", "count": 0})", "application/json");
        });
        // Reports what the server received: content type and body joined by "|" in name, the
        // body's length in bytes in count.
        server_.server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            const engine::Json answer = {{"name", req.get_header_value("Content-Type") + "|" + req.body},
                                         {"count", static_cast<int>(req.body.size())}};
            res.set_content(answer.dump(), "application/json");
        });
        server_.server.set_keep_alive_max_count(
            1);  // no idle connection of the shared transport holds up the stop
        // The routes are all registered before the server starts to answer.
        server_.Start();
    }
    // A destructor body runs before the members are destroyed, so a handler still held in /slow is
    // released before server_ is torn down.
    ~NetworkControllerTest() override { slow_.Open(); }

    // Ticking happens on this thread, and the 1 ms sleep leaves other threads time to work. The 20
    // seconds are real time, not player time. When they run out the expectation fails and the
    // unfinished task is still returned, so callers check its state.
    template <typename T>
    engine::Task<T> Await(engine::Task<T> task) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!task.IsCompleted() && std::chrono::steady_clock::now() < limit) {
            player().Tick(1.0 / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(task.IsCompleted());
        return task;
    }

    engine::testing::LoopbackHttpServer server_;
    engine::testing::Gate slow_;
    ExhibitClient client_;
};

TEST_F(NetworkControllerTest, GetParsesTheJsonAnswerIntoTheType) {
    const auto task = Await(client_.requests().Get<Exhibit>(server_.Url("/exhibit")));
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(task.Result().name, "m-bs-18");
    EXPECT_EQ(task.Result().count, 3);

    // Asking for engine::Json bypasses from_json, so the extra key that Exhibit drops is visible
    // here.
    const auto json = Await(client_.Get<engine::Json>(server_.Url("/exhibit")));
    EXPECT_EQ(json.Result()["extra"], true);
}

TEST_F(NetworkControllerTest, PostSendsTheContentAsPlainUtf8Text) {
    const std::string content = R"({"looks": "like json", "text": "한글"})";
    const auto task = Await(client_.requests().Post<Exhibit>(server_.Url("/echo"), content));
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(task.Result().name, "text/plain; charset=utf-8|" + content);
    // size() counts bytes, not letters: each of the two Korean letters takes 3 bytes in UTF-8.
    EXPECT_EQ(task.Result().count, static_cast<int>(content.size()));
}

TEST_F(NetworkControllerTest, FailuresReachTheAwaiterAsTheirError) {
    struct Case {
        std::string address;
        long status;  // of an HttpRequestException; -1: a JSON error instead
        engine::HttpErrorKind kind;
    };
    // Status 0 goes with requests that got no HTTP answer, and kind then tells why. A 404 is a
    // completed exchange, so its kind is None. Rows with -1 do not use kind.
    const Case cases[] = {
        {server_.Url("/missing"), 404, engine::HttpErrorKind::None},
        {server_.Url("/broken"), -1, engine::HttpErrorKind::None},
        {server_.Url("/wrong-shape"), -1, engine::HttpErrorKind::None},
        {"http://127.0.0.1:" + std::to_string(engine::testing::ClosedPort()) + "/x", 0,
         engine::HttpErrorKind::ConnectionFailed},
        {"not an address", 0, engine::HttpErrorKind::Other},
        {"ftp://127.0.0.1/file", 0, engine::HttpErrorKind::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto task = Await(client_.Get<Exhibit>(c.address));
        ASSERT_TRUE(task.IsFaulted());
        // Rethrowing gives access to the type of the stored exception. An HttpRequestException in
        // a -1 row fails on its status, and a JSON error in any other row fails on the -1 check.
        try {
            std::rethrow_exception(task.Exception());
        } catch (const HttpRequestException& e) {
            EXPECT_EQ(e.StatusCode(), c.status) << e.what();
            EXPECT_EQ(e.Kind(), c.kind) << e.what();
        } catch (const engine::JsonError& e) {
            EXPECT_EQ(c.status, -1) << e.what();
        } catch (...) {
            ADD_FAILURE() << "an unexpected error";
        }
    }
}

TEST_F(NetworkControllerTest, ARequestSlowerThanTheTimeOutFails) {
    // Far below the 20 seconds of Await, so the request's own limit is what ends it.
    client_.timeoutSeconds = 0.3;
    const auto task = Await(client_.Get<Exhibit>(server_.Url("/slow")));
    ASSERT_TRUE(task.IsFaulted());
    try {
        std::rethrow_exception(task.Exception());
    } catch (const HttpRequestException& e) {
        EXPECT_EQ(e.Kind(), engine::HttpErrorKind::TimedOut) << e.what();
    } catch (...) {
        ADD_FAILURE() << "an unexpected error";
    }
}

}  // namespace
