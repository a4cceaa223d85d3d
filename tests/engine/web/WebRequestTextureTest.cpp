// Texture downloads against a real server on loopback: decoded on success, refused bodies and HTTP errors
// reported by result kind.

#include <chrono>

#include "engine/Engine.h"
#include "engine/rendering/Texture2D.h"
#include "engine/web/WebRequestTexture.h"
#include "tests/engine/web/WebRequestFixture.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Texture2D;
using engine::WebRequest;
using engine::WebRequestTexture;
using testing_support::EngineTest;

// Runs texture requests as coroutines on the fixture's host against a local HTTP server and checks
// what they report. The constructor encodes the served picture, registers the three routes and
// then starts the server, so a test body begins with everything in place. The test starts one
// coroutine per path, runs frames until that coroutine has copied out its outcome, and then
// compares result kind, texture and error text.
class WebRequestTextureTest : public engine::testing::WebRequestFixture {
protected:
    WebRequestTextureTest() {
        Texture2D image(40, 30);
        // Four different channel values, alpha included, make a swapped or dropped channel visible
        // after the round trip, as 40 x 30 does for swapped sides.
        image.SetPixel(0, 0, engine::Color32(200, 100, 50, 25));
        png = image.EncodeToPNG();
        // The handler holds its own body: the server's threads may still answer while the fixture's members
        // are being destroyed.
        server.server.Get("/image.png", [body = png](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "image/png");
        });
        // The transfer itself succeeds here and only the decoding can fail, which separates
        // DataProcessingError from the ProtocolError of the 404 route.
        server.server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>hello</html>", "text/html");
        });
        server.server.Get("/missing",
                          [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        server.Start();
    }
    std::string png;
};

TEST_F(WebRequestTextureTest, ARoutineGetsTheDecodedTextureOrTheResultKind) {
    struct Outcome {
        WebRequest::Result result = WebRequest::Result::InProgress;
        std::shared_ptr<Texture2D> texture;
        std::string error;
        bool done = false;
    };
    const std::vector<std::tuple<std::string, WebRequest::Result>> cases = {
        {"/image.png", WebRequest::Result::Success},
        {"/page", WebRequest::Result::DataProcessingError},
        {"/missing", WebRequest::Result::ProtocolError},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        Outcome out;
        // The coroutine reads its captures from the closure object and writes to out by reference,
        // so both fetch and out have to live until it has finished; waiting for done below ensures
        // that on the passing path.
        auto fetch = [this, &out, url = server.Url(path)]() -> engine::Routine {
            auto request = WebRequestTexture::GetTexture(url);
            request->SetTransport(&transport);
            co_await request->SendWebRequest();
            out = {request->result(), request->texture(), request->error(), true};
        };
        host->StartCoroutine(fetch());
        ASSERT_TRUE(Frames([&] { return out.done; }));
        EXPECT_EQ(out.result, expected) << out.error;
        if (expected == WebRequest::Result::Success) {
            ASSERT_NE(out.texture, nullptr);
            EXPECT_EQ(out.texture->width(), 40);
            EXPECT_EQ(out.texture->height(), 30);
            EXPECT_EQ(out.texture->GetPixel(0, 0), engine::Color32(200, 100, 50, 25));
        } else {
            EXPECT_EQ(out.texture, nullptr);
            EXPECT_FALSE(out.error.empty());
        }
    }
}

}  // namespace
