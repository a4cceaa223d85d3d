#pragma once
// EventTrigger: per-object handlers for pointer and selection events, raised by the input layer.
//
// Ownership: a component of its game object; entries own their events. Copies keep the entries'
// event types with empty events (subscriptions belong to the original). Thread safety: main thread only.

#include <deque>

#include "engine/core/MonoBehaviour.h"
#include "engine/services/Event.h"
#include "engine/ui/PointerEvents.h"

namespace engine::ui {

enum class EventTriggerType {
    PointerEnter,
    PointerExit,
    PointerDown,
    PointerUp,
    PointerClick,
    Drag,
    Drop,
    Scroll,
    UpdateSelected,
    Select,
    Deselect,
    Move,
    InitializePotentialDrag,
    BeginDrag,
    EndDrag,
    Submit,
    Cancel
};

// The event system routes pointer down, up and click to it (raising the entries of that type), and a
// press on it makes its object the selected one.
class EventTrigger : public MonoBehaviour,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public ISelectHandler {
public:
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        Event<> callback;
    };

    // A deque, so adding an entry never copies (and so empties) the events of the others: add
    // entries with Get() or emplace_back, then subscribe.
    std::deque<Entry> triggers;

    static const FieldTable& Fields();  // see FieldTable.h

    // The entry for a type, added when missing.
    Entry& Get(EventTriggerType type) {
        for (Entry& e : triggers) {
            if (e.eventID == type) return e;
        }
        triggers.push_back(Entry{type, {}});
        return triggers.back();
    }
    // Raises every entry of that type; returns how many there were.
    int Raise(EventTriggerType type) const {
        int count = 0;
        for (const Entry& e : triggers) {
            if (e.eventID != type) continue;
            e.callback.Invoke();
            ++count;
        }
        return count;
    }

    void OnPointerDown(PointerEventData&) override { Raise(EventTriggerType::PointerDown); }
    void OnPointerUp(PointerEventData&) override { Raise(EventTriggerType::PointerUp); }
    void OnPointerClick(PointerEventData&) override { Raise(EventTriggerType::PointerClick); }
    void OnSelect() override { Raise(EventTriggerType::Select); }
    void OnDeselect() override { Raise(EventTriggerType::Deselect); }
};

}  // namespace engine::ui
