#pragma once
// Button: a UI control whose click event game code listens to.
//
// Ownership: a component of its game object. The window, scenario scripts and tests press it with
// Press(), which does what a visitor's tap does: nothing unless the button is interactable and active.
// Thread safety: main thread only.

#include "engine/core/Event.h"
#include "engine/core/MonoBehaviour.h"

namespace engine::ui {

class Button : public MonoBehaviour {
public:
    // The click event; Invoke() raises it directly, as code that clicks on the visitor's behalf does.
    class ClickedEvent : public Event<> {};
    ClickedEvent onClick;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool interactable) { interactable_ = interactable; }

    static const FieldTable& Fields();  // see FieldTable.h

    // A visitor's press: raises onClick only when the button can be pressed.
    bool Press();

private:
    bool interactable_ = true;
};

}  // namespace engine::ui
