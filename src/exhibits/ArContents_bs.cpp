/*
 * Adjusts the materials of one exhibit's bundle. Android swaps the shader of certain particle
 * materials; iOS does so only when the bundle has no hand object, and otherwise just changes the
 * hand's render queue.
 */
#include "exhibits/ArContents_bs.h"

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
        // Leaves even when the hand has no material, so a bundle with a hand keeps its particle
        // shaders.
        return;
    }
    UpdateContents(bundle);
}

void ArContent_mbs09::UpdateContents(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        // Every object of this name is handled, not just the first.
        if (object->name() != "b_Pivot") continue;
        for (engine::Renderer* renderer : walk::ActiveParticleRenderers(object)) {
            for (const auto& material : renderer->materials()) {
                if (walk::ShaderNamed(material.get(), "Legacy Shaders/Particles/VertexLit Blended"))
                    walk::SetShader(material.get(), "UI/Unlit/Transparent");
            }
        }
    }
}

}  // namespace vellora
