#include "engine/web/HttpTransport.h"

#include "engine/web/Url.h"
#include "tests/engine/web/LoopbackPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

namespace engine {
namespace {

using testing::ClosedPort;
using testing::Gate;
using testing::LoopbackHttpServer;
using testing::RawSocketServer;

constexpr std::size_t kBigBody = 1024 * 1024;

// Collects every onDone call, so tests can wait for the first and check there was only one.
class Completion {
public:
    std::function<void(HttpResponse)> Callback() {
        return [state = state_](HttpResponse response) {
            std::lock_guard lock(state->mutex);
            state->responses.push_back(std::move(response));
            state->changed.notify_all();
        };
    }
    // The first response; a default (status 0, error None) one with a test failure if none came.
    HttpResponse Wait() const {
        std::unique_lock lock(state_->mutex);
        if (!state_->changed.wait_for(lock, std::chrono::seconds(20),
                                      [&] { return !state_->responses.empty(); })) {
            ADD_FAILURE() << "no completion";
            return {};
        }
        return state_->responses.front();
    }
    std::size_t calls() const {
        std::lock_guard lock(state_->mutex);
        return state_->responses.size();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<HttpResponse> responses;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

HttpRequest Request(std::string url, std::string method = "GET") {
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    return request;
}

class HttpTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = http.server;
        s.set_keep_alive_max_count(1000);
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Reply", "yes");
            res.set_content("hello", "text/plain");
        });
        const auto echo = [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Seen-Token", req.get_header_value("X-Token"));
            res.set_header("X-Seen-Type", req.get_header_value("Content-Type"));
            res.set_content(req.method + " " + req.body, "text/plain");
        };
        s.Post("/echo", echo).Put("/echo", echo).Patch("/echo", echo).Delete("/echo", echo);
        s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("status body", "text/plain");
        });
        s.Get("/redirect",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            slowGate.Pass();
            res.set_content("late", "text/plain");
        });
        s.Get(R"(/count/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(portsMutex);
                clientPorts.insert(req.remote_port);
            }
            countGate.Pass();
            res.set_content(req.matches[1], "text/plain");
        });
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(kBigBody, 'b'), "application/octet-stream");
        });
        // Sends the first half, then waits until the client reports it before sending the rest.
        s.Get("/halves", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kBigBody, "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == kBigBody / 2) halfGate.Pass();
                                         const std::string piece(kBigBody / 16, 'h');
                                         sink.write(piece.data(), piece.size());
                                         return true;
                                     });
        });
        s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
                const std::string piece(600, 'c');
                sink.write(piece.data(), piece.size());
                sink.write(piece.data(), piece.size());
                sink.done();
                return true;
            });
        });
        http.Start();
        transport = std::make_unique<HttpTransport>();
    }

    void TearDown() override {
        slowGate.Open();
        countGate.Open();
        halfGate.Open();
        transport.reset();
        http.Stop();
    }

    HttpResponse Fetch(HttpRequest request, HttpTransport* through = nullptr) {
        Completion done;
        (through ? *through : *transport).Send(std::move(request), done.Callback());
        return done.Wait();
    }

    LoopbackHttpServer http;
    Gate slowGate;
    Gate countGate;
    Gate halfGate;
    std::mutex portsMutex;
    std::set<int> clientPorts;
    std::unique_ptr<HttpTransport> transport;
};

TEST_F(HttpTransportTest, GetReturnsStatusBodyAndHeadersAsReceived) {
    for (HttpTransport* through : {transport.get(), &HttpTransport::Shared()}) {
        HttpRequest request = Request(http.Url("/hello"));
        // The shared transport outlives this server; an idle kept-alive connection would hold up its stop.
        if (through != transport.get()) request.headers.emplace_back("Connection", "close");
        const HttpResponse r = Fetch(std::move(request), through);
        EXPECT_TRUE(r.ok()) << r.errorMessage;
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "hello");
        EXPECT_EQ(r.Header("x-REPLY"), "yes");
        EXPECT_EQ(r.Header("X-Absent"), std::nullopt);
        EXPECT_NE(std::find(r.headers.begin(), r.headers.end(),
                            std::pair<std::string, std::string>("X-Reply", "yes")),
                  r.headers.end());
    }
    EXPECT_EQ(transport->inFlight(), 0u);
}

TEST_F(HttpTransportTest, HeadAnswersWithoutBody) {
    const HttpResponse r = Fetch(Request(http.Url("/hello"), "HEAD"));
    EXPECT_TRUE(r.ok()) << r.errorMessage;
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(r.Header("Content-Length"), "5");
}

TEST_F(HttpTransportTest, BodyAndHeadersReachTheServerForEveryBodyMethod) {
    struct Case {
        std::string method;
        std::string body;
        std::string contentType;  // empty: none given
    };
    const Case cases[] = {
        {"POST", "{\"a\":1}", "application/json"},
        {"POST", std::string(2 * kBigBody, 'p'), ""},
        {"PUT", "put bytes", "application/octet-stream"},
        {"PATCH", "{\"b\":2}", "application/json"},
        {"DELETE", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " with " + std::to_string(c.body.size()) + " bytes");
        HttpRequest request = Request(http.Url("/echo"), c.method);
        request.body = c.body;
        request.headers.emplace_back("X-Token", "t-123");
        if (!c.contentType.empty()) request.headers.emplace_back("Content-Type", c.contentType);
        const HttpResponse r = Fetch(std::move(request));
        EXPECT_TRUE(r.ok()) << r.errorMessage;
        EXPECT_EQ(r.body, c.method + " " + c.body);
        EXPECT_EQ(r.Header("X-Seen-Token"), "t-123");
        EXPECT_EQ(r.Header("X-Seen-Type"), c.contentType);
    }
}

TEST_F(HttpTransportTest, HttpErrorStatusesAreAnswersNotTransportErrors) {
    const struct {
        long status;
        bool ok;
    } cases[] = {{201, true}, {404, false}, {500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const HttpResponse r = Fetch(Request(http.Url("/status/" + std::to_string(c.status))));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.error, HttpErrorKind::None) << r.errorMessage;
        EXPECT_EQ(r.body, "status body");
        EXPECT_EQ(r.ok(), c.ok);
    }
}

TEST_F(HttpTransportTest, RedirectsAreFollowedOnlyWhenAsked) {
    EXPECT_EQ(Fetch(Request(http.Url("/redirect"))).status, 302);

    HttpTransport following(HttpTransport::Options{.followRedirects = true});
    const HttpResponse r = Fetch(Request(http.Url("/redirect")), &following);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "hello");
    EXPECT_EQ(r.Header("Location"), std::nullopt);  // headers are the final answer's only
}

TEST_F(HttpTransportTest, AnswerSlowerThanTheTimeOutTimesOut) {
    HttpRequest request = Request(http.Url("/slow"));
    request.timeoutSeconds = 0.3;
    const HttpResponse r = Fetch(std::move(request));
    EXPECT_EQ(r.error, HttpErrorKind::TimedOut) << r.errorMessage;
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.ok());
}

TEST(HttpTransportPeerTest, BrokenPeersAreConnectionFailures) {
    RawSocketServer silent("", false);
    RawSocketServer cutShort("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this", false);
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"refused", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x"},
        {"closed without answer", silent.Url("/x")},
        {"closed mid-body", cutShort.Url("/x")},
    };
    HttpTransport transport;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Completion done;
        transport.Send(Request(c.url), done.Callback());
        const HttpResponse r = done.Wait();
        EXPECT_EQ(r.error, HttpErrorKind::ConnectionFailed) << r.errorMessage;
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(r.errorMessage.empty());
    }
}

TEST_F(HttpTransportTest, BodiesOverTheLimitAreTooLarge) {
    HttpTransport limited(HttpTransport::Options{.maxBodyBytes = 1000});
    for (const char* path : {"/big", "/chunked"}) {  // announced length, then one found out while reading
        SCOPED_TRACE(path);
        const HttpResponse r = Fetch(Request(http.Url(path)), &limited);
        EXPECT_EQ(r.error, HttpErrorKind::TooLarge) << r.errorMessage;
        EXPECT_TRUE(r.body.empty());
    }
    EXPECT_TRUE(Fetch(Request(http.Url("/hello")), &limited).ok());
}

TEST_F(HttpTransportTest, FiftyRequestsInFlightAtOnceAllCompleteOverReusedConnections) {
    constexpr int kRequests = 50;
    constexpr long kConnections = 4;
    HttpTransport capped(HttpTransport::Options{.maxConnectionsPerHost = kConnections});
    std::vector<Completion> done(kRequests);
    for (int i = 0; i < kRequests; ++i) {
        capped.Send(Request(http.Url("/count/" + std::to_string(i))), done[i].Callback());
    }
    ASSERT_TRUE(countGate.WaitForArrivals(static_cast<int>(kConnections)));
    EXPECT_EQ(capped.inFlight(), static_cast<std::size_t>(kRequests));
    countGate.Open();

    for (int i = 0; i < kRequests; ++i) {
        const HttpResponse r = done[i].Wait();
        EXPECT_TRUE(r.ok()) << i << ": " << r.errorMessage;
        EXPECT_EQ(r.body, std::to_string(i));
    }
    EXPECT_EQ(capped.inFlight(), 0u);
    std::lock_guard lock(portsMutex);
    EXPECT_LE(clientPorts.size(), static_cast<std::size_t>(kConnections));
}

TEST_F(HttpTransportTest, ProgressGrowsToTheWholeBody) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;  // written on the worker, read after onDone
    HttpRequest request = Request(http.Url("/halves"));
    request.onProgress = [&](std::uint64_t received, std::uint64_t total) {
        seen.emplace_back(received, total);
        if (received >= kBigBody / 2) halfGate.Open();
    };
    const HttpResponse r = Fetch(std::move(request));
    ASSERT_TRUE(r.ok()) << r.errorMessage;
    EXPECT_EQ(r.body.size(), kBigBody);

    ASSERT_GE(seen.size(), 2u);
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i].first, seen[i - 1].first);
    EXPECT_EQ(seen.back().first, kBigBody);
    for (const auto& [received, total] : seen) EXPECT_EQ(total, kBigBody);
}

TEST_F(HttpTransportTest, CancelCompletesOnceWithCancelled) {
    Completion reached;  // cancelled while the server holds it
    const auto reachedId = transport->Send(Request(http.Url("/slow")), reached.Callback());
    ASSERT_TRUE(slowGate.WaitForArrivals(1));
    transport->Cancel(reachedId);
    EXPECT_EQ(reached.Wait().error, HttpErrorKind::Cancelled);

    Completion queued;  // cancelled before the worker may even have started it
    transport->Cancel(transport->Send(Request(http.Url("/slow")), queued.Callback()));
    EXPECT_EQ(queued.Wait().error, HttpErrorKind::Cancelled);

    transport->Cancel(reachedId);  // already done: ignored
    EXPECT_TRUE(Fetch(Request(http.Url("/hello"))).ok());
    transport.reset();
    EXPECT_EQ(reached.calls(), 1u);
    EXPECT_EQ(queued.calls(), 1u);
}

TEST_F(HttpTransportTest, WaitUntilIdleReturnsOnceEveryAnswerIsHandedOn) {
    using Clock = std::chrono::steady_clock;
    EXPECT_TRUE(transport->WaitUntilIdle(Clock::now())) << "nothing sent: idle at once";
    Completion held;
    transport->Send(Request(http.Url("/slow")), held.Callback());
    ASSERT_TRUE(slowGate.WaitForArrivals(1));
    EXPECT_FALSE(transport->WaitUntilIdle(Clock::now())) << "the server still holds the request";
    slowGate.Open();
    EXPECT_TRUE(transport->WaitUntilIdle(Clock::now() + std::chrono::seconds(30)));
    EXPECT_EQ(held.calls(), 1u) << "idle only after onDone returned";
}

TEST(HttpTransportPeerTest, DestroyingTheTransportCancelsAStuckRequest) {
    RawSocketServer stuck("", true);
    auto transport = std::make_unique<HttpTransport>();
    HttpRequest request = Request(stuck.Url("/never"));
    request.timeoutSeconds = 0;
    Completion done;
    transport->Send(std::move(request), done.Callback());
    ASSERT_EQ(stuck.firstRequest().wait_for(std::chrono::seconds(20)), std::future_status::ready);

    transport.reset();
    ASSERT_EQ(done.calls(), 1u);  // the destructor waits for every onDone
    EXPECT_EQ(done.Wait().error, HttpErrorKind::Cancelled);
}

TEST_F(HttpTransportTest, ShutdownIsIdempotentAndLaterSendsCompleteAtOnceWithCancelled) {
    Completion pending;
    transport->Send(Request(http.Url("/slow")), pending.Callback());
    transport->Shutdown();
    EXPECT_EQ(pending.calls(), 1u);
    transport->Shutdown();

    Completion late;
    transport->Send(Request(http.Url("/hello")), late.Callback());
    ASSERT_EQ(late.calls(), 1u);
    EXPECT_EQ(late.Wait().error, HttpErrorKind::Cancelled);
    EXPECT_EQ(transport->inFlight(), 0u);
}

TEST_F(HttpTransportTest, ErrorMessagesKeepSecretsOutOfTheUrl) {
    const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort());
    const std::string slow = "http://127.0.0.1:" + std::to_string(http.port());
    for (const std::string& url :
         {refused + "/path?token=SECRET&key=K3Y#frag", slow + "/slow?auth=SECRET",
          "http://user:SECRET@127.0.0.1:" + std::to_string(ClosedPort()) + "/p?x=K3Y"}) {
        SCOPED_TRACE(RedactUrl(url));
        HttpRequest request = Request(url);
        request.timeoutSeconds = 0.3;
        const HttpResponse r = Fetch(std::move(request));
        ASSERT_NE(r.error, HttpErrorKind::None);
        EXPECT_NE(r.errorMessage.find(RedactUrl(url)), std::string::npos) << r.errorMessage;
        EXPECT_EQ(r.errorMessage.find("SECRET"), std::string::npos) << r.errorMessage;
        EXPECT_EQ(r.errorMessage.find("K3Y"), std::string::npos) << r.errorMessage;
    }
}

TEST_F(HttpTransportTest, BadRequestsAreErrorValues) {
    struct Case {
        const char* name;
        HttpRequest request;
    };
    std::vector<Case> cases;
    cases.push_back({"unknown method", Request(http.Url("/hello"), "BREW")});
    cases.push_back({"header with a line break", Request(http.Url("/hello"))});
    cases.back().request.headers.emplace_back("X-Evil", "a\r\nX-Injected: 1");
    cases.push_back({"not http", Request("file:///etc/hostname")});
    cases.push_back({"empty url", Request("")});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResponse r = Fetch(std::move(c.request));
        EXPECT_EQ(r.error, HttpErrorKind::Other) << r.errorMessage;
        EXPECT_FALSE(r.errorMessage.empty());
    }
}

}  // namespace
}  // namespace engine
