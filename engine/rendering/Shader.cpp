/*
 * Keeps the process-wide list of shaders and looks them up by name. The list is filled from a
 * fixed table on first use and afterwards only grows, so a raw Shader pointer handed out by Find
 * or Register stays good. A flag on each shader, not its presence in the list, decides whether
 * Find and RegisteredNames report it; hiding one flips the flag and leaves the object in place.
 * Detached shaders are built by the same constructor but never enter the list.
 */
#include "engine/rendering/Shader.h"

#include <algorithm>

namespace engine {

namespace {

using T = ShaderPropertyType;

struct ShaderRow {
    const char* name;
    int queue;
    std::vector<ShaderProperty> properties;
};

// The app's shader set: the engine's built-ins the content uses and the app's own "KADRO/" shaders.
// Declared properties are the ones content code reads or writes; others can still be set on materials.
std::vector<ShaderRow> AppShaders() {
    // The named lists are copied into each row that uses them, so every shader ends up with its
    // own vector and one list can serve several rows.
    const std::vector<ShaderProperty> standard = {{"_Color", T::Color},
                                                  {"_MainTex", T::Texture},
                                                  {"_Cutoff", T::Float},
                                                  {"_Glossiness", T::Float},
                                                  {"_GlossMapScale", T::Float},
                                                  {"_SmoothnessTextureChannel", T::Float},
                                                  {"_Metallic", T::Float},
                                                  {"_MetallicGlossMap", T::Texture},
                                                  {"_BumpScale", T::Float},
                                                  {"_BumpMap", T::Texture},
                                                  {"_OcclusionStrength", T::Float},
                                                  {"_OcclusionMap", T::Texture},
                                                  {"_EmissionColor", T::Color},
                                                  {"_EmissionMap", T::Texture},
                                                  {"_Mode", T::Float},
                                                  {"_SrcBlend", T::Float},
                                                  {"_DstBlend", T::Float},
                                                  {"_ZWrite", T::Float}};
    const std::vector<ShaderProperty> legacyParticle = {
        {"_TintColor", T::Color}, {"_MainTex", T::Texture}, {"_InvFade", T::Float}};
    const std::vector<ShaderProperty> unlitTexture = {{"_MainTex", T::Texture}};
    const std::vector<ShaderProperty> particleStandard = {
        {"_Color", T::Color},    {"_MainTex", T::Texture}, {"_EmissionColor", T::Color},
        {"_Mode", T::Float},     {"_BlendOp", T::Float},   {"_SrcBlend", T::Float},
        {"_DstBlend", T::Float}, {"_ZWrite", T::Float},    {"_Cutoff", T::Float}};
    const std::vector<ShaderProperty> uiDefault = {{"_Color", T::Color}, {"_MainTex", T::Texture}};
    const int opaque = Shader::kGeometryQueue;
    const int transparent = Shader::kTransparentQueue;
    // Row order becomes registry order, which RegisteredNames repeats. Names should be unique, as
    // Lookup stops at the first match and a later row of the same name would never be found. The
    // row named kErrorShaderName has to stay, because ErrorShader uses its lookup result without a
    // null test.
    return {
        {"Standard", opaque, standard},
        {"Standard_CullOff", opaque, standard},
        {"Hidden/InternalErrorShader", opaque, {}},
        {"Legacy Shaders/Diffuse", opaque, {{"_Color", T::Color}, {"_MainTex", T::Texture}}},
        {"Legacy Shaders/Particles/Additive", transparent, legacyParticle},
        {"Legacy Shaders/Particles/~Additive-Multiply", transparent, legacyParticle},
        {"Legacy Shaders/Particles/VertexLit Blended",
         transparent,
         {{"_EmisColor", T::Color}, {"_MainTex", T::Texture}}},
        {"Particles/Standard Unlit", transparent, particleStandard},
        {"Particles/~Additive-Multiply", transparent, legacyParticle},
        {"Particles/Additive(Soft+Mult)", transparent, legacyParticle},
        {"Unlit/Texture", opaque, unlitTexture},
        {"Unlit/Transparent", transparent, unlitTexture},
        {"Unlit/Transparent_Culloff", transparent, unlitTexture},
        {"Unlit/Transparent_Culloff_IOS", transparent, unlitTexture},
        {"UI/Unlit/Transparent", transparent, unlitTexture},
        {"UI/Default", transparent, uiDefault},
        {"Sprites/Default", transparent, uiDefault},
        {"Mobile/Unlit (Supports Lightmap)", opaque, unlitTexture},
        {"Cartoon FX/Mobile Particles Additive Alpha8", transparent, unlitTexture},
        {"Matte Shadow Mask", opaque, {}},
        {"DepthMask", opaque, {}},
        {"KADRO/AR/ARShadow_Fixed", opaque, {{"Opacity", T::Float}}},
        {"KADRO/Stencil/Whale_Depth_Color", opaque, {{"_FogColor", T::Vector}, {"_Color", T::Color}}},
        {"KADRO/Stencil/Particle_LightRay_Fix",
         transparent,
         {{"_MainTex", T::Texture}, {"_Color", T::Color}}},
        {"KADRO/Particles/New Standard Unlit", transparent, particleStandard},
        {"KADRO/Particle/Additive", transparent, legacyParticle},
        {"KADRO/PBR/PBR_Depth_Mask_Fixed", opaque, standard},
    };
}

struct Registry {
    std::vector<std::shared_ptr<Shader>> shaders;
    Registry() {
        for (auto& row : AppShaders()) {
            shaders.push_back(std::make_shared<Shader>(Shader::PassKey{}, row.name, std::move(row.properties),
                                                       row.queue, true));
        }
    }
    // Finds hidden shaders too, which lets Register and SetAvailable bring them back. The result
    // points into the vector, so it holds only until the next push_back; callers use it at once.
    std::shared_ptr<Shader>* Lookup(std::string_view name) {
        auto it =
            std::find_if(shaders.begin(), shaders.end(), [&](const auto& s) { return s->name() == name; });
        return it == shaders.end() ? nullptr : &*it;
    }
};

Registry& TheRegistry() {
    // Built on the first call, so other static initialisers may look up shaders before main.
    static Registry registry;
    return registry;
}

}  // namespace

Shader::Shader(PassKey, std::string name, std::vector<ShaderProperty> properties, int renderQueue,
               bool registered)
    : Object(std::move(name)),
      properties_(std::move(properties)),
      renderQueue_(renderQueue),
      registered_(registered) {
    // The tag follows from the queue alone: 3000 and above give Transparent, anything lower, such
    // as 2999, gives Opaque.
    tags_["RenderType"] = renderQueue >= kTransparentQueue ? "Transparent" : "Opaque";
}

Shader* Shader::Find(std::string_view name) {
    auto* found = TheRegistry().Lookup(name);
    return found && (*found)->registered_ ? found->get() : nullptr;
}

Shader* Shader::ErrorShader() {
    return TheRegistry().Lookup(kErrorShaderName)->get();
}

std::shared_ptr<Shader> Shader::CreateDetached(std::string name, std::vector<ShaderProperty> properties,
                                               int renderQueue) {
    // With the flag false and no entry in the registry, the name may equal a registered one
    // without either hiding the other.
    return std::make_shared<Shader>(PassKey{}, std::move(name), std::move(properties), renderQueue, false);
}

Shader* Shader::Register(std::string name, std::vector<ShaderProperty> properties, int renderQueue) {
    Registry& registry = TheRegistry();
    // For a known name the properties and queue passed in are ignored: Register("Standard", {},
    // 3000) returns the existing shader with queue 2000 and its full property list.
    if (auto* existing = registry.Lookup(name)) {
        (*existing)->registered_ = true;
        return existing->get();
    }
    // Growing the vector may move the shared_ptrs but not the shaders they hold, so pointers
    // returned earlier stay valid.
    registry.shaders.push_back(
        std::make_shared<Shader>(PassKey{}, std::move(name), std::move(properties), renderQueue, true));
    return registry.shaders.back().get();
}

void Shader::SetAvailable(std::string_view name, bool available) {
    if (name == kErrorShaderName) return;  // the fall-back must stay
    // Unknown names are ignored. After SetAvailable("DepthMask", false), Find returns null for it,
    // while pointers already held still work.
    if (auto* found = TheRegistry().Lookup(name)) (*found)->registered_ = available;
}

std::vector<std::string> Shader::RegisteredNames() {
    std::vector<std::string> names;
    for (const auto& s : TheRegistry().shaders) {
        if (s->registered_) names.push_back(s->name());
    }
    return names;
}

bool Shader::HasProperty(std::string_view property) const {
    // Exact, case-sensitive match over the declared list; a shader declared with no properties,
    // such as "DepthMask", answers false for any name.
    return std::any_of(properties_.begin(), properties_.end(),
                       [&](const auto& p) { return p.name == property; });
}

std::string Shader::GetTag(std::string_view tag) const {
    // The map's std::less<> comparator lets find take the string_view without building a
    // std::string.
    auto it = tags_.find(tag);
    return it == tags_.end() ? std::string() : it->second;
}

}  // namespace engine
