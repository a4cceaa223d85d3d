// Bundle downloads against a real server on loopback: opened on success, a corrupt body reported as a
// data processing error with the importer's reason.

#include <chrono>

#include "engine/Engine.h"
#include "engine/content/AssetBundleWriter.h"
#include "engine/web/WebRequestAssetBundle.h"
#include "tests/engine/web/WebRequestFixture.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::AssetBundle;
using engine::WebRequest;
using engine::WebRequestAssetBundle;

class WebRequestAssetBundleTest : public engine::testing::WebRequestFixture {
protected:
    WebRequestAssetBundleTest() {
        engine::AssetBundleWriter w;
        const int root = w.AddNode("Panel");
        w.SetPose(root, {0, 1, 2});
        w.AddNode("Frame", root, {{"components", {{{"type", "BoxCollider"}}}}});
        w.AddScene("Panel", {root});
        glb = w.Write();
        // The handlers hold their own bodies: the server's threads may still answer while the fixture's
        // members are being destroyed.
        server.server.Get("/bundles/panel.glb",
                          [body = glb](const httplib::Request&, httplib::Response& res) {
                              res.set_content(body, "model/gltf-binary");
                          });
        server.server.Get("/bundles/corrupt.glb",
                          [body = glb](const httplib::Request&, httplib::Response& res) {
                              res.set_content(body.substr(0, body.size() - 40), "model/gltf-binary");
                          });
        server.Start();
    }
    std::string glb;
};

TEST_F(WebRequestAssetBundleTest, ARoutineGetsTheOpenedBundleOrADataProcessingError) {
    // Carries the results out of the routine, whose request is destroyed when the routine ends.
    struct Outcome {
        WebRequest::Result result = WebRequest::Result::InProgress;
        std::shared_ptr<AssetBundle> bundle;
        std::string error;
        bool done = false;
    };
    const std::vector<std::tuple<std::string, WebRequest::Result>> cases = {
        {"/bundles/panel.glb", WebRequest::Result::Success},
        {"/bundles/corrupt.glb", WebRequest::Result::DataProcessingError},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        Outcome out;
        // The captures live in this closure and not in the coroutine's frame, so fetch has to stay
        // in scope until the routine has finished.
        auto fetch = [this, &out, url = server.Url(path)]() -> engine::Routine {
            auto request = WebRequestAssetBundle::GetAssetBundle(url);
            request->SetTransport(&transport);
            co_await request->SendWebRequest();
            // done is set together with the other fields, so Frames() cannot stop on a half-filled
            // outcome.
            out = {request->result(), request->assetBundle(), request->error(), true};
        };
        host->StartCoroutine(fetch());
        ASSERT_TRUE(Frames([&] { return out.done; }));
        EXPECT_EQ(out.result, expected) << out.error;
        if (expected == WebRequest::Result::Success) {
            ASSERT_NE(out.bundle, nullptr);
            // The expected bundle name is the last segment of the URL, while the asset name is the
            // scene name given to the writer.
            EXPECT_EQ(out.bundle->name(), "panel.glb");
            EXPECT_EQ(out.bundle->GetAllAssetNames(), std::vector<std::string>{"Panel"});
            engine::GameObject* panel = out.bundle->LoadAsset("Panel");
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->transform()->localPosition(), engine::Vector3(0, 1, 2));
            EXPECT_NE(panel->transform()->Find("Frame"), nullptr);
        } else {
            // A body that fails to open must leave no bundle behind, only the reason.
            EXPECT_EQ(out.bundle, nullptr);
            EXPECT_NE(out.error.find("not an asset bundle"), std::string::npos) << out.error;
        }
    }
}

}  // namespace
