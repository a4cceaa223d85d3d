#pragma once
// ContentWalk: the lookups the exhibit set-ups share: the objects of a content in depth-first order (root
// first), the first of a name, a renderer's own first material, and shader changes by name that leave a
// material alone when the app has no shader of that name.
//
// Threads: main thread only. Ownership: borrows; the object lists are snapshots taken at the call.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/rendering/Material.h"
#include "engine/rendering/Renderer.h"

namespace vellora::walk {

// The root and its active descendants (inactive ones with includeInactive), root first.
std::vector<engine::GameObject*> Objects(engine::GameObject* root, bool includeInactive = false);
// The first of Objects(root, includeInactive) with that exact name, or null.
engine::GameObject* FirstNamed(engine::GameObject* root, std::string_view name, bool includeInactive = false);

// The renderer's own first material instance, or null.
std::shared_ptr<engine::Material> MaterialOf(engine::Renderer* renderer);
std::shared_ptr<engine::Material> MaterialOf(engine::GameObject* object);  // of its renderer
bool IsParticleRenderer(const engine::Renderer* renderer);
// Sets the app's shader of that name; false (material unchanged) when the app has none.
bool SetShader(engine::Material* material, std::string_view shaderName);
bool ShaderNamed(const engine::Material* material, std::string_view shaderName);

// The active particle renderers in object's subtree.
std::vector<engine::Renderer*> ActiveParticleRenderers(engine::GameObject* object);

}  // namespace vellora::walk
