#pragma once
// DevelopModeActiveButton: the hidden button that opens the access code panel after five taps, each
// within 0.5 s of the one before; it also closes the branch selection panel.
// The editor is the one the scene gives; without one the code panel does not open.
// Threads: main thread only. Ownership: a component of the hidden button's object.

#include <cstdint>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/routines/Routine.h"

namespace engine::ui {
class Button;
}

namespace vellora {

class DevelopModeController;

class DevelopModeActiveButton : public engine::MonoBehaviour {
public:
    static constexpr int kTapsToOpen = 5;

    std::int32_t touchCount = 0;
    double touchCountResetTime = 0.5;
    engine::Ref<engine::ui::Button> exitMuseumSelectPanelButton;
    engine::Ref<DevelopModeController> editor;  // given by the scene that builds the button

    void OnTouchDevelopModeButton();

private:
    engine::Routine CoCountReset();

    engine::Coroutine countResetTimer;
};

}  // namespace vellora
