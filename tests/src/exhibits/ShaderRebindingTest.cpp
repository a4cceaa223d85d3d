// The shader re-binding pass on real sample bundles: its fall-backs and the contents it treats apart.

#include <string>
#include <vector>

#include "engine/rendering/Renderer.h"
#include "engine/rendering/Shader.h"
#include "engine/ui/Image.h"
#include "exhibits/ArContent_Common.h"
#include "tests/src/exhibits/ExhibitSceneFixture.h"

namespace {

using engine::GameObject;
using exhibit_test::Named;

// Spawns sample contents and compares the shader names, queues and material values that the
// re-binding pass leaves on them. Most expectations are small tables run through Check, which
// finds objects with MatOf and Named. Where a name alone cannot show whether the pass ran, the
// tests look at isRegistered or at the "_Mode" value the pass writes. Contents that share a scene
// are hidden with Lose before the next one is spawned.
std::shared_ptr<engine::Material> MatOf(GameObject* root, const std::string& name) {
    GameObject* object = Named(root, name);
    auto* renderer = object ? object->GetComponent<engine::Renderer>() : nullptr;
    return renderer ? renderer->sharedMaterial() : nullptr;
}

// The object is found by its first match in the tree, and the shader name must match exactly.
struct Expect {
    const char* object;
    const char* shader;
    int queue;  // -1: not checked
};

class ShaderRebindingTest : public exhibit_test::ExhibitSceneTest {
protected:
    // A missing material ends Check through ASSERT_NE, but that returns from this helper only: the
    // rest of the table is skipped while the calling test continues.
    void Check(GameObject* root, const std::vector<Expect>& table) {
        for (const Expect& e : table) {
            auto material = MatOf(root, e.object);
            ASSERT_NE(material, nullptr) << e.object;
            EXPECT_EQ(material->shader()->name(), e.shader) << e.object;
            if (e.queue >= 0) {
                EXPECT_EQ(material->renderQueue(), e.queue) << e.object;
            }
        }
    }
};

// Covers ordinary content, where a shader the app lacks is replaced by a fall-back and one it has
// is kept.
TEST_F(ShaderRebindingTest, CommonContentGetsTheAppsShadersWithTheirFallBacks) {
    GameObject* root = Spawn("m-gy-01");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->GetComponent<vellora::ArContent_Common>(), nullptr);
    Check(root, {
                    {"Kripto", "Legacy Shaders/Particles/Additive", -1},    // "KriptoFX/..."
                    {"SoftMult", "Legacy Shaders/Particles/Additive", -1},  // spaces removed
                    {"AddMultiply", "Legacy Shaders/Particles/~Additive-Multiply", -1},
                    {"Mystery", "Legacy Shaders/Particles/Additive", -1},  // the error shader's fall-back
                    {"Kept", "Legacy Shaders/Particles/VertexLit Blended", -1},  // the app has it
                    {"Plate", "Unlit/Texture", -1},
                    {"Unknown", "Standard", 2450},  // queue kept
                    {"Upper", "Standard", 2460},
                });
    EXPECT_TRUE(MatOf(root, "Unknown")->shader()->isRegistered());
    // A Standard material the pass went over has its "_Mode" written back (0 when it had none).
    EXPECT_TRUE(MatOf(root, "Model")->values().HasFloat("_Mode"));
    // The value 3 has to survive the pass; a reset to the default would give 0.
    EXPECT_EQ(MatOf(root, "Upper")->GetFloat("_Mode"), 3.0f);  // "STANDARD" is Standard in any case
    auto imageShader = [&](const char* name) {
        return Named(root, name)->GetComponent<engine::ui::Image>()->material()->shader()->name();
    };
    EXPECT_EQ(imageShader("Sprite"), "Sprites/Default");
    // The image keeps the error shader, unlike the "Mystery" object above, which gets a fall-back;
    // the pass reports the case in the log, checked next.
    EXPECT_EQ(imageShader("Glow"), engine::Shader::kErrorShaderName);
    EXPECT_TRUE(log_.Contains("m-gy-01(Clone) : Hidden/InternalErrorShader"));
}

// Each content here has its own exception, so objects the pass must change are checked next to
// ones it must leave alone.
TEST_F(ShaderRebindingTest, KimcheonJejuAndThePaintedScreenAreTreatedApart) {
    // m-kc-00: only "Matte Shadow Mask" is re-bound, without its queue.
    GameObject* kc = Spawn("m-kc-00");
    ASSERT_NE(kc, nullptr);
    Check(kc, {{"ShadowCatcher", "Matte Shadow Mask", 2000},
               {"Temple_LOD0", "Standard", -1},
               {"Plate", "Unlit/Texture", -1}});
    // The shader has the same name before and after re-binding, so the table cannot prove the
    // change; being registered shows that it is the app's own.
    EXPECT_TRUE(MatOf(kc, "ShadowCatcher")->shader()->isRegistered());
    EXPECT_FALSE(MatOf(kc, "Temple_LOD0")->values().HasFloat("_Mode")) << "left as the bundle has it";
    Lose("m-kc-00");

    // m-jj-46: no mesh material is touched; particles still are.
    GameObject* jj = Spawn("m-jj-46");
    ASSERT_NE(jj, nullptr);
    Check(jj, {{"Plate", "Unlit/Texture", -1},
               {"Plane", "Unlit/Transparent", -1},
               {"Glint", "Legacy Shaders/Particles/Additive", -1}});
    EXPECT_FALSE(MatOf(jj, "Model")->values().HasFloat("_Mode")) << "left as the bundle has it";
    Lose("m-jj-46");

    // m-sg-64: only renderers on "MattePaint" objects, their queue kept.
    GameObject* sg = Spawn("m-sg-64", true);
    ASSERT_NE(sg, nullptr);
    Check(sg, {{"MattePaint", "Standard", 2400}, {"Frame", "Standard", -1}, {"Plate", "Unlit/Texture", -1}});
    EXPECT_FALSE(MatOf(sg, "Frame")->values().HasFloat("_Mode")) << "not a MattePaint: left alone";
    Lose("m-sg-64");

    // m-sg-58 skips the pass altogether.
    GameObject* whale = Spawn("m-sg-58");
    ASSERT_NE(whale, nullptr);
    Check(whale, {{"BG", "Unlit/Texture", -1}});
}

// The platform is switched before the spawn because the set-up takes its iOS path while the
// content is being placed.
TEST_F(ShaderRebindingTest, OnIosTheWhaleSetUpStopsAtItsShadow) {
    UseIos(true);
    GameObject* root = Spawn("m-sg-58");
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(Named(root, "AR_Shadow (1)")->activeSelf());
    GameObject* firstBG = Named(root, "BG");
    GameObject* lateBG = Named(Named(root, "Backdrop"), "BG");
    // If both lookups gave the same object, the two expectations below would contradict each
    // other, so the test first makes sure they differ.
    ASSERT_NE(firstBG, lateBG);
    EXPECT_NE(firstBG->transform()->Find("DepthMaskCube_msg58(Clone)"), nullptr);
    EXPECT_EQ(lateBG->transform()->Find("DepthMaskCube_msg58(Clone)"), nullptr)
        << "after the stop: not visited";
}

}  // namespace
