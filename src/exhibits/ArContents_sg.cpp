/*
 * Repairs exhibit content by object name: it swaps shaders, tunes material values, hides shadow
 * planes and adds depth mask cubes. Most classes work through the platform hooks alone; msg58,
 * msg60 and msg66 also override SetContent and forward from there to SetContentForPlatform. msg72,
 * msg74 and msg75 override all three with empty bodies, so their content stays as loaded. Only
 * msg66 carries found objects from setup to a later callback, OnEnable. Several steps multiply
 * existing values or add objects, so setup is meant to run once per loaded content.
 */
#include "exhibits/ArContents_sg.h"

#include <algorithm>
#include <cctype>

#include "engine/rendering/Light.h"
#include "engine/rendering/SkinnedMeshRenderer.h"
#include "engine/services/Layers.h"
#include "exhibits/ContentWalk.h"
#include "exhibits/ExhibitResources.h"
#include "util/Utility.h"

namespace vellora {

using engine::Color;
using engine::GameObject;

void ArContent_msg57::SetContentForAos(GameObject*) {}
void ArContent_msg57::SetContentForIos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() == "Directional Light") object->transform()->SetLocalEulerAngles({0, 0, 0});
    }
}

void ArContent_msg58::SetContent(GameObject* bundle) {
    SetContentForPlatform(bundle);
}

// Runs two passes: renderers first, then cubes under each "BG". Since the cubes are added after
// the first pass, their own renderers are not recoloured or scaled by it.
void ArContent_msg58::SetContentForAos(GameObject* bundle) {
    // The bundle is used directly on the next line, so a null one has to be turned away here.
    if (engine::IsNull(bundle)) return;
    for (engine::Renderer* renderer : bundle->GetComponentsInChildren<engine::Renderer>(false)) {
        auto material = walk::MaterialOf(renderer);
        if (walk::ShaderNamed(material.get(), "KADRO/Stencil/Whale_Depth_Color"))
            material->SetVector("_FogColor", engine::Vector4(0, 0, 0, 0));
        if (renderer->gameObject()->name().find("Mask") != std::string::npos) {
            engine::Transform* t = renderer->transform();
            // The new scale is relative to the old one: (1, 1, 1) becomes (2, 4, 1), and a second
            // run on the same object would give (4, 16, 1).
            const engine::Vector3 s = t->localScale();
            t->SetLocalScale({s.x * 2, s.y * 4, s.z});
        }
    }
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() == "BG") ExhibitResources::InstantiateUnder(depthMaskCubePath, object);
    }
}

// Fish and Light_Ray go through every material of their active particle renderers, not just one
// per renderer. The queues put Fish at 2000 and the rays at 3100, so the rays draw later.
void ArContent_msg58::SetContentForIos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        const std::string& n = object->name();
        if (n == "Fish") {
            for (engine::Renderer* renderer : walk::ActiveParticleRenderers(object)) {
                for (const auto& material : renderer->materials()) {
                    walk::SetShader(material.get(), "Unlit/Transparent_Culloff_IOS");
                    material->SetRenderQueue(2000);
                }
            }
        } else if (n == "Light_Ray") {
            for (engine::Renderer* renderer : walk::ActiveParticleRenderers(object)) {
                for (const auto& material : renderer->materials()) {
                    // Texture and colour are read before the shader changes, so they come from the
                    // old shader's properties. The texture then moves from "_Texture" to
                    // "_MainTex", the name it is set under for the new shader.
                    const auto texture = material->GetTexture("_Texture");
                    const Color colour = material->GetColor("_Color");
                    walk::SetShader(material.get(), "KADRO/Stencil/Particle_LightRay_Fix");
                    material->SetTexture("_MainTex", texture);
                    // All four channels shrink to 15 percent: (1, 0.8, 0.6, 1) becomes (0.15,
                    // 0.12, 0.09, 0.15). The factor applies to the current colour, so a repeat
                    // would dim it again.
                    material->SetColor("_Color", Color(colour.r * 0.15f, colour.g * 0.15f, colour.b * 0.15f,
                                                       colour.a * 0.15f));
                    material->SetRenderQueue(3100);
                }
            }
        } else if (n == "AR_Shadow (1)") {
            object->SetActive(false);
            return;
        } else if (n == "BG") {
            ExhibitResources::InstantiateUnder(depthMaskCubePath, object);
        }
    }
}

void ArContent_msg59::SetContentForAos(GameObject* bundle) {
    ProcessContent(bundle);
}
void ArContent_msg59::SetContentForIos(GameObject* bundle) {
    ProcessContent(bundle);
}

// Moves the content to the Default layer, with the layer number looked up by name at each call.
void ArContent_msg59::ProcessContent(GameObject* bundle) {
    if (engine::IsNull(bundle)) return;
    Utility::SetLayer(bundle, engine::LayerMask::NameToLayer("Default"));
}

void ArContent_msg60::SetContent(GameObject* bundle) {
    SetContentForPlatform(bundle);
}

void ArContent_msg60::SetupDepthMaskCube(GameObject* object) {
    ExhibitResources::InstantiateUnder(depthMaskCubePath, object);
}

// Holds the rules that apply on both platforms. The Aos hook uses it for each object; the iOS hook
// calls it only for names it has no rule for, so a name added to that chain no longer reaches this
// one.
void ArContent_msg60::CommonRule(GameObject* object) {
    if (object->name() == "fish_3D") {
        // Keeps the skinned mesh updating while it is out of view, so its bounds follow the
        // animation and it isn't culled by stale ones.
        if (auto* skinned = object->GetComponent<engine::SkinnedMeshRenderer>())
            skinned->updateWhenOffscreen = true;
    } else if (object->name() == "Objs") {
        SetupDepthMaskCube(object);
    }
}

void ArContent_msg60::SetContentForAos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) CommonRule(object);
}

void ArContent_msg60::SetContentForIos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        const std::string& n = object->name();
        if (n == "Fish" || n == "Fish (1)") {
            for (engine::Renderer* renderer : walk::ActiveParticleRenderers(object)) {
                for (const auto& material : renderer->materials())
                    walk::SetShader(material.get(), "Unlit/Transparent_Culloff_IOS");
            }
        } else if (n == "hair") {
            if (auto material = walk::MaterialOf(object)) material->SetRenderQueue(3000);
        } else if (n == "body") {
            // Index 1 is the second material, so it exists only when the list has at least two. A
            // body with a single material is left unchanged.
            if (auto* renderer = object->GetComponent<engine::Renderer>();
                renderer && renderer->sharedMaterials().size() > 1)
                renderer->materials()[1]->SetFloat("_Smoothness", 0);
        } else {
            CommonRule(object);
        }
    }
}

void ArContent_msg61::SetContentForAos(GameObject* bundle) {
    UpdateContents(bundle);
}
void ArContent_msg61::SetContentForIos(GameObject* bundle) {
    UpdateContents(bundle);
}

// Walks each matching object a second time on its own: below "Trees" the layer changes, below
// "water_Set 1" only active particle renderers get the new emission colour.
void ArContent_msg61::UpdateContents(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() == "Trees") {
            for (GameObject* each : walk::Objects(object)) each->SetLayer(0);
        } else if (object->name() == "water_Set 1") {
            for (engine::Renderer* renderer : walk::ActiveParticleRenderers(object)) {
                if (auto material = walk::MaterialOf(renderer))
                    material->SetColor("_EmissionColor", Color(0.35f, 0.65f, 0.82f, 1));
            }
        }
    }
}

void ArContent_msg65::SetContentForAos(GameObject*) {}
// Applies one rule per object name. The renderer is fetched up front and may be null, because the
// light rule works on the object itself and doesn't need one.
void ArContent_msg65::SetContentForIos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle, true)) {
        const std::string& n = object->name();
        auto* renderer = object->GetComponent<engine::Renderer>();
        if (n == "Shape001") {
            auto material = walk::MaterialOf(renderer);
            if (!material) continue;
            // The shader is swapped first, so the tag, blend values, keywords and queue that
            // follow are set on the material with its new shader. They belong together: depth
            // writing goes off, alpha blending is the one blend keyword left on, and queue 3000
            // draws it after objects in lower queues.
            walk::SetShader(material.get(), "KADRO/Particles/New Standard Unlit");
            material->SetOverrideTag("RenderType", "Transparent");
            material->SetFloat("_BlendOp", 0);
            material->SetFloat("_SrcBlend", 5);
            material->SetFloat("_DstBlend", 1);
            material->SetFloat("_ZWrite", 0);
            material->DisableKeyword("_ALPHATEST_ON");
            material->EnableKeyword("_ALPHABLEND_ON");
            material->DisableKeyword("_ALPHAPREMULTIPLY_ON");
            material->DisableKeyword("_ALPHAMODULATE_ON");
            material->SetRenderQueue(3000);
            // Green at 2.3 and blue at 14 lie above the usual 0 to 1 range, so this colour must
            // not be clamped or stored in a format limited to 1.
            material->SetColor("_Color", Color(0, 2.3f, 14, 1));
        } else if (n == "Splashes") {
            // Only the renderer is turned off; the object stays active, so its other components
            // keep running.
            if (renderer) renderer->SetEnabled(false);
        } else if (n == "Directional Light") {
            object->SetActive(true);
        } else if (n == "dragon_rig_fin:Dragon_Body3") {
            if (auto material = walk::MaterialOf(renderer)) material->SetFloat("_AddColor", 0.7f);
        } else if (n == "Rock_L" || n == "Rock_R") {
            if (auto material = walk::MaterialOf(renderer))
                walk::SetShader(material.get(), "KADRO/PBR/PBR_Depth_Mask_Fixed");
        }
    }
}

// Adds the cube before the platform step, so the cube is already in the content when SetupContents
// walks it.
void ArContent_msg66::SetContent(GameObject* bundle) {
    SetupDepthMaskCube(bundle);
    SetContentForPlatform(bundle);
}
void ArContent_msg66::SetContentForAos(GameObject* bundle) {
    SetupContents(bundle);
}
void ArContent_msg66::SetContentForIos(GameObject* bundle) {
    SetupContents(bundle);
}

// Takes the first "Ani" only; without one, no cube is made.
void ArContent_msg66::SetupDepthMaskCube(GameObject* bundle) {
    if (GameObject* ani = walk::FirstNamed(bundle, "Ani", true))
        ExhibitResources::InstantiateUnder(depthMaskCubePath, ani);
}

// Starts a fresh list each time, so objects from an earlier call are dropped. From then on the
// optional has a value, even if the list stays empty.
void ArContent_msg66::SetupContents(GameObject* bundle) {
    boomParticles.emplace();
    for (GameObject* object : walk::Objects(bundle, true)) {
        // Stops as soon as two nodes are held. The names are not counted separately, so two
        // objects called "Boom_Particle" would fill the list.
        if (boomParticles->size() >= 2) break;
        if (object->name() == "Boom_Particle" || object->name() == "Boom_Particle_2")
            boomParticles->emplace_back(object->transform());
    }
}

// Switches the recorded nodes off each time the behaviour is enabled. It can run before the
// content is set up, when there is no list yet, and then returns at once. Each reference is tested
// because its object may be gone.
void ArContent_msg66::OnEnable() {
    if (!boomParticles) return;
    for (const auto& node : *boomParticles) {
        if (node) node->gameObject()->SetActive(false);
    }
}

void ArContent_msg67::SetContentForAos(GameObject*) {}
// The shadow object is deactivated as a whole, while the cup parts only lose their renderers and
// stay active.
void ArContent_msg67::SetContentForIos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() == "ARShadow") {
            object->SetActive(false);
        } else if (object->name() == "CupUnderMilk" || object->name() == "CupUnderMilk2") {
            for (engine::Renderer* renderer : object->GetComponentsInChildren<engine::Renderer>(false))
                renderer->SetEnabled(false);
        }
    }
}

namespace {
// Lowers both texts and then searches, so "Poker_CHIP_3" contains "Chip". The text is taken by
// value because it is changed in place. The unsigned char parameter matters: passing a negative
// char to tolower is undefined behaviour. An empty part matches any text.
bool ContainsIgnoringCase(std::string text, std::string_view part) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string lowered(part);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text.find(lowered) != std::string::npos;
}
}  // namespace

void ArContent_msg68::SetContentForAos(GameObject*) {}
// Tunes cards, light and shadow during the walk and only collects the coin renderers. They are
// handled after the walk, because all of them receive the material of the first one found.
void ArContent_msg68::SetContentForIos(GameObject* bundle) {
    std::vector<engine::Renderer*> coins;
    for (GameObject* object : walk::Objects(bundle)) {
        const std::string& n = object->name();
        auto* renderer = object->GetComponent<engine::Renderer>();
        if (n == "AR_Shadow") {
            object->transform()->SetLocalPosition({0, -0.403f, -1.3f});
        } else if (n == "Card_Soldier_Clover" || n == "Card_Soldier_Clover2" || n == "Card_Soldier_Spade" ||
                   n == "Card_Soldier_Diamond" || n == "Card_Soldier_Heart") {
            if (auto material = walk::MaterialOf(renderer)) material->SetFloat("_SmoothnessA", 0.4f);
        } else if (n == "Directional Light") {
            object->transform()->SetLocalEulerAngles({45, 7, 0});
            // The rotation is applied even when the object has no Light component; only the
            // intensity depends on it.
            if (auto* light = object->GetComponent<engine::Light>()) light->intensity = 1.7f;
        } else if (ContainsIgnoringCase(n, "Chip")) {
            if (renderer) coins.push_back(renderer);
        } else if (n == "Coin") {
            object->transform()->SetLocalScale({0.7f, 0.7f, 0.7f});
            if (renderer) coins.push_back(renderer);
        }
    }
    if (coins.empty()) return;
    // The first coin in walk order supplies the material. If it has none, the function stops and
    // no coin changes, even if later ones have a material.
    auto shared = walk::MaterialOf(coins.front());
    if (!shared) return;
    shared->SetColor("_Color", Color(0.55f, 0.43f, 0.16f, 1));
    shared->SetFloat("_SmoothnessPower", 0.35f);
    // After this loop all collected renderers point at one material, so a later change to it shows
    // on every chip and coin.
    for (engine::Renderer* renderer : coins) renderer->SetSharedMaterial(shared);
}

// An empty SetContent also keeps the base version from running, so nothing is corrected on any
// platform.
void ArContent_msg72::SetContent(GameObject*) {}
void ArContent_msg72::SetContentForAos(GameObject*) {}
void ArContent_msg72::SetContentForIos(GameObject*) {}

void ArContent_msg73::SetContentForAos(GameObject*) {}
// Exact match on "ARShadow"; "AR_Shadow", as used by msg68, would not be found. Queue 1999 draws
// the shadow just before objects at 2000.
void ArContent_msg73::SetContentForIos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() != "ARShadow") continue;
        if (auto material = walk::MaterialOf(object)) {
            walk::SetShader(material.get(), "KADRO/AR/ARShadow_Fixed");
            material->SetRenderQueue(1999);
        }
    }
}

void ArContent_msg74::SetContent(GameObject*) {}
void ArContent_msg74::SetContentForAos(GameObject*) {}
void ArContent_msg74::SetContentForIos(GameObject*) {}

void ArContent_msg75::SetContent(GameObject*) {}
void ArContent_msg75::SetContentForAos(GameObject*) {}
void ArContent_msg75::SetContentForIos(GameObject*) {}

void ArContent_msg76::SetContentForAos(GameObject*) {}
// Matches the plain name only, so "Particle System (1)" counts just when it lies below a match.
// Nested matches may visit a renderer twice, which changes nothing because the queue is a fixed
// value.
void ArContent_msg76::SetContentForIos(GameObject* bundle) {
    for (GameObject* object : walk::Objects(bundle)) {
        if (object->name() != "Particle System") continue;
        for (engine::Renderer* renderer : object->GetComponentsInChildren<engine::Renderer>(false)) {
            if (auto material = walk::MaterialOf(renderer)) material->SetRenderQueue(3700);
        }
    }
}

}  // namespace vellora
