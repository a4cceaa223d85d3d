#pragma once
// Button: a UI control whose click event game code listens to.
//
// Ownership: a component of its game object. A tap routed by the event system, scenario scripts and
// tests (Press()) do what a visitor's tap does: nothing unless the button is interactable and active.
// Thread safety: main thread only.

#include "engine/services/Event.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

class Button : public Selectable, public IPointerClickHandler {
public:
    // The click event; Invoke() raises it directly, as code that clicks on the visitor's behalf does.
    class ClickedEvent : public Event<> {};
    ClickedEvent onClick;

    static const FieldTable& Fields();  // see FieldTable.h

    // A visitor's press: raises onClick only when the button can be pressed.
    bool Press();
    void OnPointerClick(PointerEventData& data) override;
};

}  // namespace engine::ui
