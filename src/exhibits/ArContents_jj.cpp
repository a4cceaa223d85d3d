/*
 * Corrects particle systems, transforms and materials of three exhibits by walking the content and
 * matching exact object names. For two of them both platform entries lead to the same
 * UpdateContents, and one of these adds a shader change on iOS; the third recolours on iOS alone.
 * No state is kept between calls, so a set-up depends only on the bundle it is given.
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
                    engine::Gradient gradient = over.gradientMax;
                    // The new list has four keys whatever the source holds. With five source keys,
                    // 0, 2 and 3 are copied, 1 becomes {0.8f, 0.2f} and the fifth is dropped.
                    std::vector<engine::GradientAlphaKey> keys(4);
                    for (std::size_t i = 0; i < gradient.alphaKeys.size() && i < keys.size(); ++i) {
                        keys[i] = i == 1 ? engine::GradientAlphaKey{0.8f, 0.2f} : gradient.alphaKeys[i];
                    }
                    gradient.SetKeys(gradient.colorKeys, std::move(keys));
                    over = engine::MinMaxGradient(gradient);
                }
            }
            // Outside the component test: an object of this name is resized even without a
            // particle system.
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
    if (GameObject* snow = walk::FirstNamed(bundle, "snow_P")) {
        if (auto* renderer = snow->GetComponent<engine::ParticleSystemRenderer>())
            walk::SetShader(walk::MaterialOf(renderer).get(), "Cartoon FX/Mobile Particles Additive Alpha8");
    }
}

void ArContent_mjj35::UpdateContents(GameObject* bundle) {
    engine::ParticleSystem* snow = nullptr;
    GameObject* bear = nullptr;
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() == "snow_P") snow = object->GetComponent<engine::ParticleSystem>();
        if (object->name() == "Polar_Bear2") bear = object;
        if (snow && bear) break;
    }
    if (!snow || !bear || snow->gameObject()->name() != "snow_P") return;  // SetParticle
    engine::Transform* t = snow->transform();
    // The parent is changed first because local position and scale are relative to it: the snow
    // ends up 0.6 along the bear's y axis, in the bear's own units.
    t->SetParent(bear->transform());
    t->SetLocalPosition({0, 0.6f, 0});
    t->SetEulerAngles({0, 0, 0});
    t->SetLocalScale({1, 1, 1});
    // In local space, particles already emitted move along with the bear.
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
        // Planes 0 to 7 take the four colours twice, so plane 5 gets 5 % 4 = 1, red; later ones
        // keep theirs.
        if (count < 8) {
            if (auto material = walk::MaterialOf(object))
                material->SetColor("_Color", colours[static_cast<std::size_t>(count % 4)]);
        }
        // Counted even when the plane has no material, so a gap does not shift the colours of
        // those after it.
        ++count;
    }
}

}  // namespace vellora
