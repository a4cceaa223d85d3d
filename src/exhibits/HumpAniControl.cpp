/*
 * Maps four event names to triggers on one borrowed animator, and leaves everything alone when
 * that handle is null.
 */
#include "exhibits/HumpAniControl.h"

namespace vellora {

void HumpAniControl::Reset() {
    // Only the two swallow triggers are cleared; one set by EndReset is not touched.
    if (!humpAnimator) return;
    humpAnimator->ResetTrigger(Start_Swallow_Trigger);
    humpAnimator->ResetTrigger(Stop_Swallow_Trigger);
}

void HumpAniControl::StartSwallow() {
    if (humpAnimator) humpAnimator->SetTrigger(Start_Swallow_Trigger);
}

void HumpAniControl::StopSwallow() {
    if (humpAnimator) humpAnimator->SetTrigger(Stop_Swallow_Trigger);
}

void HumpAniControl::EndReset() {
    if (humpAnimator) humpAnimator->SetTrigger(Reset_Trigger);
}

bool HumpAniControl::ReceiveAnimationEvent(std::string_view functionName) {
    if (functionName == "Reset") {
        Reset();
    } else if (functionName == "StartSwallow") {
        StartSwallow();
    } else if (functionName == "StopSwallow") {
        StopSwallow();
    } else if (functionName == "EndReset") {
        EndReset();
    } else {
        // False reports an unknown name; a known one gives true even without an animator.
        return false;
    }
    return true;
}

}  // namespace vellora
