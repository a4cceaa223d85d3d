/*
 * Awake gathers the sources once, and OnEnable rewinds and plays that same list, so sources added
 * later are not included.
 */
#include "exhibits/AudioSourceSync.h"

#include "engine/core/GameObject.h"

namespace vellora {

void AudioSourceSync::Awake() {
    sources.clear();
    for (engine::AudioSource* source : GetComponentsInChildren<engine::AudioSource>(true)) {
        // activeSelf ignores the parents, so a looping source on a switched-on object below a
        // switched-off parent is still taken.
        if (source->loop && source->gameObject()->activeSelf()) sources.emplace_back(source);
    }
}

void AudioSourceSync::OnEnable() {
    for (const auto& source : sources) {
        if (!source) continue;
        source->SetTime(0.0f);
        source->Play();
    }
}

void AudioSourceSync::OnCloned(const engine::CloneMap& map) {
    for (auto& source : sources) map.RemapInPlace(source);
}

}  // namespace vellora
