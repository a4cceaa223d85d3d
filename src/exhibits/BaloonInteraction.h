#pragma once
// BaloonInteraction: a balloon of m-sg-66. Shown, it starts at a random spawn point and rises along its
// forward axis every physics step; it hides itself when it reaches its end point or height 15, and when
// tapped (OnMouseDown: burst effect and sound). Each time it hides it asks its ObjectInteraction to bring
// it back 0.5 to 3 s later.
//
// Threads: main thread only. Ownership: owned by the balloon object; everything else is borrowed.

#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/effects/ParticleSystem.h"

namespace vellora {

class ObjectInteraction;

class BaloonInteraction : public engine::MonoBehaviour {
public:
    engine::Ref<engine::ParticleSystem> baloonEffect;
    std::vector<engine::Ref<engine::Transform>> spawnPositions;
    std::vector<engine::Ref<engine::Transform>> endPositions;
    engine::Ref<ObjectInteraction> objectInteractor;
    int startIndex = 0;
    int endIndex = 0;
    float ratio = 0.0f;
    std::vector<engine::Ref<engine::AudioSource>> audios;

    // Also collects the controller's sounds (the component may be awake already when it is given).
    void SetObjectInteraction(ObjectInteraction* interactor);

    void Awake() override;
    void OnEnable() override;
    void FixedUpdate() override;
    void OnMouseDown() override;
    void OnDisable() override;

private:
    void CollectAudios();
};

}  // namespace vellora
