#pragma once
// GiraffeAniControl: steps the giraffe's animation calls by name (animation events): AniEnd schedules a
// restart of the giraffe one second later, which also opens the door; OpenDoor and CloseDoor set the
// door's bool "Close". Disabling cancels a scheduled restart.
//
// Threads: main thread only. Ownership: owned by its game object; the animators are borrowed.

#include "engine/animation/AnimationEvent.h"
#include "engine/animation/Animator.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/routines/Routine.h"

namespace vellora {

class GiraffeAniControl : public engine::MonoBehaviour, public engine::AnimationEventReceiver {
public:
    engine::Ref<engine::Animator> giraffeAni;  // set at creation: the animator on this object
    engine::Ref<engine::Animator> doorAni;     // from the bundle

    void AniEnd();
    void OpenDoor();
    void CloseDoor();

    void Awake() override;
    void OnDisable() override;
    bool ReceiveAnimationEvent(std::string_view functionName) override;

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    engine::Routine CoAniRestart();

    engine::Coroutine restart_;
};

}  // namespace vellora
