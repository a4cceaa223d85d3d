#pragma once
// Material: a shader with property values, render queue, keywords and tags.
//
// Numbers and vectors share storage as in the engine: SetInt stores a float (GetFloat reads it back) and
// SetColor stores a vector (GetVector reads it). HasProperty is true for properties the shader declares
// and for properties set on this material, so values carried by content stay visible after a shader
// swap. Getting an absent property gives zero (a null texture). Changing the shader keeps the values but
// resets the render queue to the shader's, as the engine does.
//
// Ownership: owned through std::shared_ptr by whoever loaded it (a bundle) and shared by the renderers
// that use it; Renderer::materials() makes per-renderer copies. A material keeps its shader and textures
// alive; nothing points back, so there are no cycles. Thread safety: main thread only.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/rendering/Shader.h"
#include "engine/rendering/Texture2D.h"

namespace engine {

// Values shared by the material and the property block.
class PropertyValues {
public:
    void SetFloat(std::string_view name, float value) { floats_[std::string(name)] = value; }
    void SetInt(std::string_view name, int value) { SetFloat(name, static_cast<float>(value)); }
    void SetColor(std::string_view name, const Color& value) { SetVector(name, Vector4(value)); }
    void SetVector(std::string_view name, const Vector4& value) { vectors_[std::string(name)] = value; }
    void SetTexture(std::string_view name, std::shared_ptr<Texture2D> value) {
        textures_[std::string(name)] = std::move(value);
    }

    float GetFloat(std::string_view name) const;
    int GetInt(std::string_view name) const;
    Color GetColor(std::string_view name) const { return Color(GetVector(name)); }
    Vector4 GetVector(std::string_view name) const;
    std::shared_ptr<Texture2D> GetTexture(std::string_view name) const;

    bool HasFloat(std::string_view name) const { return floats_.find(name) != floats_.end(); }
    bool HasVector(std::string_view name) const { return vectors_.find(name) != vectors_.end(); }
    bool HasTexture(std::string_view name) const { return textures_.find(name) != textures_.end(); }
    bool Has(std::string_view name) const { return HasFloat(name) || HasVector(name) || HasTexture(name); }
    bool empty() const { return floats_.empty() && vectors_.empty() && textures_.empty(); }
    void Clear() {
        floats_.clear();
        vectors_.clear();
        textures_.clear();
    }

    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    const std::map<std::string, Vector4, std::less<>>& vectors() const { return vectors_; }
    const std::map<std::string, std::shared_ptr<Texture2D>, std::less<>>& textures() const {
        return textures_;
    }

private:
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Vector4, std::less<>> vectors_;
    std::map<std::string, std::shared_ptr<Texture2D>, std::less<>> textures_;
};

// Per-renderer overrides that leave the shared material untouched. A plain value.
class MaterialPropertyBlock : public PropertyValues {
public:
    bool isEmpty() const { return empty(); }
};

class Material : public Object {
public:
    // A null shader is an error: the material gets the error shader and a warning is logged.
    explicit Material(Shader* shader, std::string name = {});
    // The shader found by that name, else the error shader with a warning.
    explicit Material(std::string_view shaderName, std::string name = {});
    // A copy with its own values (a material instance).
    Material(const Material& other) = default;

    Shader* shader() const { return shader_.get(); }
    void SetShader(Shader* shader);

    // The queue used for drawing: the custom one, or the shader's when none is set.
    int renderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : shader_->renderQueue(); }
    int rawRenderQueue() const { return renderQueue_; }  // -1: the shader's
    void SetRenderQueue(int queue) { renderQueue_ = queue < 0 ? -1 : queue; }

    void SetFloat(std::string_view name, float value) { values_.SetFloat(name, value); }
    void SetInt(std::string_view name, int value) { values_.SetInt(name, value); }
    void SetColor(std::string_view name, const Color& value) { values_.SetColor(name, value); }
    void SetVector(std::string_view name, const Vector4& value) { values_.SetVector(name, value); }
    void SetTexture(std::string_view name, std::shared_ptr<Texture2D> value) {
        values_.SetTexture(name, std::move(value));
    }
    float GetFloat(std::string_view name) const { return values_.GetFloat(name); }
    int GetInt(std::string_view name) const { return values_.GetInt(name); }
    Color GetColor(std::string_view name) const { return values_.GetColor(name); }
    Vector4 GetVector(std::string_view name) const { return values_.GetVector(name); }
    std::shared_ptr<Texture2D> GetTexture(std::string_view name) const { return values_.GetTexture(name); }
    bool HasProperty(std::string_view name) const { return shader_->HasProperty(name) || values_.Has(name); }
    const PropertyValues& values() const { return values_; }

    // "_Color" and "_MainTex", as the engine's shortcuts.
    Color color() const { return GetColor("_Color"); }
    void SetColor(const Color& value) { SetColor("_Color", value); }
    std::shared_ptr<Texture2D> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture2D> value) { SetTexture("_MainTex", std::move(value)); }

    // Offset and scale of a texture property; (0, 0) and (1, 1) until set.
    Vector2 GetTextureOffset(std::string_view name) const;
    void SetTextureOffset(std::string_view name, const Vector2& offset);
    Vector2 GetTextureScale(std::string_view name) const;
    void SetTextureScale(std::string_view name, const Vector2& scale);

    void EnableKeyword(std::string_view keyword) { keywords_.emplace(keyword); }
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const {
        return keywords_.find(keyword) != keywords_.end();
    }
    std::vector<std::string> shaderKeywords() const { return {keywords_.begin(), keywords_.end()}; }

    // Where the material came from (the content bundle that carried it), for messages; empty when made here.
    const std::string& origin() const { return origin_; }
    void SetOrigin(std::string origin) { origin_ = std::move(origin); }

    void SetOverrideTag(std::string_view tag, std::string_view value);
    // The override tag, else (with searchFallbacks) the shader's tag, else defaultValue.
    std::string GetTag(std::string_view tag, bool searchFallbacks, std::string_view defaultValue = {}) const;

private:
    struct TextureTransform {
        Vector2 offset{0.0f, 0.0f};
        Vector2 scale{1.0f, 1.0f};
    };

    std::shared_ptr<Shader> shader_;
    int renderQueue_ = -1;
    PropertyValues values_;
    std::map<std::string, TextureTransform, std::less<>> textureTransforms_;
    std::set<std::string, std::less<>> keywords_;
    std::map<std::string, std::string, std::less<>> tags_;
    std::string origin_;
};

}  // namespace engine
