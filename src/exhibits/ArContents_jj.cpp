/*
 * Adjusts named objects of single contents: poses, shaders, colours, draw order and particle
 * settings. The platform entries mostly lead to one shared method; where they differ, one is empty
 * or adds a step after the shared one. Most methods walk the whole bundle and treat every object
 * of a given name, while those that look up the first match change just that object. The values
 * written are fixed, not computed from the present ones, so the result does not depend on the pose
 * the content came with.
 */
#include "exhibits/ArContents_jj.h"

#include <array>

#include "engine/effects/ParticleSystem.h"
#include "engine/effects/ParticleSystemRenderer.h"
#include "exhibits/ContentWalk.h"

namespace vellora {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

void ArContent_mjj00::SetContentForAos(GameObject* bundle) {
    UpdateContents(bundle);
}
void ArContent_mjj00::SetContentForIos(GameObject* bundle) {
    UpdateContents(bundle);
}

void ArContent_mjj00::UpdateContents(GameObject* bundle) {
    // Only the first particle_Set is moved, and further ones keep their pose. A flag is used
    // instead of leaving the loop, because obj_Set and shadowPlane objects may still follow.
    bool particleSetDone = false;
    for (GameObject* object : walk::Objects(bundle)) {
        engine::Transform* t = object->transform();
        if (object->name() == "obj_Set") {
            t->SetLocalPosition({-0.303f, 0, -0.418f});
            t->SetLocalScale({0.4f, 0.4f, 0.4f});
        } else if (object->name() == "shadowPlane") {
            // Only z changes; x and y stay as authored.
            Vector3 p = t->localPosition();
            p.z = -1.378f;
            t->SetLocalPosition(p);
            if (auto* renderer = object->GetComponent<engine::MeshRenderer>())
                renderer->receiveShadows = false;
        } else if (object->name() == "particle_Set" && !particleSetDone) {
            particleSetDone = true;
            t->SetLocalPosition({-0.303f, 0, -0.369f});
            t->SetLocalScale({0.4f, 0.4f, 0.4f});
        }
    }
}

void ArContent_mjj12::SetContentForAos(GameObject* bundle) {
    SetShader(bundle);
}
void ArContent_mjj12::SetContentForIos(GameObject* bundle) {
    SetShader(bundle);
}

void ArContent_mjj12::SetShader(GameObject* bundle) {
    GameObject* pivot = walk::FirstNamed(bundle, "b_Pivot");
    if (!pivot) return;
    for (engine::Renderer* renderer : walk::ActiveParticleRenderers(pivot)) {
        for (const auto& material : renderer->materials()) {
            // The test limits the swap to additive particle materials; a renderer with mixed
            // materials keeps its others.
            if (walk::ShaderNamed(material.get(), "Legacy Shaders/Particles/Additive"))
                walk::SetShader(material.get(), "Unlit/Transparent");
        }
    }
}

void ArContent_mjj19::SetContentForAos(GameObject* bundle) {
    UpdateContents(bundle);
}
void ArContent_mjj19::SetContentForIos(GameObject* bundle) {
    UpdateContents(bundle);
}

void ArContent_mjj19::UpdateContents(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() == "Particle System") {
            if (auto* system = object->GetComponent<engine::ParticleSystem>()) {
                system->main.startColor = engine::MinMaxGradient(Color(1, 0.7254f, 0, 1), Color(1, 0, 1, 1));
                system->main.simulationSpeed = 1.5f;
                system->emission.rateOverTime = engine::MinMaxCurve(180.0f);
                auto& over = system->colorOverLifetime.color;
                // Only a gradient setting has alpha keys to rewrite.
                if (over.mode == engine::ParticleSystemGradientMode::Gradient) {
                    // The gradient is changed in a local variable and then stored back as a new
                    // setting, with its colour keys unchanged.
                    engine::Gradient gradient = over.gradientMax;
                    // The new list has four alpha keys whatever the source had. With two source
                    // keys, the first is copied, the second becomes {0.8, 0.2}, and the last two
                    // stay default-constructed; source keys after the fourth are dropped.
                    std::vector<engine::GradientAlphaKey> keys(4);
                    for (std::size_t i = 0; i < gradient.alphaKeys.size() && i < keys.size(); ++i) {
                        keys[i] = i == 1 ? engine::GradientAlphaKey{0.8f, 0.2f} : gradient.alphaKeys[i];
                    }
                    gradient.SetKeys(gradient.colorKeys, std::move(keys));
                    over = engine::MinMaxGradient(gradient);
                }
            }
            // Outside the component test, so an object with this name is scaled even when it has
            // no particle system.
            object->transform()->SetLocalScale({0.14f, 0.14f, 0.2f});
        }
        if (object->name() == "particle_Set") object->transform()->SetLocalPosition({0.035f, 0, 0.08f});
    }
}

void ArContent_mjj35::SetContentForAos(GameObject* bundle) {
    UpdateContents(bundle);
}

void ArContent_mjj35::SetContentForIos(GameObject* bundle) {
    UpdateContents(bundle);
    // UpdateContents may have moved the snow under the bear by now, but the bear is itself part of
    // the bundle, so the search from the bundle still covers it.
    if (GameObject* snow = walk::FirstNamed(bundle, "snow_P")) {
        if (auto* renderer = snow->GetComponent<engine::ParticleSystemRenderer>())
            walk::SetShader(walk::MaterialOf(renderer).get(), "Cartoon FX/Mobile Particles Additive Alpha8");
    }
}

void ArContent_mjj35::UpdateContents(GameObject* bundle) {
    engine::ParticleSystem* snow = nullptr;
    GameObject* bear = nullptr;
    for (GameObject* object : walk::Objects(bundle)) {
        // A match without a particle system leaves this null, so the walk goes on. Until both
        // objects are found, a later match replaces an earlier one.
        if (object->name() == "snow_P") snow = object->GetComponent<engine::ParticleSystem>();
        if (object->name() == "Polar_Bear2") bear = object;
        if (snow && bear) break;
    }
    // The snow is hung on the bear, so with either one absent the content is left untouched.
    if (!snow || !bear || snow->gameObject()->name() != "snow_P") return;  // SetParticle
    engine::Transform* t = snow->transform();
    // The parent comes first: the local position and scale below are then relative to the bear.
    // Set before, they would refer to the old parent. The rotation is a world one, so the snow
    // stands upright however the bear is turned.
    t->SetParent(bear->transform());
    t->SetLocalPosition({0, 0.6f, 0});
    t->SetEulerAngles({0, 0, 0});
    t->SetLocalScale({1, 1, 1});
    // In local space, particles already emitted move along with the bear instead of staying behind
    // in the world.
    snow->main.simulationSpace = engine::ParticleSystemSimulationSpace::Local;
    snow->shape.scale = {20, 6, 3.2f};
}

void ArContent_mjj46::SetContentForAos(GameObject*) {}
void ArContent_mjj46::SetContentForIos(GameObject* bundle) {
    UpdateContents(bundle);
}

void ArContent_mjj46::UpdateContents(GameObject* bundle) {
    static const std::array<Color, 4> colours = {Color(0, 1, 1, 1), Color(1, 0, 0, 1),
                                                 Color(1, 0.92156863f, 0.015686275f, 1), Color(0, 1, 0, 1)};
    int count = 0;
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() != "Plane") continue;
        // The four colours run twice over the first eight planes: the sixth has count 5 and gets
        // index 1, red. From the ninth on, planes keep their colour.
        if (count < 8) {
            if (auto material = walk::MaterialOf(object))
                material->SetColor("_Color", colours[static_cast<std::size_t>(count % 4)]);
        }
        // Counts a plane even if it has no material, so the colours of the following planes do not
        // shift.
        ++count;
    }
}

void ArContent_mjj55::SetContentForAos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() != "Particle System") continue;
        engine::Transform* t = object->transform();
        // Position, angles and scale are all relative to the parent, so the effect follows
        // wherever its parent is placed.
        t->SetLocalPosition({0.0105f, 0.0031f, 0.1935f});
        t->SetLocalEulerAngles({7.427f, 1.914f, -26.773f});
        t->SetLocalScale({0.4f, 0.4f, 0.4f});
    }
}
void ArContent_mjj55::SetContentForIos(GameObject* bundle) {
    SetContentForAos(bundle);
}

void ArContent_mjj57::SetContentForAos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() != "Particle System") continue;
        // Below the default order of 0, so these particles are sorted behind renderers left at the
        // default.
        if (auto* renderer = object->GetComponent<engine::ParticleSystemRenderer>())
            renderer->sortingOrder = -1;
    }
}
void ArContent_mjj57::SetContentForIos(GameObject* bundle) {
    SetContentForAos(bundle);
}

void ArContent_mjj58::SetContentForAos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        // Only the material that MaterialOf returns is changed for each of the two parts.
        if (object->name() == "body" || object->name() == "skirt")
            walk::SetShader(walk::MaterialOf(object).get(), "Mobile/Unlit (Supports Lightmap)");
    }
}
void ArContent_mjj58::SetContentForIos(GameObject* bundle) {
    SetContentForAos(bundle);
}

void ArContent_mjj63::SetContentForAos(GameObject* bundle) {
    GameObject* object = walk::FirstNamed(bundle, "Particle System (1)");
    if (!object) return;
    engine::Transform* t = object->transform();
    t->SetLocalPosition({1.03f, 0.5f, 0.1f});
    // World angles, unlike the local position and scale around it: the parent's rotation does not
    // add to them.
    t->SetEulerAngles({156.6f, -78.533f, 75.374f});
    t->SetLocalScale({1, 1, 1});
}
void ArContent_mjj63::SetContentForIos(GameObject* bundle) {
    SetContentForAos(bundle);
}

void ArContent_mjj66::SetContentForAos(GameObject*) {}
void ArContent_mjj66::SetContentForIos(GameObject* bundle) {
    Process(bundle);
}

void ArContent_mjj66::Process(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle, true)) {
        // Matches part of a name and is case-sensitive: "trail_01" is taken, "Trail" is not.
        if (object->name().find("trail") == std::string::npos) continue;
        if (auto* renderer = object->GetComponent<engine::Renderer>())
            walk::SetShader(walk::MaterialOf(renderer).get(), "KADRO/Particle/Additive");
    }
}

// An empty override, so the base set-up does not run for this content either.
void ArContent_mjj71::SetContent(GameObject*) {}
void ArContent_mjj71::SetContentForAos(GameObject*) {}
void ArContent_mjj71::SetContentForIos(GameObject*) {}

}  // namespace vellora
