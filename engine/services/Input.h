#pragma once
// Input: the primary pointer, touches and keys, read like the engine's static Input class.
//
// Events are fed by the window, scenario scripts and tests (Feed*), queued, and applied at the input
// phase of the next frame, so a "down" reads true for exactly one frame. The pointer is mirrored as
// touch 0, as on a phone. Positions are screen pixels, origin bottom-left, y up (see Screen). The back key
// is KeyCode::Escape (Back): the window maps Escape and Backspace to it. Focus and pause changes are
// delivered at the input phase as OnApplicationFocus / OnApplicationPause to every active behaviour.
// Ownership: state lives in the player. Thread safety: main thread only.

#include <set>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

enum class KeyCode {
    None,
    Escape,
    Back = Escape,
    Return,
    Space,
    Backspace,
    Tab,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
};

struct InputState {
    enum class EventKind { PointerDown, PointerUp, PointerMove, KeyDown, KeyUp, Text, Focus, Pause };
    struct Event {
        EventKind kind = EventKind::PointerDown;
        Vector2 position;
        KeyCode key = KeyCode::None;
        int delayFrames = 0;  // applied that many frames later
        std::string text;     // Text
        bool flag = false;    // Focus, Pause
    };
    std::vector<Event> queue;

    // This frame
    bool pointerHeld = false, pointerDown = false, pointerUp = false;
    Vector2 pointerPosition, pointerDelta;
    std::set<KeyCode> keysHeld, keysDown, keysUp;
    std::string inputString;  // text typed this frame

    // The player's input phase; returns the focus and pause changes, which the player hands to its
    // behaviours (OnApplicationFocus / OnApplicationPause).
    std::vector<Event> ApplyQueued();
};

class Input {
public:
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();
    static int touchCount();
    static Touch GetTouch(int index);
    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static const std::string& inputString();

    // Feeding, applied next frame.
    static void FeedPointerDown(Vector2 position);
    static void FeedPointerUp(Vector2 position);
    static void FeedPointerMove(Vector2 position);
    static void FeedKeyDown(KeyCode key);
    static void FeedKeyUp(KeyCode key);
    // A press and release at one spot: down next frame, up the frame after.
    static void FeedTap(Vector2 position);
    // A key pressed and released: down next frame, up the frame after.
    static void FeedKeyPress(KeyCode key);
    // Text typed (UTF-8), for a focused input field.
    static void FeedText(std::string text);
    // The app gaining or losing focus, going to the background or back.
    static void FeedFocus(bool hasFocus);
    static void FeedPause(bool paused);

    static InputState& state();
};

}  // namespace engine
