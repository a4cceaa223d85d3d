/*
 * Corrects single objects inside a content, found by exact name, from an Android and an iOS entry
 * point. Some classes run the same steps for both, while others leave one entry empty or give it
 * different work. Values of materials, transforms, renderers and particle systems are overwritten
 * in place and the former ones are not kept, so nothing here can undo a correction. Objects or
 * components that are not found are skipped.
 */
#include "exhibits/ArContents_bs.h"

#include "engine/effects/ParticleSystem.h"
#include "engine/rendering/SkinnedMeshRenderer.h"
#include "engine/services/Debug.h"
#include "exhibits/ContentWalk.h"

namespace vellora {

using engine::GameObject;

void ArContent_mbs03::SetContentForAos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() == "Plane002") {
            if (auto* skinned = object->GetComponent<engine::SkinnedMeshRenderer>()) {
                // A skinned mesh can carry several materials; changing just the first would leave
                // part of it on the old shader.
                for (const auto& material : skinned->materials())
                    walk::SetShader(material.get(), "Unlit/Transparent_Culloff");
            }
        }
        engine::Debug::Log("m-bs-03 reassign standard shader");
    }
}
void ArContent_mbs03::SetContentForIos(GameObject*) {}

void ArContent_mbs08::SetContentForAos(GameObject* bundle) {
    // SetScale uses the bundle without a test of its own, so null has to stop here; the iOS entry
    // passes through this check too.
    if (engine::IsNull(bundle)) return;
    SetScale(bundle);
    CheckChilds(bundle);
}
void ArContent_mbs08::SetContentForIos(GameObject* bundle) {
    SetContentForAos(bundle);
}

void ArContent_mbs08::SetScale(GameObject* bundle) {
    // An absolute value, not a factor: running it again leaves the scale at 0.9.
    bundle->transform()->SetLocalScale({0.9f, 0.9f, 0.9f});
}

void ArContent_mbs08::CheckChilds(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        SetShader(object);
        SetPos(object);
    }
}

// The search for the mist starts at this one waterfall, so mist under the other waterfalls is not
// switched off.
void ArContent_mbs08::SetShader(GameObject* object) {
    if (object->name() != "Waterfall (4)") return;
    if (GameObject* mist = walk::FirstNamed(object, "Water_Base_Mist")) mist->SetActive(false);
}

// Reads the whole local position, replaces one axis and writes it back, so the other two keep
// their authored values: a Particle_Set at (0.5, 1, 2) ends at (0.02, 1, 2).
void ArContent_mbs08::SetPos(GameObject* object) {
    engine::Transform* t = object->transform();
    engine::Vector3 p = t->localPosition();
    if (object->name() == "Particle_Set") {
        p.x = 0.02f;
        t->SetLocalPosition(p);
    } else if (object->name() == "Waterfall (5)" || object->name() == "Waterfall (6)") {
        p.z = -0.36f;
        t->SetLocalPosition(p);
    }
}

void ArContent_mbs09::SetContentForAos(GameObject* bundle) {
    UpdateContents(bundle);
}

void ArContent_mbs09::SetContentForIos(GameObject* bundle) {
    // The hand object decides which treatment applies. Where it exists, only its render queue is
    // set and the method returns, even if it has no material; the shader swap of UpdateContents is
    // for content without it.
    if (GameObject* hand = walk::FirstNamed(bundle, "01_09_hand")) {
        if (auto material = walk::MaterialOf(hand)) material->SetRenderQueue(3000);
        return;
    }
    UpdateContents(bundle);
}

void ArContent_mbs09::UpdateContents(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() != "b_Pivot") continue;
        for (engine::Renderer* renderer : walk::ActiveParticleRenderers(object)) {
            for (const auto& material : renderer->materials()) {
                // Only materials on this legacy shader are replaced; others below the pivot keep
                // their own look.
                if (walk::ShaderNamed(material.get(), "Legacy Shaders/Particles/VertexLit Blended"))
                    walk::SetShader(material.get(), "UI/Unlit/Transparent");
            }
        }
    }
}

void ArContent_mbs10::SetContentForAos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        const std::string& n = object->name();
        if (n == "Cube" || n == "alpha" || n == "Object001" || n == "Object002" || n == "Object003") {
            // Asking for the base Renderer type covers plain and skinned meshes alike. Only
            // receiving shadows is switched off; casting is left as it was.
            if (auto* renderer = object->GetComponent<engine::Renderer>()) renderer->receiveShadows = false;
        }
    }
}
void ArContent_mbs10::SetContentForIos(GameObject* bundle) {
    SetContentForAos(bundle);
}

void ArContent_mbs11::SetContentForAos(GameObject* bundle) {
    GameObject* wing = walk::FirstNamed(bundle, "wing");
    if (!wing) return;
    if (auto* skinned = wing->GetComponent<engine::SkinnedMeshRenderer>()) {
        // Needs the object, its skinned renderer and a material; if one is missing, nothing
        // changes.
        if (auto material = walk::MaterialOf(skinned)) {
            material->SetOverrideTag("RenderType", "Fade");
            material->SetInt("_SmoothnessTextureChannel", 0);
        }
    }
}
void ArContent_mbs11::SetContentForIos(GameObject*) {}

void ArContent_mbs14::SetContentForAos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() != "shadowPlane") continue;
        if (auto* renderer = object->GetComponent<engine::MeshRenderer>()) renderer->receiveShadows = false;
    }
}
void ArContent_mbs14::SetContentForIos(GameObject* bundle) {
    SetContentForAos(bundle);
}

void ArContent_mbs17::SetContentForAos(GameObject* bundle) {
    Process(bundle);
}
void ArContent_mbs17::SetContentForIos(GameObject* bundle) {
    Process(bundle);
}

// Works in two passes: the first sets the speed modifier and collects the splash systems, the
// second doubles their start sizes. The sizes are multiplied from their present values, so a range
// of 0.5 to 1.5 becomes 1 to 3, and a second run would make it 2 to 6. Call it once per loaded
// content.
void ArContent_mbs17::Process(GameObject* bundle) {
    if (engine::IsNull(bundle)) return;
    std::vector<engine::ParticleSystem*> drops;
    for (engine::ParticleSystem* system : bundle->GetComponentsInChildren<engine::ParticleSystem>(false)) {
        // Systems without this module enabled keep their modifier, yet can still be collected by
        // name below.
        if (system->velocityOverLifetime.enabled)
            system->velocityOverLifetime.speedModifier = engine::MinMaxCurve(2.0f);
        if (system->gameObject()->name() == "_Splash_Drops") drops.push_back(system);
    }
    for (engine::ParticleSystem* system : drops) {
        system->main.startSize.constantMin *= 2.0f;
        system->main.startSize.constantMax *= 2.0f;
    }
}

void ArContent_mbs19::SetContentForAos(GameObject*) {}
void ArContent_mbs19::SetContentForIos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        const std::string& n = object->name();
        if (n == "background") {
            if (auto material = walk::MaterialOf(object)) material->SetRenderQueue(3000);
        } else if (n == "box" || n == "mask") {
            // Lower queues draw earlier, so box and mask at 1990 come before the background at
            // 3000.
            if (auto material = walk::MaterialOf(object)) material->SetRenderQueue(1990);
        }
    }
}

void ArContent_mbs20::SetContentForAos(GameObject* bundle) {
    UpdateContent(bundle);
}
void ArContent_mbs20::SetContentForIos(GameObject* bundle) {
    UpdateContent(bundle);
}

void ArContent_mbs20::UpdateContent(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() == "Quad") {
            if (auto* renderer = object->GetComponent<engine::Renderer>()) renderer->receiveShadows = false;
        } else if (object->name() == "star") {
            // Deactivates the whole object, so its children vanish with it.
            object->SetActive(false);
        }
    }
}

}  // namespace vellora
