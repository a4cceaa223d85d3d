#pragma once
// Toggle and ToggleGroup: an on/off control, and a set of toggles of which at most one is on.
//
// Change events follow the engine the system was made for: SetIsOn (the `isOn = x` of scripts) raises
// onValueChanged when the value changes, SetIsOnWithoutNotify never does; a tap flips the value through
// SetIsOn. In an active group, a toggle turned on turns the others off (each raising its event); a group
// without allowSwitchOff keeps its last toggle on: turning it off is undone, and the event still reports
// true. Ownership: components of their game objects; they refer to each other by handles. Main thread only.

#include <vector>

#include "engine/services/Event.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    Toggle() = default;
    Toggle(const Toggle& other);
    ~Toggle() override;

    static const FieldTable& Fields();  // see FieldTable.h

    Event<bool> onValueChanged;
    Ref<Graphic> graphic;  // shown while on (a check mark)

    bool isOn() const { return isOn_; }
    void SetIsOn(bool value) { Set(value, true); }
    void SetIsOnWithoutNotify(bool value) { Set(value, false); }

    ToggleGroup* group() const;
    void SetGroup(ToggleGroup* group);

    void OnPointerClick(PointerEventData& data) override;
    void OnEnable() override;

protected:
    void OnCloned(const CloneMap& map) override;

private:
    friend class ToggleGroup;
    void Set(bool value, bool sendCallback);
    void ShowGraphic();

    bool isOn_ = false;
    Ref<ToggleGroup> group_;
};

class ToggleGroup : public MonoBehaviour {
public:
    static const FieldTable& Fields();  // see FieldTable.h

    bool allowSwitchOff = false;

    // Turns every other toggle of the group off, raising their events when sendCallback.
    void NotifyToggleOn(Toggle& toggle, bool sendCallback = true);
    bool AnyTogglesOn() const;
    void SetAllTogglesOff(bool sendCallback = true);
    std::vector<Toggle*> toggles() const;

private:
    friend class Toggle;
    void Register(Toggle& toggle);
    void Unregister(Toggle& toggle);
    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine::ui
