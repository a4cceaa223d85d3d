/*
 * Adjusts three exhibits, mostly on iOS. Two switch particle or UI materials to another shader,
 * and one duplicates a named object on both platforms. The shader changes are made on the
 * materials, not the objects, so whatever else uses the same material changes too.
 */
#include "exhibits/ArContents_kc.h"

#include "engine/core/Instantiate.h"
#include "engine/services/Debug.h"
#include "engine/services/Layers.h"
#include "engine/ui/Image.h"
#include "exhibits/ContentWalk.h"

namespace vellora {

using engine::GameObject;

void ArContent_mkc17::SetContentForAos(GameObject*) {}
void ArContent_mkc17::SetContentForIos(GameObject* bundle) {
    engine::Shader* standardUnlit = engine::Shader::Find("Particles/Standard Unlit");
    if (!standardUnlit) return;  // nothing can be that very shader
    for (engine::Renderer* renderer : walk::ActiveParticleRenderers(bundle)) {
        auto material = walk::MaterialOf(renderer);
        // Compares the shader object itself, not its name; once switched, a material no longer
        // matches.
        if (material && material->shader() == standardUnlit)
            walk::SetShader(material.get(), "KADRO/Particles/New Standard Unlit");
    }
}

void ArContent_mkc20::SetContentForAos(GameObject* bundle) {
    if (GameObject* object = walk::FirstNamed(bundle, "Object002")) SetClone(object);
}

void ArContent_mkc20::SetContentForIos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() == "Object001") object->transform()->SetLocalEulerAngles({90, 0, 0});
        if (object->name() == "Object002") SetClone(object);
    }
}

// The copy goes under the same parent, so the source's local position and rotation put it in the
// same place; the scale is fixed instead of copied.
void ArContent_mkc20::SetClone(GameObject* object) {
    engine::Transform* source = object->transform();
    GameObject* copy = engine::Instantiate(object, source->parent());
    if (!copy) return;
    copy->transform()->SetLocalPosition(source->localPosition());
    copy->transform()->SetLocalEulerAngles(source->localEulerAngles());
    copy->transform()->SetLocalScale({2, 2, 1});
}

void ArContent_mkc22::SetContentForAos(GameObject*) {}
void ArContent_mkc22::SetContentForIos(GameObject* bundle) {
    // Slots filled by an earlier call are kept, and a further call goes on from them.
    if (!contentsMaterials) contentsMaterials.emplace();
    auto& slots = *contentsMaterials;
    for (GameObject* object : walk::Objects(bundle)) {
        auto* image = object->GetComponent<engine::ui::Image>();
        if (!image) continue;
        auto material = image->material();
        if (!material || std::find(slots.begin(), slots.end(), material) != slots.end()) continue;
        // The first null slot is the next free one. With images using A, A, B, C and D, the slots
        // end as A, B, C, and D keeps its shader.
        auto free = std::find(slots.begin(), slots.end(), nullptr);
        if (free == slots.end()) continue;  // only three slots
        *free = material;
        engine::Debug::Log("Add Material : " + material->name());
    }
    for (const auto& material : slots) {
        if (material) walk::SetShader(material.get(), "KADRO/Particles/New Standard Unlit");
    }
}

}  // namespace vellora
