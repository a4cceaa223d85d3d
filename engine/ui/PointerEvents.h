#pragma once
// The pointer event interfaces: a component that implements one receives that event when the event
// system routes it to its object (the nearest object up from the hit graphic with such a component).
// Thread safety: main thread only.

#include "engine/math/Vector2.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

struct PointerEventData {
    Vector2 position;                    // screen pixels, origin bottom-left
    Vector2 pressPosition;               // where the press began
    Vector2 delta;                       // movement since the last event
    GameObject* pointerPress = nullptr;  // the object that took the press
    GameObject* hitObject = nullptr;     // the graphic's object under the pointer
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
// Objects that become the event system's selected object when pressed (controls, event triggers).
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
};

}  // namespace engine::ui
