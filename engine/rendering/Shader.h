#pragma once
// Shader: a named program with the properties it declares. The app's shaders form one registry that
// Shader::Find searches; materials from content bundles may carry detached shaders the app lacks
// (their names matter to the re-binding of bundle materials), which Find never returns.
//
// Ownership: registry shaders live for the whole process; detached ones are shared by the materials
// that use them. Always held through std::shared_ptr (materials keep theirs alive).
// Thread safety: main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

enum class ShaderPropertyType { Float, Int, Color, Vector, Texture };

struct ShaderProperty {
    std::string name;
    ShaderPropertyType type = ShaderPropertyType::Float;
};

class Shader : public Object, public std::enable_shared_from_this<Shader> {
public:
    static constexpr int kGeometryQueue = 2000;
    static constexpr int kTransparentQueue = 3000;
    static constexpr const char* kErrorShaderName = "Hidden/InternalErrorShader";

    // The app's shader of that name, or null (as the engine: callers test for it).
    static Shader* Find(std::string_view name);
    // What materials fall back to: never null.
    static Shader* ErrorShader();
    // A shader carried by content, outside the registry.
    static std::shared_ptr<Shader> CreateDetached(std::string name,
                                                  std::vector<ShaderProperty> properties = {},
                                                  int renderQueue = kGeometryQueue);
    // Adds a shader to the app's set (an existing name is only made available again), or hides one from
    // Find while materials keep using it. For tools and tests.
    static Shader* Register(std::string name, std::vector<ShaderProperty> properties = {},
                            int renderQueue = kGeometryQueue);
    static void SetAvailable(std::string_view name, bool available);
    static std::vector<std::string> RegisteredNames();

    int renderQueue() const { return renderQueue_; }
    bool isSupported() const { return isSupported_; }
    bool isRegistered() const { return registered_; }
    const std::vector<ShaderProperty>& properties() const { return properties_; }
    bool HasProperty(std::string_view property) const;
    // A subshader tag such as "RenderType"; empty when absent.
    std::string GetTag(std::string_view tag) const;

    struct PassKey {
        explicit PassKey() = default;
    };
    Shader(PassKey, std::string name, std::vector<ShaderProperty> properties, int renderQueue,
           bool registered);

private:
    std::vector<ShaderProperty> properties_;
    std::map<std::string, std::string, std::less<>> tags_;
    int renderQueue_ = kGeometryQueue;
    bool isSupported_ = true;
    bool registered_ = false;
};

}  // namespace engine
