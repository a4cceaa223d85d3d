/*
 * Looks up and changes a material's values, texture transforms, keywords and tags, each kept in
 * its own ordered container. Getters never insert: a missing name gives a default. Both
 * constructors go through SetShader(), which puts the error shader in place of null, so methods
 * that read shader_ don't test it.
 */
#include "engine/rendering/Material.h"

#include "engine/services/Debug.h"

namespace engine {

namespace {
// Returns a copy, so the result stays valid after the map changes. The maps' std::less<> lets
// find() take a string_view without building a string.
template <typename Map, typename Value>
Value FindOr(const Map& map, std::string_view name, Value fallback) {
    auto it = map.find(name);
    return it == map.end() ? fallback : it->second;
}
}  // namespace

float PropertyValues::GetFloat(std::string_view name) const {
    return FindOr(floats_, name, 0.0f);
}
int PropertyValues::GetInt(std::string_view name) const {
    // The cast drops the fraction, so a stored 2.9 reads as 2 and -2.9 as -2.
    return static_cast<int>(GetFloat(name));
}
Vector4 PropertyValues::GetVector(std::string_view name) const {
    return FindOr(vectors_, name, Vector4());
}
std::shared_ptr<Texture2D> PropertyValues::GetTexture(std::string_view name) const {
    return FindOr(textures_, name, std::shared_ptr<Texture2D>());
}

Material::Material(Shader* shader, std::string name) : Object(std::move(name)) {
    SetShader(shader);
}

Material::Material(std::string_view shaderName, std::string name) : Object(std::move(name)) {
    Shader* shader = Shader::Find(shaderName);
    if (!shader)
        Debug::LogWarning("Shader '" + std::string(shaderName) + "' not found, using the error shader");
    SetShader(shader);
}

void Material::SetShader(Shader* shader) {
    if (!shader) {
        Debug::LogWarning("Material '" + name() + "' was given no shader, using the error shader");
        shader = Shader::ErrorShader();
    }
    // Shares ownership with the existing owners, so the shader must already be held by a
    // shared_ptr.
    shader_ = shader->shared_from_this();
    renderQueue_ = -1;
}

Vector2 Material::GetTextureOffset(std::string_view name) const {
    auto it = textureTransforms_.find(name);
    return it == textureTransforms_.end() ? Vector2(0.0f, 0.0f) : it->second.offset;
}
void Material::SetTextureOffset(std::string_view name, const Vector2& offset) {
    // operator[] adds a missing entry with scale (1, 1), so setting only the offset leaves the
    // scale neutral.
    textureTransforms_[std::string(name)].offset = offset;
}
Vector2 Material::GetTextureScale(std::string_view name) const {
    auto it = textureTransforms_.find(name);
    return it == textureTransforms_.end() ? Vector2(1.0f, 1.0f) : it->second.scale;
}
void Material::SetTextureScale(std::string_view name, const Vector2& scale) {
    textureTransforms_[std::string(name)].scale = scale;
}

void Material::DisableKeyword(std::string_view keyword) {
    auto it = keywords_.find(keyword);
    // Erased by iterator because set::erase by key would need a std::string before C++23.
    if (it != keywords_.end()) keywords_.erase(it);
}

void Material::SetOverrideTag(std::string_view tag, std::string_view value) {
    // An empty value removes the override, so no stored tag is empty and GetTag() can return any
    // entry it finds.
    if (value.empty()) {
        auto it = tags_.find(tag);
        if (it != tags_.end()) tags_.erase(it);
        return;
    }
    tags_[std::string(tag)] = std::string(value);
}

std::string Material::GetTag(std::string_view tag, bool searchFallbacks,
                             std::string_view defaultValue) const {
    auto it = tags_.find(tag);
    if (it != tags_.end()) return it->second;
    if (searchFallbacks) {
        std::string fromShader = shader_->GetTag(tag);
        // An empty shader tag counts as absent and gives way to defaultValue.
        if (!fromShader.empty()) return fromShader;
    }
    return std::string(defaultValue);
}

}  // namespace engine
