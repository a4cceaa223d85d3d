/*
 * Turns queued input events into the pointer, key and text state that callers poll during a frame.
 * The feeding calls only append to the queue through Push; nothing they carry can be read until
 * ApplyQueued runs, which applies the due events in the order they were fed. Getters and feeders
 * share one InputState found through ServiceSlot, so a state must be installed before either is
 * used.
 */
#include "engine/services/Input.h"

#include "engine/services/Application.h"
#include "engine/services/ServiceSlot.h"

namespace engine {

// Down, up, delta and text start afresh on each call, while held keys, the held pointer and its
// position carry over, so a frame without events still reports a resting finger.
std::vector<InputState::Event> InputState::ApplyQueued() {
    pointerDown = pointerUp = false;
    pointerDelta = Vector2();
    keysDown.clear();
    keysUp.clear();
    inputString.clear();
    std::vector<Event> later;
    std::vector<Event> lifecycle;
    for (Event& e : queue) {
        // With delayFrames 1, the first call lowers the count to 0 and keeps the event; the second
        // call applies it.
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
                // Deltas add up over the frame: from (10, 10), moves to (15, 10) and (15, 30) give
                // (5, 20). The difference must be taken before the position is overwritten.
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
            case EventKind::Text:
                inputString += e.text;
                break;
            case EventKind::Focus:
            case EventKind::Pause:
                lifecycle.push_back(e);
                break;
        }
    }
    // Only the delayed events stay queued, in their order and ahead of whatever is fed next.
    queue.swap(later);
    // Focus is stored before the list is returned, so a caller acting on the list already reads
    // the last focus value of this frame.
    for (const Event& e : lifecycle) {
        if (e.kind != EventKind::Focus) continue;
        if (ApplicationState* application = ServiceSlot<ApplicationState>::TryGet())
            application->isFocused = e.flag;
    }
    return lifecycle;
}

InputState& Input::state() {
    return ServiceSlot<InputState>::Get();
}

namespace {
// The returned reference points into the queue's vector: use it at once, since another Push may
// reallocate and leave it dangling.
InputState::Event& Push(InputState::EventKind kind, Vector2 position = {}, KeyCode key = KeyCode::None,
                        int delay = 0) {
    InputState::Event e;
    e.kind = kind;
    e.position = position;
    e.key = key;
    e.delayFrames = delay;
    auto& queue = Input::state().queue;
    queue.push_back(std::move(e));
    return queue.back();
}
}  // namespace

bool Input::GetMouseButtonDown(int button) {
    // The one pointer stands for button 0; other buttons read false.
    return button == 0 && state().pointerDown;
}
bool Input::GetMouseButton(int button) {
    return button == 0 && state().pointerHeld;
}
bool Input::GetMouseButtonUp(int button) {
    return button == 0 && state().pointerUp;
}

Vector3 Input::mousePosition() {
    const Vector2& p = state().pointerPosition;
    return Vector3(p.x, p.y, 0.0f);
}

int Input::touchCount() {
    const InputState& s = state();
    // The release frame still counts as a touch, though pointerHeld is already false, so that the
    // Ended phase can be read.
    return (s.pointerHeld || s.pointerDown || s.pointerUp) ? 1 : 0;
}

Touch Input::GetTouch(int index) {
    const InputState& s = state();
    Touch touch;
    if (index != 0 || touchCount() == 0) return touch;
    touch.position = s.pointerPosition;
    touch.deltaPosition = s.pointerDelta;
    // Order matters: a press that also moved the pointer, or was released in the same frame,
    // reports Began.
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

bool Input::GetKeyDown(KeyCode key) {
    return state().keysDown.count(key) > 0;
}
bool Input::GetKey(KeyCode key) {
    return state().keysHeld.count(key) > 0;
}
bool Input::GetKeyUp(KeyCode key) {
    return state().keysUp.count(key) > 0;
}
const std::string& Input::inputString() {
    return state().inputString;
}

void Input::FeedPointerDown(Vector2 position) {
    Push(InputState::EventKind::PointerDown, position);
}
void Input::FeedPointerUp(Vector2 position) {
    Push(InputState::EventKind::PointerUp, position);
}
void Input::FeedPointerMove(Vector2 position) {
    Push(InputState::EventKind::PointerMove, position);
}
void Input::FeedKeyDown(KeyCode key) {
    Push(InputState::EventKind::KeyDown, Vector2(), key);
}
void Input::FeedKeyUp(KeyCode key) {
    Push(InputState::EventKind::KeyUp, Vector2(), key);
}

void Input::FeedKeyPress(KeyCode key) {
    Push(InputState::EventKind::KeyDown, Vector2(), key);
    // Without the delay both events would be applied in one call, and GetKey would never see the
    // key held.
    Push(InputState::EventKind::KeyUp, Vector2(), key, 1);
}

void Input::FeedText(std::string text) {
    Push(InputState::EventKind::Text).text = std::move(text);
}

void Input::FeedFocus(bool hasFocus) {
    Push(InputState::EventKind::Focus).flag = hasFocus;
}

void Input::FeedPause(bool paused) {
    Push(InputState::EventKind::Pause).flag = paused;
}

void Input::FeedTap(Vector2 position) {
    Push(InputState::EventKind::PointerDown, position);
    // The one-frame delay lets GetTouch report Began and then Ended; applied together, Began would
    // hide the release.
    Push(InputState::EventKind::PointerUp, position, KeyCode::None, 1);
}

}  // namespace engine
