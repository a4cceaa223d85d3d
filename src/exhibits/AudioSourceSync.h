#pragma once
// AudioSourceSync: restarts the looping sounds of a content together each time the content is shown.
// The sounds are chosen once, at creation: looping sources, inactive objects searched too, whose own
// object is switched on then. Sources that do not loop are left to the exhibit behaviour.
//
// Threads: main thread only. Ownership: owned by the content root's game object; the sources are
// borrowed and may go null.

#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"

namespace vellora {

class AudioSourceSync : public engine::MonoBehaviour {
public:
    std::vector<engine::Ref<engine::AudioSource>> sources;  // pre-order of the content tree

    void Awake() override;
    void OnEnable() override;

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace vellora
