/*
 * Walks an object's transform tree by recursion, either to find a descendant by name or to put a
 * whole subtree on one layer.
 */
#include "util/Utility.h"

#include "engine/core/Transform.h"

namespace vellora {

engine::GameObject* Utility::GetChild(const engine::GameObject* parent, std::string_view name) {
    if (name.empty() || engine::IsNull(parent)) return nullptr;
    const engine::Transform* node = parent->transform();
    if (engine::Transform* found = node->Find(name)) return found->gameObject();
    for (int i = 0; i < node->childCount(); ++i) {
        const engine::Transform* child = node->GetChild(i);
        if (engine::Transform* found = child->Find(name)) return found->gameObject();
        // The first hit ends the search, so a deep match under an earlier child wins over a
        // shallower one under a later child.
        if (engine::GameObject* deeper = GetChild(child->gameObject(), name)) return deeper;
    }
    return nullptr;
}

void Utility::SetLayer(engine::GameObject* obj, int newLayer) {
    if (engine::IsNull(obj)) return;
    obj->SetLayer(newLayer);
    const engine::Transform* node = obj->transform();
    for (int i = 0; i < node->childCount(); ++i) SetLayer(node->GetChild(i)->gameObject(), newLayer);
}

}  // namespace vellora
