// Materials, shaders and renderers as exhibit code changes them.

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/rendering/Material.h"
#include "engine/rendering/Renderer.h"
#include "engine/rendering/Shader.h"
#include "engine/rendering/SkinnedMeshRenderer.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Color;
using engine::Material;
using engine::Shader;
using engine::Vector2;
using engine::Vector4;
using testing_support::EngineTest;

// Brings in the engine fixture, whose log_ lets a test check the warnings that a material raised.
class MaterialTest : public EngineTest {};

TEST_F(MaterialTest, FindKnowsTheAppShadersAndNothingElse) {
    for (const char* name :
         {"Standard", "Hidden/InternalErrorShader", "Legacy Shaders/Particles/Additive",
          "KADRO/Particles/New Standard Unlit", "Unlit/Transparent_Culloff_IOS", "UI/Default"}) {
        Shader* shader = Shader::Find(name);
        ASSERT_NE(shader, nullptr) << name;
        EXPECT_EQ(shader->name(), name);
    }
    // Find answers null for an unknown name and does not fall back; the fallback to the error
    // shader belongs to Material's constructors, tested next.
    EXPECT_EQ(Shader::Find("KriptoFX/Fire"), nullptr);
    EXPECT_EQ(Shader::Find("standard"), nullptr);  // names are exact
}

TEST_F(MaterialTest, UnknownShaderGivesTheErrorShaderWithAWarning) {
    Material byName("No/Such Shader", "m");
    EXPECT_EQ(byName.shader()->name(), "Hidden/InternalErrorShader");
    // The cast selects the overload that takes a shader pointer. A null shader ends in the same
    // fallback as an unknown name, so shader() can be used without a null check in both cases.
    Material byNull(static_cast<Shader*>(nullptr), "n");
    EXPECT_EQ(byNull.shader(), Shader::ErrorShader());
    EXPECT_TRUE(log_.ContainsSubstring("No/Such Shader"));
}

TEST_F(MaterialTest, HiddenShaderIsNotFoundButKeepsServingItsMaterials) {
    Shader* shader = Shader::Register("Test/Temporary", {{"_Glow", engine::ShaderPropertyType::Float}});
    Material m(shader);
    // Availability affects lookup by name alone. The material holds the shader itself, so its name
    // and declared properties still answer.
    Shader::SetAvailable("Test/Temporary", false);
    EXPECT_EQ(Shader::Find("Test/Temporary"), nullptr);
    EXPECT_EQ(m.shader()->name(), "Test/Temporary");
    EXPECT_TRUE(m.HasProperty("_Glow"));
    // Making it available again brings back the same object, as the pointer comparison shows, and
    // leaves the name findable as before.
    Shader::SetAvailable("Test/Temporary", true);
    EXPECT_EQ(Shader::Find("Test/Temporary"), shader);
}

TEST_F(MaterialTest, PropertiesAreDeclaredByTheShaderOrBySetting) {
    Material m("Standard");
    EXPECT_TRUE(m.HasProperty("_Mode"));
    EXPECT_FLOAT_EQ(m.GetFloat("_Mode"), 0.0f);
    // HasProperty is true for what the shader declares or what was set on the material. "Opacity"
    // is neither until the next line sets it, and setting an undeclared name is allowed.
    EXPECT_FALSE(m.HasProperty("Opacity"));
    m.SetFloat("Opacity", 0.5f);
    EXPECT_TRUE(m.HasProperty("Opacity"));
    EXPECT_FLOAT_EQ(m.GetFloat("Opacity"), 0.5f);

    m.SetInt("_SmoothnessTextureChannel", 3);  // ints share the float slot
    EXPECT_FLOAT_EQ(m.GetFloat("_SmoothnessTextureChannel"), 3.0f);
    m.SetColor("_Color", Color(0, 2.3f, 14, 1));  // colours share the vector slot, HDR kept
    // Reading the colour back as a vector shows the shared slot, and 14 comes back as 14, not
    // clamped to 1.
    EXPECT_EQ(m.GetVector("_Color"), Vector4(0, 2.3f, 14, 1));
    EXPECT_EQ(m.color(), Color(0, 2.3f, 14, 1));
    // A texture that was not set reads as null, so callers must check before using it.
    EXPECT_EQ(m.GetTexture("_MainTex"), nullptr);
    auto texture = std::make_shared<engine::Texture2D>(4, 4);
    m.SetTexture("_Texture", texture);
    EXPECT_EQ(m.GetTexture("_Texture"), texture);
}

TEST_F(MaterialTest, ShaderSwapKeepsValuesButResetsTheRenderQueue) {
    Material m("Standard");
    EXPECT_EQ(m.renderQueue(), 2000);
    // A raw value of -1 means that the material has no queue of its own, and renderQueue() then
    // answers with the shader's, here 2000.
    EXPECT_EQ(m.rawRenderQueue(), -1);
    m.SetRenderQueue(3100);
    m.SetFloat("_Mode", 2);
    // The swap drops the 3100 set above but keeps _Mode. Code that wants its own queue must
    // therefore set it after changing the shader.
    m.SetShader(Shader::Find("Legacy Shaders/Particles/Additive"));
    EXPECT_EQ(m.renderQueue(), 3000);  // the shader's
    EXPECT_FLOAT_EQ(m.GetFloat("_Mode"), 2.0f);
    // Passing -1 removes the override again; it is not stored as a real queue position.
    m.SetRenderQueue(-1);
    EXPECT_EQ(m.rawRenderQueue(), -1);
}

TEST_F(MaterialTest, OffsetsKeywordsAndTags) {
    Material m("KADRO/Particles/New Standard Unlit");
    // A texture slot that nobody set reads as offset 0 and scale 1, which leaves the coordinates
    // unchanged.
    EXPECT_EQ(m.GetTextureOffset("_Texture"), Vector2(0, 0));
    EXPECT_EQ(m.GetTextureScale("_Texture"), Vector2(1, 1));
    m.SetTextureOffset("_Texture", Vector2(0, 0.25f));
    EXPECT_EQ(m.GetTextureOffset("_Texture"), Vector2(0, 0.25f));
    EXPECT_EQ(m.GetTextureOffset("_MainTex"), Vector2(0, 0));  // per texture

    m.EnableKeyword("_ALPHABLEND_ON");
    m.EnableKeyword("_ALPHATEST_ON");
    m.DisableKeyword("_ALPHATEST_ON");
    // Disabling a keyword that was not enabled does nothing, and the list below holds just the one
    // still on.
    m.DisableKeyword("_NEVER_ON");
    EXPECT_TRUE(m.IsKeywordEnabled("_ALPHABLEND_ON"));
    EXPECT_FALSE(m.IsKeywordEnabled("_ALPHATEST_ON"));
    EXPECT_EQ(m.shaderKeywords(), std::vector<std::string>{"_ALPHABLEND_ON"});

    EXPECT_EQ(m.GetTag("RenderType", true), "Transparent");  // from the shader
    // With false the shader's own tag is not consulted, and without an override the given default
    // comes back. Once the override is set below, the same search finds "Fade".
    EXPECT_EQ(m.GetTag("RenderType", false, "none"), "none");
    m.SetOverrideTag("RenderType", "Fade");
    EXPECT_EQ(m.GetTag("RenderType", false), "Fade");
}

TEST_F(MaterialTest, CopyIsAnIndependentInstance) {
    Material original("Standard", "Body");
    original.SetFloat("_Glossiness", 0.2f);
    original.EnableKeyword("K");
    Material copy(original);
    // Values and keywords are both changed on the copy and then read on the original, so a shared
    // table for either would show.
    copy.SetFloat("_Glossiness", 0.9f);
    copy.DisableKeyword("K");
    EXPECT_FLOAT_EQ(original.GetFloat("_Glossiness"), 0.2f);
    EXPECT_TRUE(original.IsKeywordEnabled("K"));
    // A plain copy keeps the name as it is; the "(Instance)" suffix comes from a renderer making
    // its own copy.
    EXPECT_EQ(copy.name(), "Body");
    EXPECT_NE(copy.GetInstanceID(), original.GetInstanceID());
}

// The test framework builds a new fixture object for each test, so each one starts with an
// unmodified shared material.
class RendererTest : public EngineTest {
protected:
    std::shared_ptr<Material> shared = std::make_shared<Material>("Standard", "Shared");
};

TEST_F(RendererTest, MaterialsAreCopiedOnFirstAccessAndThenStay) {
    auto* a = engine::GameObject::Create("a")->AddComponent<engine::MeshRenderer>();
    auto* b = engine::GameObject::Create("b")->AddComponent<engine::MeshRenderer>();
    // The same material sits in two slots to show that copies are made per slot: the two instances
    // must also differ from each other.
    a->SetSharedMaterials({shared, shared});
    b->SetSharedMaterial(shared);

    EXPECT_EQ(a->sharedMaterial(), shared);
    const auto first = a->materials();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0], shared);
    EXPECT_NE(first[0], first[1]);
    EXPECT_EQ(first[0]->name(), "Shared (Instance)");
    // Handing out new copies on later calls would lose changes made through an earlier one, so the
    // same instances must come back.
    EXPECT_EQ(a->materials(), first);          // no second copy
    EXPECT_EQ(a->sharedMaterial(), first[0]);  // shared now reads the instance
    EXPECT_EQ(a->material(), first[0]);
    EXPECT_EQ(a->material()->name(), "Shared (Instance)");

    a->material()->SetFloat("_Mode", 3);
    EXPECT_FLOAT_EQ(shared->GetFloat("_Mode"), 0.0f);
    EXPECT_EQ(b->sharedMaterial(), shared);  // others untouched

    // Assigning replaces the earlier instance, so changes made to it no longer affect this
    // renderer, and the next material() call starts from shared again.
    a->SetSharedMaterial(shared);  // a shared assignment is copied again on access
    EXPECT_NE(a->material(), shared);
}

TEST_F(RendererTest, PropertyBlocksAndSettingsSurviveInstantiateWithoutSharingInstances) {
    auto* go = engine::GameObject::Create("r");
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->SetSharedMaterial(shared);
    engine::MaterialPropertyBlock block;
    r->GetPropertyBlock(block);
    // A renderer without a block fills in an empty one instead of failing, so callers can read,
    // add a value and set it back.
    EXPECT_TRUE(block.isEmpty());
    block.SetColor("_Color", Color::red());
    r->SetPropertyBlock(block);
    r->sortingOrder = -1;
    r->receiveShadows = false;
    // Forces the renderer's own instance to exist before cloning, since that is the case at risk
    // of being shared by both renderers.
    auto instance = r->material();

    auto* copy = engine::Instantiate(r);
    engine::MaterialPropertyBlock read;
    copy->GetPropertyBlock(read);
    EXPECT_EQ(read.GetColor("_Color"), Color::red());
    EXPECT_EQ(copy->sortingOrder, -1);
    EXPECT_FALSE(copy->receiveShadows);
    // Right after cloning, the copy still points at the original's instance. Its first material()
    // call makes a further copy, so later edits there do not reach the original.
    EXPECT_EQ(copy->sharedMaterial(), instance);
    EXPECT_NE(copy->material(), instance);  // its own copy on access
    // The red lived in the property block alone, so the shared material still has its starting
    // colour.
    EXPECT_EQ(shared->GetColor("_Color"), Color());
}

TEST_F(RendererTest, SkinnedBonesPointIntoTheCopiedTree) {
    auto* root = engine::GameObject::Create("root");
    // The bone is a child of root, so it is cloned along with it and has a counterpart in the new
    // tree.
    auto* bone = engine::GameObject::Create("bone", root->transform());
    auto* skinned = root->AddComponent<engine::SkinnedMeshRenderer>();
    skinned->bones = {bone->transform()};
    skinned->rootBone = bone->transform();
    // Cloning a component clones its whole object with the children. References to objects inside
    // that tree must move to their copies, or the new mesh would follow the original's bones.
    auto* copy = engine::Instantiate(skinned);
    auto* copiedBone = copy->transform()->GetChild(0);
    // A fatal check, because the next line indexes the list and would read past the end if it were
    // empty.
    ASSERT_EQ(copy->bones.size(), 1u);
    EXPECT_EQ(copy->bones[0].get(), copiedBone);
    EXPECT_EQ(copy->rootBone.get(), copiedBone);
}

}  // namespace
