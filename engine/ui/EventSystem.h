#pragma once
// EventSystem and GraphicRaycaster: pointer input routed to the UI, and taps that miss it to the world.
//
// Each frame (its Update) the event system lays the canvases out and reads the primary pointer:
//   press    the topmost graphic under it takes the hit (RaycastAll); the nearest object up from there
//            with a select handler (a control or an event trigger) becomes the selected object, the
//            nearest with a down handler gets OnPointerDown. A press that hits no UI goes to the world:
//            Physics::SendMouseDown (OnMouseDown on the collider the camera ray hits first).
//   drag     the pressed object's drag handler follows the pointer.
//   release  OnPointerUp on the pressed object; OnPointerClick when the release is over the same click
//            handler the press found.
// Hits: graphics with raycastTarget, active and enabled, whose rect holds the point, not under a
// CanvasGroup that stops raycasts, on a canvas layer with an enabled GraphicRaycaster; the topmost is in
// the highest sortingOrder layer (later layers win ties), then latest in hierarchy order.
// Handlers must be active and enabled; a control that is not interactable still takes the hit (so taps
// do not fall through it) but does nothing.
// Ownership: components of the scene; current() is the first enabled one. Thread safety: main thread only.

#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/ui/PointerEvents.h"

namespace engine::ui {

class Graphic;

class GraphicRaycaster : public Behaviour {};

class EventSystem : public MonoBehaviour {
public:
    static EventSystem* current();

    GameObject* currentSelectedGameObject() const { return selected_.get(); }
    void SetSelectedGameObject(GameObject* selected);

    // Graphics under a screen point, topmost first.
    static std::vector<Graphic*> RaycastAll(Vector2 screenPoint);
    // Whether the pointer is over a UI graphic now.
    static bool IsPointerOverGameObject(Vector2 screenPoint) { return !RaycastAll(screenPoint).empty(); }

    // The object a tap at that point would reach first: what the press routing picks (tests, scenarios).
    static GameObject* ClickTargetAt(Vector2 screenPoint);

    void Update() override;

private:
    void Press(Vector2 position);
    void Drag(Vector2 position, Vector2 delta);
    void Release(Vector2 position);

    Ref<GameObject> selected_;
    Ref<GameObject> pressed_;       // received OnPointerDown (or would have)
    Ref<GameObject> clickHandler_;  // the click handler found at the press
    Ref<GameObject> dragHandler_;
    PointerEventData data_;
    bool pressing_ = false;
};

}  // namespace engine::ui
