/*
 * Supplies stateless helpers that tolerate null: a null root, renderer, object or material gives
 * an empty list, null or false. FirstNamed builds on Objects, and the object form of MaterialOf
 * builds on the renderer form, so a change to the inner helper carries over to the outer one.
 */
#include "exhibits/ContentWalk.h"

#include "engine/effects/ParticleSystemRenderer.h"
#include "engine/rendering/Shader.h"

namespace vellora::walk {

std::vector<engine::GameObject*> Objects(engine::GameObject* root, bool includeInactive) {
    std::vector<engine::GameObject*> out;
    if (engine::IsNull(root)) return out;
    root->VisitPreOrder(includeInactive, [&](const engine::GameObject& object) {
        out.push_back(const_cast<engine::GameObject*>(&object));
        return true;
    });
    return out;
}

engine::GameObject* FirstNamed(engine::GameObject* root, std::string_view name, bool includeInactive) {
    // The whole list is collected before the comparing starts, and the match is exact: Cube does
    // not find Cube (1).
    for (engine::GameObject* object : Objects(root, includeInactive)) {
        if (object->name() == name) return object;
    }
    return nullptr;
}

std::shared_ptr<engine::Material> MaterialOf(engine::Renderer* renderer) {
    // Checked before material() is asked for, so a renderer without materials yields null.
    if (!renderer || renderer->sharedMaterials().empty()) return nullptr;
    return renderer->material();
}

std::shared_ptr<engine::Material> MaterialOf(engine::GameObject* object) {
    // Looks at the object's own renderer, not at those of its children.
    return object ? MaterialOf(object->GetComponent<engine::Renderer>()) : nullptr;
}

bool IsParticleRenderer(const engine::Renderer* renderer) {
    return dynamic_cast<const engine::ParticleSystemRenderer*>(renderer) != nullptr;
}

bool SetShader(engine::Material* material, std::string_view shaderName) {
    if (!material) return false;
    engine::Shader* shader = engine::Shader::Find(shaderName);
    if (!shader) return false;
    material->SetShader(shader);
    return true;
}

bool ShaderNamed(const engine::Material* material, std::string_view shaderName) {
    // Exact and case-sensitive, unlike the lower-cased Standard test in RebindMeshMaterial.
    return material && material->shader()->name() == shaderName;
}

std::vector<engine::Renderer*> ActiveParticleRenderers(engine::GameObject* object) {
    std::vector<engine::Renderer*> out;
    if (!object) return out;
    for (engine::Renderer* renderer : object->GetComponentsInChildren<engine::Renderer>(false)) {
        if (IsParticleRenderer(renderer)) out.push_back(renderer);
    }
    return out;
}

}  // namespace vellora::walk
