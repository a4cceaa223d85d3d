/*
 * Maps a shader name to the fixed draw state of its program and adjusts that state by a material's
 * values. ResolvePassState is the usual entry: it looks the name up through FindPassState, copies
 * the row's state, then lets mode, cutoff, cull and stencil reference change the copy in that
 * order, a property block taking precedence within each lookup. UnreadProperties works apart from
 * this and checks a material's values against a hand-kept list of names. The table and the list
 * are constant, so the functions share no changing state.
 */
#include "engine/render/ShaderFamilies.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/rendering/Material.h"

namespace engine::render {

namespace {

using F = ShaderFamily;
using B = BlendMode;

// Relies on PassState's defaults for the rest: no blending, depth and colour written, no stencil
// role.
constexpr PassState Opaque(F family, bool cullBack = true) {
    PassState s;
    s.family = family;
    s.cullBack = cullBack;
    return s;
}
// Depth writes are off so that a blended surface does not hide another one drawn later behind it.
// PassState keeps the tint as a bare pointer, so pass a string literal or something else that
// lives as long as the table.
constexpr PassState Blended(F family, B blend, bool cullBack = true, const char* tint = "_Color") {
    PassState s;
    s.family = family;
    s.blend = blend;
    s.zWrite = false;
    s.cullBack = cullBack;
    s.tintProperty = tint;
    return s;
}
// Depth writing stays on by default, so the surface leaves no colour yet still blocks what is
// drawn behind it afterwards.
constexpr PassState DepthOnly() {
    PassState s;
    s.family = F::DepthMask;
    s.colorWrite = false;
    return s;
}
// Blends its shadow over the picture already there, and leaves the depth buffer alone because the
// catcher itself is not a visible surface.
constexpr PassState Catcher() {
    PassState s;
    s.family = F::ShadowCatcher;
    s.blend = B::Alpha;
    s.zWrite = false;
    return s;
}
// Takes the state by value, so it can wrap any of the builders above. The reference stays at the
// default 1, which is why Write and Test rows match each other unless a material sets its own
// number.
constexpr PassState WithStencil(PassState s, StencilRole role) {
    s.stencil = role;
    return s;
}

// The table. Particles draw both faces (billboards may face either way); UI and sprites too.
const std::array kRows = {
    ShaderFamilyRow{"Standard", Opaque(F::Lit)},
    ShaderFamilyRow{"Standard_CullOff", Opaque(F::Lit, false)},
    ShaderFamilyRow{"Hidden/InternalErrorShader", Opaque(F::Error)},
    ShaderFamilyRow{"Legacy Shaders/Diffuse", Opaque(F::Lit)},
    ShaderFamilyRow{"Legacy Shaders/Particles/Additive",
                    Blended(F::Particle, B::Additive, false, "_TintColor")},
    ShaderFamilyRow{"Legacy Shaders/Particles/~Additive-Multiply",
                    Blended(F::Particle, B::Premultiplied, false, "_TintColor")},
    ShaderFamilyRow{"Legacy Shaders/Particles/VertexLit Blended",
                    Blended(F::Particle, B::Alpha, false, "_EmisColor")},
    ShaderFamilyRow{"Particles/Standard Unlit", Blended(F::Particle, B::Alpha, false)},
    ShaderFamilyRow{"Particles/~Additive-Multiply",
                    Blended(F::Particle, B::Premultiplied, false, "_TintColor")},
    ShaderFamilyRow{"Particles/Additive(Soft+Mult)",
                    Blended(F::Particle, B::Premultiplied, false, "_TintColor")},
    ShaderFamilyRow{"Unlit/Texture", Opaque(F::Unlit)},
    ShaderFamilyRow{"Unlit/Transparent", Blended(F::Unlit, B::Alpha)},
    ShaderFamilyRow{"Unlit/Transparent_Culloff", Blended(F::Unlit, B::Alpha, false)},
    ShaderFamilyRow{"Unlit/Transparent_Culloff_IOS", Blended(F::Unlit, B::Alpha, false)},
    ShaderFamilyRow{"UI/Unlit/Transparent", Blended(F::Sprite, B::Alpha, false)},
    ShaderFamilyRow{"UI/Default", Blended(F::Sprite, B::Alpha, false)},
    ShaderFamilyRow{"Sprites/Default", Blended(F::Sprite, B::Alpha, false)},
    ShaderFamilyRow{"Mobile/Unlit (Supports Lightmap)", Opaque(F::Unlit)},
    ShaderFamilyRow{"Cartoon FX/Mobile Particles Additive Alpha8",
                    Blended(F::Particle, B::Additive, false, "_TintColor")},
    ShaderFamilyRow{"Matte Shadow Mask", Catcher()},
    ShaderFamilyRow{"DepthMask", DepthOnly()},
    ShaderFamilyRow{"KADRO/AR/ARShadow_Fixed", Catcher()},
    ShaderFamilyRow{"KADRO/Stencil/Whale_Depth_Color", WithStencil(Opaque(F::Lit), StencilRole::Test)},
    ShaderFamilyRow{"KADRO/Stencil/Particle_LightRay_Fix",
                    WithStencil(Blended(F::Particle, B::Additive, false), StencilRole::Test)},
    ShaderFamilyRow{"KADRO/Particles/New Standard Unlit", Blended(F::Particle, B::Alpha, false)},
    ShaderFamilyRow{"KADRO/Particle/Additive", Blended(F::Particle, B::Additive, false, "_TintColor")},
    // The "window into the wall": writes depth and marks the stencil that the stencil-tested content reads.
    ShaderFamilyRow{"KADRO/PBR/PBR_Depth_Mask_Fixed", WithStencil(DepthOnly(), StencilRole::Write)},
};

// Tells that a value exists in either place, not which one; Float then decides, with the block
// first.
bool Has(const Material& m, const PropertyValues* block, std::string_view name) {
    return m.values().HasFloat(name) || (block && block->HasFloat(name));
}
// Callers ask Has first, so the last line is reached with a value that the material itself holds.
float Float(const Material& m, const PropertyValues* block, std::string_view name) {
    if (block && block->HasFloat(name)) return block->GetFloat(name);
    return m.GetFloat(name);
}

// Standard: 0 opaque, 1 cutout, 2 fade, 3 transparent (premultiplied). The particle standards add
// 4 additive, 5 subtractive (drawn additive), 6 modulate.
void ApplyMode(PassState& s, int mode) {
    // Works on a copy of the table's row and leaves culling, tint and stencil as they were. A
    // number outside 0 to 6 keeps the row's own blend and depth setting.
    switch (mode) {
        case 0:
            s.blend = B::Opaque;
            s.zWrite = true;
            s.cutout = false;
            break;
        case 1:
            s.blend = B::Opaque;
            s.zWrite = true;
            s.cutout = true;
            break;
        case 2:
            s.blend = B::Alpha;
            s.zWrite = false;
            break;
        case 3:
            // Lit surfaces blend premultiplied here, so their program's colour is added without
            // another multiplication by alpha; particles take the ordinary alpha blend.
            s.blend = s.family == F::Particle ? B::Alpha : B::Premultiplied;
            s.zWrite = false;
            break;
        case 4:
        case 5:
            s.blend = B::Additive;
            s.zWrite = false;
            break;
        case 6:
            s.blend = B::Multiply;
            s.zWrite = false;
            break;
        default:
            break;
    }
}

}  // namespace

// The span views the static table, so callers may keep it but cannot change rows through it.
std::span<const ShaderFamilyRow> ShaderFamilyTable() {
    return kRows;
}

// Exact, case-sensitive comparison from the top; if a name were entered twice, the upper row would
// win.
std::optional<PassState> FindPassState(std::string_view shaderName) {
    for (const auto& row : kRows) {
        if (shaderName == row.shader) return row.state;
    }
    return std::nullopt;
}

PassState ResolvePassState(const Material& material, const PropertyValues* block) {
    const Shader* shader = material.shader();
    std::optional<PassState> found = shader ? FindPassState(shader->name()) : std::nullopt;
    // Returns before any value is read, so a material with no shader or an unknown one stays
    // opaque magenta whatever its _Mode says.
    if (!found) return Opaque(F::Error);
    PassState s = *found;
    // A particle shader that does not declare _Mode keeps the table's blend, even if the material
    // carries a leftover value of that name. Lit needs no such declaration. The shader pointer is
    // non-null here because a row was found.
    const bool modal = s.family == F::Lit || (s.family == F::Particle && shader->HasProperty("_Mode"));
    if (modal && Has(material, block, "_Mode")) {
        // Rounding matters because modes are stored as floats: 1.9999 becomes 2 (fade), where a
        // plain cast would give 1 (cutout).
        ApplyMode(s, static_cast<int>(std::lround(Float(material, block, "_Mode"))));
    }
    // The mere presence of _Cutoff turns the discard on, whatever its value, and a blended Unlit
    // row keeps blending as well. Lit gets its cutout from mode 1 instead.
    if (s.family == F::Unlit && Has(material, block, "_Cutoff")) s.cutout = true;
    // Unity's CullMode: 0 off (double-sided), 1 front, 2 back; front culling is not drawn apart.
    if (s.family == F::Lit && Has(material, block, "_Cull"))
        s.cullBack = std::lround(Float(material, block, "_Cull")) != 0;
    // The first name found ends the search, so _StencilRef beats _Stencil when both are set. The
    // number has no effect on the role, which comes from the table alone.
    for (const char* name : {"_StencilRef", "_Stencil"}) {
        if (Has(material, block, name)) {
            s.stencilRef = static_cast<int>(std::lround(Float(material, block, name)));
            break;
        }
    }
    return s;
}

// Keep this list in step with what the programs and the code above read: a name left out is
// reported by UnreadProperties whenever the shader does not declare it either.
bool IsReadProperty(std::string_view property) {
    static constexpr std::string_view kRead[] = {"_Color",
                                                 "_MainTex",
                                                 "_Cutoff",
                                                 "_EmissionColor",
                                                 "_EmissionMap",
                                                 "_Mode",
                                                 "_TintColor",
                                                 "_EmisColor",
                                                 "_Stencil",
                                                 "_StencilRef",
                                                 "Opacity",
                                                 "_Metallic",
                                                 "_Glossiness",
                                                 "_Smoothness",
                                                 "_GlossMapScale",
                                                 "_MetallicGlossMap",
                                                 "_SmoothnessTextureChannel",
                                                 "_MetallicRoughnessMap",
                                                 "_BumpMap",
                                                 "_BumpScale",
                                                 "_OcclusionMap",
                                                 "_OcclusionStrength",
                                                 "_Cull"};
    return std::find(std::begin(kRead), std::end(kRead), property) != std::end(kRead);
}

// The material must have a shader, since names outside the read list are looked up on it. A name
// held under two value kinds is listed twice.
std::vector<std::string> UnreadProperties(const Material& material) {
    std::vector<std::string> out;
    auto check = [&](const std::string& name) {
        if (!IsReadProperty(name) && !material.shader()->HasProperty(name)) out.push_back(name);
    };
    const PropertyValues& v = material.values();
    for (const auto& [name, value] : v.floats()) check(name);
    for (const auto& [name, value] : v.vectors()) check(name);
    for (const auto& [name, value] : v.textures()) check(name);
    // The three walks append floats, vectors and textures in turn, so the names need one sort over
    // the whole list.
    std::sort(out.begin(), out.end());
    return out;
}

const char* ToString(ShaderFamily family) {
    switch (family) {
        case F::Lit:
            return "lit";
        case F::Unlit:
            return "unlit";
        case F::Particle:
            return "particle";
        case F::Sprite:
            return "sprite";
        case F::DepthMask:
            return "depth mask";
        case F::ShadowCatcher:
            return "shadow catcher";
        case F::Error:
            return "error";
    }
    // Reached by a value outside the enum. The switch has no default, which lets compilers warn
    // when a new family is not handled.
    return "error";
}

}  // namespace engine::render
