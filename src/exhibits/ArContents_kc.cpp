/*
 * Corrects loaded exhibit content by walking the bundle, picking objects by exact name, name
 * fragment or shader, and overwriting layers, transforms, shaders and render queues. Each class is
 * entered through its two platform hooks; some share one helper for both, others leave the Aos
 * hook empty and act on iOS alone. An object or material that isn't found is passed over without
 * an error. Two classes keep state between calls: mkc00 its looked-up shader and mkc22 its
 * material slots.
 */
#include "exhibits/ArContents_kc.h"

#include "engine/core/Instantiate.h"
#include "engine/services/Debug.h"
#include "engine/services/Layers.h"
#include "engine/ui/Image.h"
#include "exhibits/ContentWalk.h"

namespace vellora {

using engine::GameObject;

void ArContent_mkc00::SetContentForAos(GameObject* bundle) {
    UpdateContents(bundle);
}
void ArContent_mkc00::SetContentForIos(GameObject* bundle) {
    UpdateContents(bundle);
}

// Looks the shader up once per instance and caches the answer, even a null one, so a failed lookup
// is not repeated. Setup handles the null case.
engine::Shader* ArContent_mkc00::GetShader() {
    if (!shadowShader_) shadowShader_ = engine::Shader::Find("KADRO/AR/ARShadow_Fixed");
    return *shadowShader_;
}

// The shader is fetched once before the loop and passed down. The LOD test matches the text
// anywhere in the name, so "Tree_LOD1" is moved to layer 0 and then still goes through SetShader.
void ArContent_mkc00::UpdateContents(GameObject* bundle) {
    engine::Shader* shader = GetShader();
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name().find("LOD") != std::string::npos) object->SetLayer(0);
        SetShader(object, shader);
    }
}

// Compares whole names, so "Plane" does not catch "Plane (1)" or "Plane (2)". Each of the three
// gets its own treatment, and other objects are left alone.
void ArContent_mkc00::SetShader(GameObject* object, engine::Shader* shader) {
    if (object->name() == "Plane (2)") {
        object->SetActive(false);
    } else if (object->name() == "Plane (1)") {
        Setup(object, shader);
    } else if (object->name() == "Plane") {
        // Reads the position first and replaces only z, so x and y stay as the content has them:
        // (0.1, 0.2, 0) becomes (0.1, 0.2, -0.25).
        engine::Vector3 p = object->transform()->localPosition();
        p.z = -0.25f;
        object->transform()->SetLocalPosition(p);
        Setup(object, shader);
    }
}

// Does nothing unless both material and shader exist, so a plane never ends up with the new
// opacity and queue on its old shader.
void ArContent_mkc00::Setup(GameObject* object, engine::Shader* shader) {
    auto material = walk::MaterialOf(object);
    if (!material || !shader) return;
    material->SetShader(shader);
    material->SetFloat("Opacity", 0.5f);
    material->SetRenderQueue(2000);
}

void ArContent_mkc12::SetContentForAos(GameObject*) {}
// Both positions are absolute and local to the parent, so running this again gives the same
// result.
void ArContent_mkc12::SetContentForIos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() == "Flowers 1") object->transform()->SetLocalPosition({0.15f, 0, 0.585f});
        if (object->name() == "Flowers 2") object->transform()->SetLocalPosition({-1.203f, -0.082f, 1.11f});
    }
}

// LAMP gets a whole new local position, while Depthmask keeps its x and y and only has z replaced.
// All values are absolute, so repeated calls don't add up.
void ArContent_mkc13::SetContentForAos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() == "LAMP") {
            object->transform()->SetLocalPosition({0, -0.7f, 0});
        } else if (object->name() == "Depthmask") {
            engine::Vector3 p = object->transform()->localPosition();
            p.z = -0.71f;
            object->transform()->SetLocalPosition(p);
        }
    }
}
void ArContent_mkc13::SetContentForIos(GameObject* bundle) {
    SetContentForAos(bundle);
}

// Static and without state, so mkc19 can reuse it with its own bundle. Only particle renderers
// that are active at the time of the call are visited.
void ArContent_mkc15::ReplaceStandardUnlit(GameObject* bundle) {
    for (engine::Renderer* renderer : walk::ActiveParticleRenderers(bundle)) {
        auto material = walk::MaterialOf(renderer);
        if (walk::ShaderNamed(material.get(), "Particles/Standard Unlit"))
            walk::SetShader(material.get(), "KADRO/Particles/New Standard Unlit");
    }
}
void ArContent_mkc15::SetContentForAos(GameObject*) {}
void ArContent_mkc15::SetContentForIos(GameObject* bundle) {
    ReplaceStandardUnlit(bundle);
}

void ArContent_mkc17::SetContentForAos(GameObject*) {}
// Matches by shader identity, not by name as ReplaceStandardUnlit does. A material whose shader
// merely has the same name but is another object is left alone.
void ArContent_mkc17::SetContentForIos(GameObject* bundle) {
    engine::Shader* standardUnlit = engine::Shader::Find("Particles/Standard Unlit");
    // Without this exit, a material with no shader would compare equal to the null lookup result
    // and be switched.
    if (!standardUnlit) return;  // nothing can be that very shader
    for (engine::Renderer* renderer : walk::ActiveParticleRenderers(bundle)) {
        auto material = walk::MaterialOf(renderer);
        if (material && material->shader() == standardUnlit)
            walk::SetShader(material.get(), "KADRO/Particles/New Standard Unlit");
    }
}

void ArContent_mkc18::SetContentForAos(GameObject*) {}
// Two source shaders lead to two different targets, and a particle material on neither is left as
// it is.
void ArContent_mkc18::SetContentForIos(GameObject* bundle) {
    for (engine::Renderer* renderer : walk::ActiveParticleRenderers(bundle)) {
        auto material = walk::MaterialOf(renderer);
        if (walk::ShaderNamed(material.get(), "Particles/Standard Unlit")) {
            walk::SetShader(material.get(), "KADRO/Particles/New Standard Unlit");
        } else if (walk::ShaderNamed(material.get(), "Legacy Shaders/Particles/Additive")) {
            walk::SetShader(material.get(), "Standard");
        }
    }
}

void ArContent_mkc19::SetContentForAos(GameObject*) {}
void ArContent_mkc19::SetContentForIos(GameObject* bundle) {
    ArContent_mkc15::ReplaceStandardUnlit(bundle);
}

// Clones only the first "Object002", whereas the iOS hook clones each match in its walk and also
// turns "Object001".
void ArContent_mkc20::SetContentForAos(GameObject* bundle) {
    if (GameObject* object = walk::FirstNamed(bundle, "Object002")) SetClone(object);
}

void ArContent_mkc20::SetContentForIos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() == "Object001") object->transform()->SetLocalEulerAngles({90, 0, 0});
        if (object->name() == "Object002") SetClone(object);
    }
}

// The copy becomes a sibling of its source, so the source's local position and angles put it in
// the same place. Its scale is set to (2, 2, 1) outright, not multiplied: a source at scale 3
// still yields a copy at 2. Each call adds another copy, so call it once per source.
void ArContent_mkc20::SetClone(GameObject* object) {
    engine::Transform* source = object->transform();
    GameObject* copy = engine::Instantiate(object, source->parent());
    if (!copy) return;
    copy->transform()->SetLocalPosition(source->localPosition());
    copy->transform()->SetLocalEulerAngles(source->localEulerAngles());
    copy->transform()->SetLocalScale({2, 2, 1});
}

void ArContent_mkc21::SetContentForAos(GameObject* bundle) {
    UpdateContents(bundle);
}
void ArContent_mkc21::SetContentForIos(GameObject* bundle) {
    UpdateContents(bundle);
}

// Only the first "P_Set" is handled. Its layer number comes from a lookup by name, while other
// classes here pass 0 directly.
void ArContent_mkc21::UpdateContents(GameObject* bundle) {
    if (GameObject* set = walk::FirstNamed(bundle, "P_Set"))
        SetLayer(set, engine::LayerMask::NameToLayer("Default"));
}

void ArContent_mkc21::SetLayer(GameObject* object, int layer) {
    for (GameObject* each : walk::Objects(object)) each->SetLayer(layer);
}

void ArContent_mkc22::SetContentForAos(GameObject*) {}
// Works in two passes: first it gathers distinct materials from the images, then it switches the
// shader of each gathered one. Images that share a material therefore use one slot. The slots
// outlive the call, so a later call skips materials it already holds and fills only what is still
// empty.
void ArContent_mkc22::SetContentForIos(GameObject* bundle) {
    if (!contentsMaterials) contentsMaterials.emplace();
    auto& slots = *contentsMaterials;
    for (GameObject* object : walk::Objects(bundle)) {
        auto* image = object->GetComponent<engine::ui::Image>();
        if (!image) continue;
        auto material = image->material();
        // The null test must come first: an empty slot is null too, so a missing material would
        // otherwise count as already stored.
        if (!material || std::find(slots.begin(), slots.end(), material) != slots.end()) continue;
        // With materials A, A, B, C, D in walk order, A, B and C fill the slots, the second A is
        // skipped, and D finds none free and keeps its shader.
        auto free = std::find(slots.begin(), slots.end(), nullptr);
        if (free == slots.end()) continue;  // only three slots
        *free = material;
        engine::Debug::Log("Add Material : " + material->name());
    }
    for (const auto& material : slots) {
        if (material) walk::SetShader(material.get(), "KADRO/Particles/New Standard Unlit");
    }
}

void ArContent_mkc24::SetContentForAos(GameObject*) {}
void ArContent_mkc24::SetContentForIos(GameObject* bundle) {
    UpdateContents(bundle);
}

void ArContent_mkc24::UpdateContents(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) SetShader(object);
}

// Needs both a name containing "Quad" and the DepthMask shader. Queue 1999 makes these draw just
// before anything at 2000. The dereference relies on ShaderNamed being false for a null material.
void ArContent_mkc24::SetShader(GameObject* object) {
    if (object->name().find("Quad") == std::string::npos) return;
    auto material = walk::MaterialOf(object);
    if (walk::ShaderNamed(material.get(), "DepthMask")) material->SetRenderQueue(1999);
}

// Below each "ParticleParents", all walked objects go to layer 0, but only particle renderers get
// queue 3000. Meshes under the same parent keep their queue.
void ArContent_mkc25::SetContentForAos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() != "ParticleParents") continue;
        for (GameObject* each : walk::Objects(object)) {
            each->SetLayer(0);
            auto* renderer = each->GetComponent<engine::Renderer>();
            if (walk::IsParticleRenderer(renderer)) {
                if (auto material = walk::MaterialOf(renderer)) material->SetRenderQueue(3000);
            }
        }
    }
}
void ArContent_mkc25::SetContentForIos(GameObject* bundle) {
    SetContentForAos(bundle);
}

}  // namespace vellora
