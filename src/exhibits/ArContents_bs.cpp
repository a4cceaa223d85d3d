#include "exhibits/ArContents_bs.h"

#include "engine/effects/ParticleSystem.h"
#include "engine/rendering/SkinnedMeshRenderer.h"
#include "engine/services/Debug.h"
#include "exhibits/ContentWalk.h"

namespace vellora {

using engine::GameObject;

void ArContent_mbs09::SetContentForAos(GameObject* bundle) {
    UpdateContents(bundle);
}

void ArContent_mbs09::SetContentForIos(GameObject* bundle) {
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
                if (walk::ShaderNamed(material.get(), "Legacy Shaders/Particles/VertexLit Blended"))
                    walk::SetShader(material.get(), "UI/Unlit/Transparent");
            }
        }
    }
}

void ArContent_mbs17::SetContentForAos(GameObject* bundle) {
    Process(bundle);
}
void ArContent_mbs17::SetContentForIos(GameObject* bundle) {
    Process(bundle);
}

void ArContent_mbs17::Process(GameObject* bundle) {
    if (engine::IsNull(bundle)) return;
    std::vector<engine::ParticleSystem*> drops;
    for (engine::ParticleSystem* system : bundle->GetComponentsInChildren<engine::ParticleSystem>(false)) {
        if (system->velocityOverLifetime.enabled)
            system->velocityOverLifetime.speedModifier = engine::MinMaxCurve(2.0f);
        if (system->gameObject()->name() == "_Splash_Drops") drops.push_back(system);
    }
    for (engine::ParticleSystem* system : drops) {
        system->main.startSize.constantMin *= 2.0f;
        system->main.startSize.constantMax *= 2.0f;
    }
}

}  // namespace vellora
