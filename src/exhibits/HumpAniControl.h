#pragma once
// HumpAniControl: steps the content's animations call by name on one animator: Reset clears the swallow
// triggers, StartSwallow / StopSwallow / EndReset set "StartSwallow", "EndSwallow" and "Reset".
//
// Threads: main thread only. Ownership: owned by its game object; the animator is borrowed.

#include "engine/animation/AnimationEvent.h"
#include "engine/animation/Animator.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"

namespace vellora {

class HumpAniControl : public engine::MonoBehaviour, public engine::AnimationEventReceiver {
public:
    static constexpr const char* Start_Swallow_Trigger = "StartSwallow";
    static constexpr const char* Stop_Swallow_Trigger = "EndSwallow";
    static constexpr const char* Reset_Trigger = "Reset";

    engine::Ref<engine::Animator> humpAnimator;  // from the bundle

    void Reset();
    void StartSwallow();
    void StopSwallow();
    void EndReset();

    bool ReceiveAnimationEvent(std::string_view functionName) override;

protected:
    void OnCloned(const engine::CloneMap& map) override { map.RemapInPlace(humpAnimator); }
};

}  // namespace vellora
