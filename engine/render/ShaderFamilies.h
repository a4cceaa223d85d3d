#pragma once
// ShaderFamilies: the one table from a shader name to the GLSL program that draws it and its fixed state
// (blend, depth, cull, stencil). Names are those of the app's shader registry (engine/rendering/Shader.cpp);
// a name without a row draws with the error program (magenta). Material values that change the state
// (_Mode of Standard and the particle shaders, _Stencil/_StencilRef, _Cutoff) are folded in by
// ResolvePassState. Plain data; any thread.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Material;
class PropertyValues;
}  // namespace engine

namespace engine::render {

enum class ShaderFamily {
    Lit,            // main directional light + ambient, _Color x _MainTex, _EmissionColor
    Unlit,          // _MainTex x _Color
    Particle,       // vertex colour x _MainTex x _TintColor (or _Color)
    Sprite,         // vertex colour x _MainTex x _Color (UI and sprites)
    DepthMask,      // depth only: hides what is behind it
    ShadowCatcher,  // only the shadow the main light's casters throw on it
    Error,          // magenta
};

enum class BlendMode {
    Opaque,
    Alpha,          // SrcAlpha, OneMinusSrcAlpha
    Premultiplied,  // One, OneMinusSrcAlpha
    Additive,       // SrcAlpha, One
    Multiply,       // DstColor, Zero
};

enum class StencilRole { None, Write, Test };

struct PassState {
    ShaderFamily family = ShaderFamily::Error;
    BlendMode blend = BlendMode::Opaque;
    bool zWrite = true;
    bool cullBack = true;
    bool colorWrite = true;
    bool cutout = false;  // discard below _Cutoff
    StencilRole stencil = StencilRole::None;
    int stencilRef = 1;
    const char* tintProperty = "_Color";  // the colour the program multiplies by

    bool transparent() const { return blend != BlendMode::Opaque; }
};

struct ShaderFamilyRow {
    const char* shader;
    PassState state;
};

// Every row of the table, in registry order.
std::span<const ShaderFamilyRow> ShaderFamilyTable();
// The table's state for a name; nullopt when no program draws it.
std::optional<PassState> FindPassState(std::string_view shaderName);
// What drawing with this material does: the table's state, the error state for unknown shaders, adjusted by
// the material's values and then by the property block's (which win).
PassState ResolvePassState(const Material& material, const PropertyValues* block = nullptr);

const char* ToString(ShaderFamily family);

// Whether some program of the renderer reads a material property of that name.
bool IsReadProperty(std::string_view property);
// The material's values that neither its shader declares nor any program reads, in name order.
std::vector<std::string> UnreadProperties(const Material& material);

}  // namespace engine::render
