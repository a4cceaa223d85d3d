// Previews of a skinned, animated model from Debian's sample models (simple_skin: a strip bent at its
// middle joint): two times in different poses give different pictures, two times in the same pose the
// same picture, since the framing comes from the asset as imported.

#include "engine/render/AssetPreview.h"

#include <gtest/gtest.h>

#include "engine/content/AssetBundle.h"
#include "engine/content/ModelPack.h"
#include "engine/rendering/Texture2D.h"
#include "support/EngineFixture.h"

namespace {

class AssetPreviewTest : public testing_support::EngineTest {};

double DifferentPixels(const engine::Texture2D& a, const engine::Texture2D& b) {
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const auto p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 6) ++differ;
        }
    return double(differ) / double(a.width() * a.height());
}

TEST_F(AssetPreviewTest, PicturesDifferWhereTheModelMovesAndMatchInTheSamePose) {
    std::string error;
    auto glb = engine::PackModelFile("/usr/share/assimp/models/glTF2/simple_skin/simple_skin.gltf", &error);
    ASSERT_TRUE(glb) << error << " (scripts/install-deps installs assimp-testmodels)";
    auto bundle = engine::AssetBundle::LoadFromMemory(*glb, engine::AssetBundle::DefaultComponentRegistry(),
                                                      &error, "skin");
    ASSERT_TRUE(bundle) << error;
    const engine::GameObject& asset = *bundle->LoadAsset(bundle->GetAllAssetNames().at(0));
    auto at = [&](float time) {
        engine::render::AssetPreviewOptions options;
        options.size = 96;
        options.time = time;
        auto picture = engine::render::RenderAssetPreview(player(), asset, options, &error);
        EXPECT_TRUE(picture) << error;
        return picture;
    };
    const auto rest = at(0), bent = at(1.25f), restAgain = at(2.5f);  // the joint turns 90 degrees, then back
    ASSERT_TRUE(rest && bent && restAgain);
    EXPECT_EQ(rest->width(), 96);
    EXPECT_GT(DifferentPixels(*rest, *bent), 0.05);
    EXPECT_LT(DifferentPixels(*rest, *restAgain), 0.001);
    // The strip stands in the middle of the frame: the centre is drawn, a corner is background.
    const auto centre = rest->GetPixel(48, 48), corner = rest->GetPixel(2, 2);
    EXPECT_NE(int(centre.r) + centre.g + centre.b, int(corner.r) + corner.g + corner.b);
}

}  // namespace
