// The shader family table: every shader the app registers has a program, and material values that change
// the fixed state (_Mode, stencil references, cut-outs) are folded in; unknown shaders draw as errors.

#include <gtest/gtest.h>

#include "engine/render/ShaderFamilies.h"
#include "engine/rendering/Material.h"
#include "engine/rendering/Shader.h"

namespace {

using engine::render::BlendMode;
using engine::render::ShaderFamily;
using engine::render::StencilRole;

TEST(ShaderFamiliesTest, EveryRegisteredShaderHasAProgram) {
    // The names come from the registry and not from a list kept here, so registering a shader
    // without adding its pass state fails this test, with the name in the message.
    for (const std::string& name : engine::Shader::RegisteredNames()) {
        EXPECT_TRUE(engine::render::FindPassState(name).has_value()) << name << " would draw magenta";
    }
}

TEST(ShaderFamiliesTest, StandardModesPickBlendingDepthWritesAndCutouts) {
    struct Case {
        int mode;
        BlendMode blend;
        bool zWrite;
        bool cutout;
    };
    // Mode 1 stays opaque and writes depth because a cut-out drops whole pixels and blends none.
    // Modes 2 and 3 blend, so they leave depth alone; otherwise a see-through surface would hide
    // what is drawn behind it later.
    for (const Case& c :
         {Case{0, BlendMode::Opaque, true, false}, Case{1, BlendMode::Opaque, true, true},
          Case{2, BlendMode::Alpha, false, false}, Case{3, BlendMode::Premultiplied, false, false}}) {
        engine::Material m("Standard");
        m.SetFloat("_Mode", static_cast<float>(c.mode));
        const auto s = engine::render::ResolvePassState(m);
        // The mode changes the fixed state but not the family: the four cases keep the lit
        // program.
        EXPECT_EQ(s.family, ShaderFamily::Lit);
        EXPECT_EQ(s.blend, c.blend) << "mode " << c.mode;
        EXPECT_EQ(s.zWrite, c.zWrite) << "mode " << c.mode;
        EXPECT_EQ(s.cutout, c.cutout) << "mode " << c.mode;
    }
}

TEST(ShaderFamiliesTest, StencilPairsTakeTheirReferenceAndBlocksWin) {
    engine::Material mask("KADRO/PBR/PBR_Depth_Mask_Fixed");
    // The writing side reads its reference from _Stencil and the testing side from _StencilRef.
    // The different values 3 and 5 would expose a mix-up of the two.
    mask.SetFloat("_Stencil", 3);
    const auto write = engine::render::ResolvePassState(mask);
    EXPECT_EQ(write.stencil, StencilRole::Write);
    EXPECT_EQ(write.stencilRef, 3);
    // A mask marks the stencil without touching the picture, so it must resolve with colour writes
    // off.
    EXPECT_FALSE(write.colorWrite);
    engine::Material seen("KADRO/Stencil/Whale_Depth_Color");
    engine::MaterialPropertyBlock block;
    block.SetFloat("_StencilRef", 5);
    // The material does not set _StencilRef itself, so the 5 can come just from the block. The
    // block is an optional argument; the other calls here leave it out.
    const auto test = engine::render::ResolvePassState(seen, &block);
    EXPECT_EQ(test.stencil, StencilRole::Test);
    EXPECT_EQ(test.stencilRef, 5);
}

TEST(ShaderFamiliesTest, ShadersWithoutAProgramDrawAsErrors) {
    // A material made from this name would already hold the error shader, so a shader object is
    // passed to make the lookup itself meet an unknown name.
    engine::Material odd(engine::Shader::CreateDetached("Custom/Never Heard Of").get());
    EXPECT_EQ(engine::render::ResolvePassState(odd).family, ShaderFamily::Error);
    // The error shader can be found like an ordinary one, yet it resolves to the same family, so a
    // material that fell back to it looks like one with an unknown shader.
    EXPECT_EQ(engine::render::ResolvePassState(engine::Material("Hidden/InternalErrorShader")).family,
              ShaderFamily::Error);
}

}  // namespace
