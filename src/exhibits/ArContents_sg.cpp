/*
 * Prepares two exhibits by object name. The first adds a depth mask object under "Ani" and
 * remembers up to two burst nodes in boomParticles, which OnEnable switches off on later showings.
 * The second, on iOS, retunes named parts during one walk, collects coin and chip renderers on the
 * way and gives them a single material at the end.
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

void ArContent_msg66::SetupDepthMaskCube(GameObject* bundle) {
    if (GameObject* ani = walk::FirstNamed(bundle, "Ani", true))
        ExhibitResources::InstantiateUnder(depthMaskCubePath, ani);
}

void ArContent_msg66::SetupContents(GameObject* bundle) {
    // Starts a fresh list, so a repeated set-up replaces the old nodes.
    boomParticles.emplace();
    for (GameObject* object : walk::Objects(bundle, true)) {
        if (boomParticles->size() >= 2) break;
        if (object->name() == "Boom_Particle" || object->name() == "Boom_Particle_2")
            boomParticles->emplace_back(object->transform());
    }
}

void ArContent_msg66::OnEnable() {
    // Adding the component to an active root enables it before SetContent has run, so there is no
    // list yet and the bursts are left alone that first time.
    if (!boomParticles) return;
    for (const auto& node : *boomParticles) {
        if (node) node->gameObject()->SetActive(false);
    }
}

namespace {
bool ContainsIgnoringCase(std::string text, std::string_view part) {
    // The unsigned char parameter matters: passing a negative char to tolower is undefined
    // behaviour.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string lowered(part);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text.find(lowered) != std::string::npos;
}
}  // namespace

void ArContent_msg68::SetContentForAos(GameObject*) {}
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
            if (auto* light = object->GetComponent<engine::Light>()) light->intensity = 1.7f;
        } else if (ContainsIgnoringCase(n, "Chip")) {
            // Reached by names not matched above that contain "chip" in any case, such as
            // "Poker_CHIP"; unlike "Coin", these are not rescaled.
            if (renderer) coins.push_back(renderer);
        } else if (n == "Coin") {
            object->transform()->SetLocalScale({0.7f, 0.7f, 0.7f});
            if (renderer) coins.push_back(renderer);
        }
    }
    if (coins.empty()) return;
    // The first collected renderer, in walk order, supplies the material. It is tinted once and
    // then assigned to all, so a later change to it shows on every coin and chip.
    auto shared = walk::MaterialOf(coins.front());
    if (!shared) return;
    shared->SetColor("_Color", Color(0.55f, 0.43f, 0.16f, 1));
    shared->SetFloat("_SmoothnessPower", 0.35f);
    for (engine::Renderer* renderer : coins) renderer->SetSharedMaterial(shared);
}

}  // namespace vellora
