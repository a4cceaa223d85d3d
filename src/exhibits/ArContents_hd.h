#pragma once
// The exhibit behaviours of the Seoul markers (m-hd-*). Three keep running while their content is
// shown: m-hd-90 repeats its sounds, m-hd-96 stops its routines when hidden, m-hd-103 raises the global
// shadow distance.
//
// Threads: main thread only. Ownership: owned by the content root's game object; sources and nodes are
// borrowed handles into the content.

#include <optional>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/routines/Routine.h"
#include "exhibits/BaseArContent.h"

namespace vellora {

class ArContent_mhd87 : public BaseArContent {
public:
    void SetContent(engine::GameObject* bundle) override;  // layers and the camera mask only
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;

private:
    void ContenstsLayerSetting(engine::GameObject* bundle);
    void ChangeLayer(engine::GameObject* object, int layer);
};

class ArContent_mhd90 : public BaseArContent {
public:
    float soundPlayInterval = 3.0f;
    std::optional<engine::WaitForSeconds>
        waitForSeconds;  // made in SetContent when the content has particles
    std::vector<engine::Ref<engine::AudioSource>> audioSources;

    void SetContent(engine::GameObject* bundle) override;  // the sound loop; no shader pass
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;
    void OnEnable() override;
    void OnDisable() override;
    bool isSoundLoopRunning() const { return static_cast<bool>(soundLoop_); }

private:
    void SoundPlay();
    engine::Routine CoSoundPlay();

    engine::Coroutine soundLoop_;
};

class ArContent_mhd96 : public BaseArContent {
public:
    std::vector<engine::Ref<engine::Transform>> pivots;

    void SetContent(engine::GameObject* bundle) override;  // collects "pivots"; nothing visible
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;
    void OnDisable() override;
};

class ArContent_mhd103 : public BaseArContent {
public:
    float shadowDistance = 200.0f;
    float originShadowDistance = 0.0f;

    void SetContent(engine::GameObject* bundle) override;  // nothing
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace vellora
