/*
 * Runs the set-up and the show and hide reactions of four exhibits. One puts a model subtree on
 * its own layer and limits the bundle's camera to it; one repeats sounds in a coroutine that
 * showing starts and hiding stops; one gathers pivot nodes; one swaps the global shadow distance
 * while enabled. The platform set-ups are empty, so the work sits in SetContent and the enable and
 * disable callbacks.
 */
#include "exhibits/ArContents_hd.h"

#include "engine/effects/ParticleSystem.h"
#include "engine/rendering/Camera.h"
#include "engine/services/Debug.h"
#include "engine/services/Layers.h"
#include "exhibits/ContentWalk.h"

namespace vellora {

using engine::GameObject;

void ArContent_mhd87::SetContent(GameObject* bundle) {
    ContenstsLayerSetting(bundle);
}
void ArContent_mhd87::SetContentForAos(GameObject*) {}
void ArContent_mhd87::SetContentForIos(GameObject*) {}

void ArContent_mhd87::ContenstsLayerSetting(GameObject* bundle) {
    if (engine::IsNull(bundle)) return;
    const int layer = engine::LayerMask::NameToLayer("HDContentsLayer");
    if (layer < 0) {
        // The app's layer table names it; without it the content keeps its layers.
        engine::Debug::LogWarning("[ArContent_mhd87] no layer named HDContentsLayer");
        return;
    }
    if (engine::Transform* models = bundle->transform()->Find("GiraffeContenstModels")) {
        engine::Debug::Log("Find Giraffe Obj");
        ChangeLayer(models->gameObject(), layer);
    }
    if (auto* camera = bundle->GetComponentInChildren<engine::Camera>(false)) {
        engine::Debug::Log("Find Giraffe Cam");
        // The mask has one bit per layer, so layer 8 gives 256 and the camera draws that layer
        // alone.
        camera->cullingMask = 1 << layer;
    }
}

// A layer belongs to one object and is not inherited, so the recursion sets it on every
// descendant.
void ArContent_mhd87::ChangeLayer(GameObject* object, int layer) {
    object->SetLayer(layer);
    engine::Transform* t = object->transform();
    for (int i = 0; i < t->childCount(); ++i) ChangeLayer(t->GetChild(i)->gameObject(), layer);
}

void ArContent_mhd90::SetContent(GameObject* bundle) {
    if (!engine::IsNull(bundle)) {
        if (bundle->GetComponentInChildren<engine::ParticleSystem>(false))
            waitForSeconds = engine::WaitForSeconds{soundPlayInterval};
        audioSources.clear();
        for (engine::AudioSource* source : bundle->GetComponentsInChildren<engine::AudioSource>(false)) {
            source->playOnAwake = false;
            source->loop = false;
            audioSources.emplace_back(source);
        }
    }
    SoundPlay();
}
void ArContent_mhd90::SetContentForAos(GameObject*) {}
void ArContent_mhd90::SetContentForIos(GameObject*) {}

void ArContent_mhd90::OnEnable() {
    SoundPlay();
}

void ArContent_mhd90::OnDisable() {
    if (soundLoop_) StopCoroutine(soundLoop_);
    // Cleared because SoundPlay refuses to start while a handle is held; otherwise the next
    // showing would stay silent.
    soundLoop_ = {};
}

// Called from both SetContent and OnEnable. The enable that comes with adding the component finds
// no sources yet and returns; SetContent then starts the loop, and later showings restart it. The
// soundLoop_ test keeps a second loop from starting.
void ArContent_mhd90::SoundPlay() {
    if (audioSources.empty() || soundLoop_ || !waitForSeconds) return;
    soundLoop_ = StartCoroutine(CoSoundPlay());
}

engine::Routine ArContent_mhd90::CoSoundPlay() {
    while (true) {
        for (const auto& source : audioSources) {
            if (!source) continue;
            source->SetTime(0.0f);
            source->Play();
        }
        co_await *waitForSeconds;
    }
}

void ArContent_mhd96::SetContent(GameObject* bundle) {
    if (engine::IsNull(bundle)) return;
    engine::Transform* child = bundle->transform()->Find("pivots");
    if (!child) return;
    pivots.clear();
    for (int i = 0; i < child->childCount(); ++i) pivots.emplace_back(child->GetChild(i));
}
void ArContent_mhd96::SetContentForAos(GameObject*) {}
void ArContent_mhd96::SetContentForIos(GameObject*) {}
void ArContent_mhd96::OnDisable() {
    StopAllCoroutines();
}

void ArContent_mhd103::SetContent(GameObject*) {}
void ArContent_mhd103::SetContentForAos(GameObject*) {}
void ArContent_mhd103::SetContentForIos(GameObject*) {}

void ArContent_mhd103::OnEnable() {
    // Read before the overwrite so that OnDisable can put it back: 150 becomes 200 by default,
    // then 150 again.
    originShadowDistance = engine::QualitySettings::shadowDistance();
    engine::QualitySettings::SetShadowDistance(shadowDistance);
}

void ArContent_mhd103::OnDisable() {
    engine::QualitySettings::SetShadowDistance(originShadowDistance);
}

}  // namespace vellora
