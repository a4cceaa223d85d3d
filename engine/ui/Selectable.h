#pragma once
// Selectable: the base of the controls (Button, Toggle, Slider, Dropdown, InputField): interactable, a
// colour tint on its target graphic by state (normal, pressed, disabled), and the press state.
//
// A control takes input only when IsInteractable(): its own flag and every CanvasGroup above it.
// Ownership: a component of its game object; targetGraphic is a borrowed handle. Main thread only.

#include "engine/core/FieldTable.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

namespace engine::ui {

struct ColorBlock {
    Color normalColor = Color::white();
    Color pressedColor{0.784f, 0.784f, 0.784f, 1.0f};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
};

class Selectable : public MonoBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler {
public:
    Ref<Graphic> targetGraphic;
    ColorBlock colors;

    static const FieldTable& Fields();  // see FieldTable.h

    bool interactable() const { return interactable_; }
    void SetInteractable(bool interactable);
    bool IsInteractable() const;
    bool isPressed() const { return pressed_; }

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;

    void OnEnable() override { ApplyTint(); }
    void Update() override { ApplyTint(); }  // follows canvas groups changed by others

protected:
    Selectable() = default;
    Selectable(const Selectable& other)
        : MonoBehaviour(other),
          targetGraphic(other.targetGraphic),
          colors(other.colors),
          interactable_(other.interactable_) {}
    void OnCloned(const CloneMap& map) override { map.RemapInPlace(targetGraphic); }
    void ApplyTint();

private:
    bool interactable_ = true;
    bool pressed_ = false;
};

}  // namespace engine::ui
