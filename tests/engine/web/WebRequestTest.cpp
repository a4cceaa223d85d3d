// Web requests awaited from routines and HTTP tasks, against a real server on loopback.

#include "engine/Engine.h"
#include "engine/web/HttpClient.h"
#include "engine/web/WebRequest.h"
#include "tests/engine/web/WebRequestFixture.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::WebRequest;

// Adds three routes to the loopback server: a large body, a 404, and an answer held back by the
// gate so that a test can act while a request is in flight.
class WebRequestTest : public engine::testing::WebRequestFixture {
protected:
    WebRequestTest() {
        server.server.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(200000, 'x'), "application/octet-stream");
        });
        server.server.Get("/missing",
                          [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        server.server.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            // Blocks a server thread until the gate opens or the default 20 seconds pass; the
            // answer is sent in either case.
            gate.Pass();
            res.set_content("late", "text/plain");
        });
        server.Start();
    }
    // gate is a member of this class and is destroyed before the base's server, so the base's own
    // stop would come too late for a handler still using it.
    ~WebRequestTest() override {
        // Opened first, because Stop() joins the server thread and a handler waiting in Pass()
        // would hold up that join.
        gate.Open();
        server.Stop();  // before the gate goes
    }
    std::unique_ptr<WebRequest> Get(std::string url) {
        auto request = WebRequest::Get(std::move(url));
        request->SetTransport(&transport);
        return request;
    }
    engine::testing::Gate gate;
};

TEST_F(WebRequestTest, ARoutineWaitsForTheDownloadAndReadsTheResultKind) {
    struct Outcome {
        WebRequest::Result result = WebRequest::Result::InProgress;
        long code = 0;
        std::size_t size = 0;
        float progress = 0;
        bool done = false;
    };
    // A 404 is an answer and keeps its code, while a refused connection has none and reports 0.
    // The last row relies on nothing listening on loopback port 1.
    const std::vector<std::tuple<std::string, WebRequest::Result, long>> cases = {
        {server.Url("/ok"), WebRequest::Result::Success, 200},
        {server.Url("/missing"), WebRequest::Result::ProtocolError, 404},
        {"http://127.0.0.1:1/closed", WebRequest::Result::ConnectionError, 0},
    };
    for (const auto& [url, expected, code] : cases) {
        SCOPED_TRACE(url);
        Outcome out;
        // The closure holds the captures for the coroutine, so it must outlive the routine's last
        // resume.
        auto fetch = [this, &out, url = url]() -> engine::Routine {
            auto request = Get(url);
            co_await request->SendWebRequest();
            out = {request->result(), request->responseCode(), request->data().size(),
                   request->downloadProgress(), true};
        };
        host->StartCoroutine(fetch());
        ASSERT_TRUE(Frames([&] { return out.done; }));
        EXPECT_EQ(out.result, expected);
        EXPECT_EQ(out.code, code);
        if (expected == WebRequest::Result::Success) {
            EXPECT_EQ(out.size, 200000u);
            EXPECT_EQ(out.progress, 1.0f);
        }
    }
}

TEST_F(WebRequestTest, DestroyingAPendingRequestAbortsItWithoutACallback) {
    auto request = Get(server.Url("/held"));
    auto operation = request->SendWebRequest();
    // Waits until the handler has been entered; otherwise the request might be dropped before it
    // reached the server.
    ASSERT_TRUE(gate.WaitForArrivals(1));
    // Only the request goes. The operation is still held here, so its state can be checked
    // afterwards.
    request.reset();
    // The transport lets go of the transfer while the server still holds its answer: it was aborted.
    ASSERT_TRUE(Frames([&] { return transport.inFlight() == 0; }));
    // Lets the handler finish, then gives a late completion ten frames to show itself. The
    // operation must stay unfinished and nothing may be left queued for the main thread.
    gate.Open();
    player().RunFrames(10);
    EXPECT_FALSE(operation->isDone());
    EXPECT_EQ(engine::MainThread::pendingCount(), 0u);
}

TEST_F(WebRequestTest, HttpTaskResumesOnTheMainThreadWithTheStatus) {
    engine::HttpClient client(&transport);
    auto task = client.GetAsync(server.Url("/missing"), 5.0);
    ASSERT_TRUE(Frames([&] { return task.IsCompleted(); }));
    EXPECT_EQ(task.Result().status, 404);
    // At this level a 404 is a plain status and not an error, unlike the ProtocolError that
    // WebRequest reports for the same route.
    EXPECT_EQ(task.Result().error, engine::HttpErrorKind::None);
}

}  // namespace
