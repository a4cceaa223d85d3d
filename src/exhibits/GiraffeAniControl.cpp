/*
 * Turns animation events into trigger and bool changes on two animators, with a one-second
 * coroutine between the end event and the restart. The handle in restart_ links AniEnd, which
 * starts that coroutine, to OnDisable, which stops it.
 */
#include "exhibits/GiraffeAniControl.h"

#include "engine/core/GameObject.h"
#include "engine/services/Debug.h"

namespace vellora {

void GiraffeAniControl::Awake() {
    giraffeAni = GetComponent<engine::Animator>();
}

void GiraffeAniControl::AniEnd() {
    engine::Debug::Log("AniEnd AniEnd AniEnd AniEnd AniEnd AniEnd");
    restart_ = StartCoroutine(CoAniRestart());
}

engine::Routine GiraffeAniControl::CoAniRestart() {
    co_await engine::WaitForSeconds{1.0};
    // The animators are checked separately, so the door still opens when the giraffe's is missing.
    if (giraffeAni) giraffeAni->SetTrigger("Restart");
    OpenDoor();
}

void GiraffeAniControl::OpenDoor() {
    if (doorAni) doorAni->SetBool("Close", false);
}

void GiraffeAniControl::CloseDoor() {
    if (doorAni) doorAni->SetBool("Close", true);
}

void GiraffeAniControl::OnDisable() {
    if (restart_) StopCoroutine(restart_);
    // Cleared so that a second disable does not stop the same routine again.
    restart_ = {};
}

bool GiraffeAniControl::ReceiveAnimationEvent(std::string_view functionName) {
    if (functionName == "AniEnd") {
        AniEnd();
    } else if (functionName == "OpenDoor") {
        OpenDoor();
    } else if (functionName == "CloseDoor") {
        CloseDoor();
    } else {
        return false;
    }
    return true;
}

void GiraffeAniControl::OnCloned(const engine::CloneMap& map) {
    map.RemapInPlace(giraffeAni);
    map.RemapInPlace(doorAni);
}

}  // namespace vellora
