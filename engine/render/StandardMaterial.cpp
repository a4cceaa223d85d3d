/*
 * Gathers the inputs of the Standard program into one plain struct. ReadStandardMaterial asks a
 * Reader for each value, which looks in the property block, then in the material, then takes the
 * given default; colours pass through the sRGB conversion on the way.
 */
#include "engine/render/StandardMaterial.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/rendering/Material.h"

namespace engine::render {

namespace {

// Holds a reference and a borrowed pointer, so it must not outlive the call that made it.
struct Reader {
    const Material& m;
    const PropertyValues* block;

    bool HasFloat(std::string_view n) const {
        return (block && block->HasFloat(n)) || m.values().HasFloat(n);
    }
    float Float(std::string_view n, float fallback) const {
        if (block && block->HasFloat(n)) return block->GetFloat(n);
        return m.values().HasFloat(n) ? m.GetFloat(n) : fallback;
    }
    bool HasColor(std::string_view n) const {
        return (block && block->HasVector(n)) || m.values().HasVector(n);
    }
    Color ColorOf(std::string_view n, const Color& fallback) const {
        if (block && block->HasVector(n)) return block->GetColor(n);
        return m.values().HasVector(n) ? m.GetColor(n) : fallback;
    }
    std::shared_ptr<Texture2D> Texture(std::string_view n) const {
        if (block && block->HasTexture(n)) return block->GetTexture(n);
        return m.GetTexture(n);
    }
};

}  // namespace

// Linear near black, a power curve above: 0.5 comes out as about 0.214.
float SrgbToLinear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float LinearToSrgb(float c) {
    // Negative input would break the power function; values above 1 pass through unclamped.
    c = std::max(c, 0.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

Color SrgbToLinear(const Color& c) {
    return Color(SrgbToLinear(c.r), SrgbToLinear(c.g), SrgbToLinear(c.b), c.a);
}

StandardMaterial ReadStandardMaterial(const Material& material, const PropertyValues* block) {
    const Reader r{material, block};
    StandardMaterial s;
    s.baseColor = SrgbToLinear(r.ColorOf("_Color", Color::white()));
    s.baseMap = r.Texture("_MainTex");
    s.metallic = std::clamp(r.Float("_Metallic", 0.0f), 0.0f, 1.0f);
    // _Glossiness in either place beats _Smoothness in either place; with neither, the result is
    // 0.5.
    s.smoothness = std::clamp(
        r.HasFloat("_Glossiness") ? r.Float("_Glossiness", 0.5f) : r.Float("_Smoothness", 0.5f), 0.0f, 1.0f);
    s.metallicGlossMap = r.Texture("_MetallicGlossMap");
    s.glossMapScale = r.Float("_GlossMapScale", 1.0f);
    // Rounded before comparing, so 0.9999 still selects channel 1.
    s.smoothnessFromBaseAlpha = std::lround(r.Float("_SmoothnessTextureChannel", 0.0f)) == 1;
    s.metallicRoughnessMap = r.Texture("_MetallicRoughnessMap");
    s.normalMap = r.Texture("_BumpMap");
    s.normalScale = r.Float("_BumpScale", 1.0f);
    s.occlusionMap = r.Texture("_OcclusionMap");
    s.occlusionStrength = std::clamp(r.Float("_OcclusionStrength", 1.0f), 0.0f, 1.0f);
    // Without a value, the struct's default black stays.
    if (r.HasColor("_EmissionColor"))
        s.emission = SrgbToLinear(r.ColorOf("_EmissionColor", Color(0, 0, 0, 0)));
    s.emissionMap = r.Texture("_EmissionMap");
    return s;
}

}  // namespace engine::render
