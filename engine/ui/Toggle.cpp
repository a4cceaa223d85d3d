/*
 * Flips toggles and keeps their groups consistent. A toggle and its group hold handles to each
 * other, and SetGroup, the copy constructor and the destructor keep both sides in step. A change
 * goes through Toggle::Set, which stores the new state before asking the group to turn the others
 * off; those calls come back into Set for each other toggle and rely on seeing the new state.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine::ui {

Toggle::Toggle(const Toggle& other)
    : Selectable(other), graphic(other.graphic), isOn_(other.isOn_), group_(other.group_) {
    // The copy joins the source's group without turning other toggles off, even if it is on.
    // Listeners of onValueChanged are not copied.
    if (ToggleGroup* g = group_.get()) g->Register(*this);
}

Toggle::~Toggle() {
    if (ToggleGroup* g = group_.get()) g->Unregister(*this);
}

ToggleGroup* Toggle::group() const {
    return group_.get();
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = group_.get()) old->Unregister(*this);
    group_ = Ref<ToggleGroup>(group);
    if (group) {
        group->Register(*this);
        // Joining while on turns the other members off and raises their events.
        if (isOn_ && isActiveAndEnabled()) group->NotifyToggleOn(*this);
    }
}

void Toggle::OnCloned(const CloneMap& map) {
    Selectable::OnCloned(map);
    map.RemapInPlace(graphic);
    // If the group was cloned as well, the copy leaves the source's group for the cloned one.
    Ref<ToggleGroup> mapped = map.Remap(group_);
    if (mapped != group_) SetGroup(mapped.get());
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    ShowGraphic();
}

void Toggle::Set(bool value, bool sendCallback) {
    if (isOn_ == value) return;
    isOn_ = value;
    ToggleGroup* g = group_.get();
    if (g && g->isActiveAndEnabled() && isActiveAndEnabled()) {
        // isOn_ is already false when switching off, so AnyTogglesOn looks for another toggle that
        // is on. When B replaces A, B is on before A's Set(false) runs, so A finds B and stays
        // off; A's event comes before B's.
        if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
            isOn_ = true;
            g->NotifyToggleOn(*this, sendCallback);
        }
    }
    ShowGraphic();
    if (sendCallback) onValueChanged.Invoke(isOn_);
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic.get()) g->crossFadeAlpha = isOn_ ? 1.0f : 0.0f;
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void ToggleGroup::Register(Toggle& toggle) {
    if (std::none_of(toggles_.begin(), toggles_.end(),
                     [&](const Ref<Toggle>& t) { return t.get() == &toggle; })) {
        toggles_.emplace_back(&toggle);
    }
}

void ToggleGroup::Unregister(Toggle& toggle) {
    // Handles that have gone empty are swept out here too.
    std::erase_if(toggles_, [&](const Ref<Toggle>& t) { return !t || t.get() == &toggle; });
}

std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (const auto& t : toggles_) {
        if (t) out.push_back(t.get());
    }
    return out;
}

void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool sendCallback) {
    // toggles() returns a fresh list, so a callback that changes the membership does not disturb
    // this loop.
    for (Toggle* t : toggles()) {
        if (t == &toggle) continue;
        if (sendCallback) {
            t->SetIsOn(false);
        } else {
            t->SetIsOnWithoutNotify(false);
        }
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (Toggle* t : toggles()) {
        if (t->isOn()) return true;
    }
    return false;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool old = allowSwitchOff;
    // Raised for the length of the loop; otherwise Set would turn the last toggle of an active
    // group back on.
    allowSwitchOff = true;
    for (Toggle* t : toggles()) {
        if (sendCallback) {
            t->SetIsOn(false);
        } else {
            t->SetIsOnWithoutNotify(false);
        }
    }
    allowSwitchOff = old;
}

const FieldTable& Toggle::Fields() {
    static const FieldTable table = FieldTable::Of<Toggle>(
        "Toggle", &Selectable::Fields(),
        {Field::Property("isOn", &Toggle::isOn, &Toggle::SetIsOnWithoutNotify),
         Field::Of("graphic", &Toggle::graphic),
         Field::Runtime<Toggle>("group", [](const Toggle& from, Toggle& to) { to.SetGroup(from.group()); })});
    return table;
}

const FieldTable& ToggleGroup::Fields() {
    static const FieldTable table = FieldTable::Of<ToggleGroup>(
        "ToggleGroup", &Behaviour::Fields(), {Field::Of("allowSwitchOff", &ToggleGroup::allowSwitchOff)});
    return table;
}

}  // namespace engine::ui
