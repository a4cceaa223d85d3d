#include "engine/services/Input.h"

#include "engine/services/ServiceSlot.h"

namespace engine {

void InputState::ApplyQueued() {
    pointerDown = pointerUp = false;
    pointerDelta = Vector2();
    keysDown.clear();
    keysUp.clear();
    std::vector<Event> later;
    for (Event& e : queue) {
        if (e.delayFrames > 0) {
            --e.delayFrames;
            later.push_back(e);
            continue;
        }
        switch (e.kind) {
            case EventKind::PointerDown:
                pointerDown = true;
                pointerHeld = true;
                pointerDelta = pointerDelta + (e.position - pointerPosition);
                pointerPosition = e.position;
                break;
            case EventKind::PointerUp:
                pointerUp = true;
                pointerHeld = false;
                pointerPosition = e.position;
                break;
            case EventKind::PointerMove:
                pointerDelta = pointerDelta + (e.position - pointerPosition);
                pointerPosition = e.position;
                break;
            case EventKind::KeyDown:
                keysDown.insert(e.key);
                keysHeld.insert(e.key);
                break;
            case EventKind::KeyUp:
                keysUp.insert(e.key);
                keysHeld.erase(e.key);
                break;
        }
    }
    queue.swap(later);
}

InputState& Input::state() { return ServiceSlot<InputState>::Get(); }

bool Input::GetMouseButtonDown(int button) { return button == 0 && state().pointerDown; }
bool Input::GetMouseButton(int button) { return button == 0 && state().pointerHeld; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && state().pointerUp; }

Vector3 Input::mousePosition() {
    const Vector2& p = state().pointerPosition;
    return Vector3(p.x, p.y, 0.0f);
}

int Input::touchCount() {
    const InputState& s = state();
    return (s.pointerHeld || s.pointerDown || s.pointerUp) ? 1 : 0;
}

Touch Input::GetTouch(int index) {
    const InputState& s = state();
    Touch touch;
    if (index != 0 || touchCount() == 0) return touch;
    touch.position = s.pointerPosition;
    touch.deltaPosition = s.pointerDelta;
    if (s.pointerDown) {
        touch.phase = TouchPhase::Began;
    } else if (s.pointerUp) {
        touch.phase = TouchPhase::Ended;
    } else if (s.pointerDelta.sqrMagnitude() > 0.0f) {
        touch.phase = TouchPhase::Moved;
    } else {
        touch.phase = TouchPhase::Stationary;
    }
    return touch;
}

bool Input::GetKeyDown(KeyCode key) { return state().keysDown.count(key) > 0; }
bool Input::GetKey(KeyCode key) { return state().keysHeld.count(key) > 0; }
bool Input::GetKeyUp(KeyCode key) { return state().keysUp.count(key) > 0; }

void Input::FeedPointerDown(Vector2 position) { state().queue.push_back({InputState::EventKind::PointerDown, position}); }
void Input::FeedPointerUp(Vector2 position) { state().queue.push_back({InputState::EventKind::PointerUp, position}); }
void Input::FeedPointerMove(Vector2 position) { state().queue.push_back({InputState::EventKind::PointerMove, position}); }
void Input::FeedKeyDown(KeyCode key) { state().queue.push_back({InputState::EventKind::KeyDown, {}, key}); }
void Input::FeedKeyUp(KeyCode key) { state().queue.push_back({InputState::EventKind::KeyUp, {}, key}); }

void Input::FeedTap(Vector2 position) {
    state().queue.push_back({InputState::EventKind::PointerDown, position});
    state().queue.push_back({InputState::EventKind::PointerUp, position, KeyCode::None, 1});
}

}  // namespace engine
