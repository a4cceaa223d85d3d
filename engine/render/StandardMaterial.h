#pragma once
// StandardMaterial: what the physically based `Standard` program reads from a material (metallic /
// smoothness, Unity Standard's property names; engine/render/README.md lists them with the glTF mapping).
// Colours come back in linear light; textures are the material's (null when absent). Plain data; any thread.

#include <memory>

#include "engine/math/Color.h"

namespace engine {
class Material;
class PropertyValues;
class Texture2D;
}  // namespace engine

namespace engine::render {

struct StandardMaterial {
    Color baseColor = Color::white();  // linear rgb, alpha as given
    std::shared_ptr<Texture2D> baseMap;
    float metallic = 0;
    float smoothness = 0.5f;
    std::shared_ptr<Texture2D> metallicGlossMap;  // R metalness, A smoothness
    float glossMapScale = 1;
    bool smoothnessFromBaseAlpha = false;             // _SmoothnessTextureChannel 1
    std::shared_ptr<Texture2D> metallicRoughnessMap;  // glTF: G roughness, B metalness
    std::shared_ptr<Texture2D> normalMap;
    float normalScale = 1;
    std::shared_ptr<Texture2D> occlusionMap;
    float occlusionStrength = 1;
    Color emission = Color(0, 0, 0, 0);  // linear
    std::shared_ptr<Texture2D> emissionMap;
};

// The block's values win over the material's.
StandardMaterial ReadStandardMaterial(const Material& material, const PropertyValues* block = nullptr);

// The sRGB transfer function, per channel (alpha untouched).
float SrgbToLinear(float c);
float LinearToSrgb(float c);
Color SrgbToLinear(const Color& c);

}  // namespace engine::render
