#pragma once
// AutoConnectionCheck: sits on the no-connection notice and presses its confirm button by itself as
// soon as the device is online again, then hides the notice.

#include "engine/core/MonoBehaviour.h"
#include "engine/ui/Button.h"

namespace vellora {

class AutoConnectionCheck : public engine::MonoBehaviour {
public:
    engine::Ref<engine::ui::Button> confirmButton;  // set by the scene
    float checkTime = 3.0f;                         // seconds between checks
    float currentTime = 0.0f;

    void OnEnable() override;
    void Update() override;
};

}  // namespace vellora
