/*
 * Runs a state machine over a shared controller: the controller holds the states, transitions and
 * parameter defaults, while the animator keeps its own parameter values, current state name and
 * time in that state. Update feeds the frame time to Step, which advances the time, poses the
 * tree, fires the events passed and then takes at most one transition. Setters only change stored
 * values; conditions read them at the next Step. States are looked up by name on use, so an
 * unknown name yields no state and Step does nothing.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/services/Debug.h"

namespace engine {

using Type = AnimatorControllerParameterType;

const FieldTable& Animator::Fields() {
    static const FieldTable table = FieldTable::Of<Animator>(
        "Animator", &Behaviour::Fields(),
        {
            Field::Property("controller", &Animator::runtimeAnimatorController, &Animator::SetController),
            Field::Property("speed", &Animator::speed, &Animator::SetSpeed),
            Field::Runtime<Animator>("state",
                                     [](const Animator& from, Animator& to) {
                                         to.values_ = from.values_;
                                         to.state_ = from.state_;
                                     }),
        });
    return table;
}

// Starts afresh: old parameter values and state are dropped even when the new controller is null
// or has no states, which leaves the state name empty. The controller must be stored before
// ResetValues, which reads its parameters.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    ResetValues();
    state_.clear();
    stateTime_ = 0.0f;
    if (!controller_ || controller_->states.empty()) return;
    state_ = controller_->defaultState.empty() ? controller_->states.front().name : controller_->defaultState;
    justEntered_ = true;
}

void Animator::ResetValues() {
    values_.clear();
    if (!controller_) return;
    for (const auto& p : controller_->parameters) {
        Value v{p.type};
        // Ints and floats share the number slot, so conditions can compare either with a float
        // threshold; bools and triggers share flag, and a trigger starts unset.
        v.number = p.type == Type::Int ? static_cast<float>(p.defaultInt) : p.defaultFloat;
        v.flag = p.type == Type::Bool && p.defaultBool;
        values_[p.name] = v;
    }
}

const std::vector<AnimatorControllerParameter>& Animator::parameters() const {
    static const std::vector<AnimatorControllerParameter> none;
    return controller_ ? controller_->parameters : none;
}

// Lookup for the setters: warns and returns null when the name is missing or the type does not
// fit, so the caller changes nothing. The match is exact with one exception: SetBool may also
// write a trigger, while SetTrigger and ResetTrigger refuse a bool.
Animator::Value* Animator::FindValue(std::string_view name, Type type, const char* what) {
    auto it = values_.find(name);
    if (it == values_.end()) {
        Debug::LogWarning("Parameter '" + std::string(name) + "' does not exist.");
        return nullptr;
    }
    const Type have = it->second.type;
    const bool flagKind = type == Type::Bool || type == Type::Trigger;
    const bool haveFlagKind = have == Type::Bool || have == Type::Trigger;
    if (have != type && !(flagKind && haveFlagKind && type == Type::Bool)) {
        Debug::LogWarning("Parameter '" + std::string(name) + "' is not a " + what + ".");
        return nullptr;
    }
    return &it->second;
}

// Silent lookup for getters and conditions: an unknown name gives false or 0, and a condition on
// it fails, even IfNot.
const Animator::Value* Animator::FindValue(std::string_view name) const {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
}

void Animator::SetTrigger(std::string_view name) {
    if (Value* v = FindValue(name, Type::Trigger, "trigger")) v->flag = true;
}
void Animator::ResetTrigger(std::string_view name) {
    if (Value* v = FindValue(name, Type::Trigger, "trigger")) v->flag = false;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (Value* v = FindValue(name, Type::Bool, "bool")) v->flag = value;
}
void Animator::SetInteger(std::string_view name, int value) {
    if (Value* v = FindValue(name, Type::Int, "int")) v->number = static_cast<float>(value);
}
void Animator::SetFloat(std::string_view name, float value) {
    if (Value* v = FindValue(name, Type::Float, "float")) v->number = value;
}
bool Animator::GetBool(std::string_view name) const {
    const Value* v = FindValue(name);
    return v && v->flag;
}
int Animator::GetInteger(std::string_view name) const {
    const Value* v = FindValue(name);
    return v ? static_cast<int>(v->number) : 0;
}
float Animator::GetFloat(std::string_view name) const {
    const Value* v = FindValue(name);
    return v ? v->number : 0.0f;
}

const AnimatorState* Animator::FindState(std::string_view name) const {
    if (!controller_) return nullptr;
    for (const auto& s : controller_->states) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

void Animator::Play(std::string_view stateName, float normalizedTime) {
    const AnimatorState* s = FindState(stateName);
    if (!s) {
        Debug::LogWarning("Animator.Play: state '" + std::string(stateName) + "' could not be found.");
        return;
    }
    state_ = s->name;
    stateTime_ = normalizedTime * s->length;
    justEntered_ = normalizedTime <= 0;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    (void)layer;  // one layer
    AnimatorStateInfo info;
    const AnimatorState* s = FindState(state_);
    if (!s) return info;
    info.name = s->name;
    info.length = s->length;
    info.speed = s->speed;
    info.loop = s->loop;
    // Not wrapped for loops: 3 seconds into a looping 2 second state gives 1.5, so the whole part
    // counts finished passes.
    info.normalizedTime = s->length > 0 ? stateTime_ / s->length : 0.0f;
    return info;
}

bool Animator::Holds(const AnimatorCondition& c) const {
    const Value* v = FindValue(c.parameter);
    if (!v) return false;
    switch (c.mode) {
        case AnimatorConditionMode::If:
            return v->flag;
        case AnimatorConditionMode::IfNot:
            return !v->flag;
        case AnimatorConditionMode::Greater:
            return v->number > c.threshold;
        case AnimatorConditionMode::Less:
            return v->number < c.threshold;
        case AnimatorConditionMode::Equals:
            return v->number == c.threshold;
        case AnimatorConditionMode::NotEqual:
            return v->number != c.threshold;
    }
    return false;
}

void Animator::Update() {
    Step(Time::deltaTime());
}

// Expects keys in ascending time and holds the end values outside them. It finds the first key not
// before time and blends from the one preceding it: keys (0, 0) and (2, 10) at time 0.5 give 2.5.
float TransformCurve::Evaluate(float time) const {
    if (keys.empty()) return 0.0f;
    if (time <= keys.front().first) return keys.front().second;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const auto& [t1, v1] = keys[i];
        if (time > t1) continue;
        const auto& [t0, v0] = keys[i - 1];
        if (step || t1 <= t0) return v0;
        return v0 + (v1 - v0) * (time - t0) / (t1 - t0);
    }
    return keys.back().second;
}

void Animator::EnterState(const std::string& name) {
    state_ = name;
    stateTime_ = 0.0f;
    justEntered_ = true;
}

// Fires the events in the half-open span (from, to], so one lying on a frame boundary fires once.
// Times are unwrapped, so a loop's events repeat per pass: with length 2, an event at 0.5 and a
// step from 1.9 to 2.6, pass 0 puts it at 0.5, already behind, and pass 1 at 2.5, which fires.
void Animator::FireEvents(const AnimatorState& state, float from, float to) {
    if (state.events.empty() || to <= from) return;
    const float length = state.length > 0 ? state.length : 1.0f;
    const int firstPass = state.loop ? std::max(0, static_cast<int>(std::floor(from / length))) : 0;
    const int lastPass = state.loop ? static_cast<int>(std::floor(to / length)) : 0;
    // Handlers run arbitrary code that may destroy this object, so the reference is tested after
    // each call before any member is read again.
    const Ref<GameObject> self(gameObject());
    for (int pass = firstPass; pass <= lastPass; ++pass) {
        for (const AnimationEvent& event : state.events) {
            const float at = static_cast<float>(pass) * length + event.time;
            if (at <= from || at > to) continue;
            bool received = false;
            for (MonoBehaviour* behaviour : gameObject()->GetComponents<MonoBehaviour>()) {
                auto* receiver = dynamic_cast<AnimationEventReceiver*>(behaviour);
                if (receiver && behaviour->enabled() && receiver->ReceiveAnimationEvent(event.functionName))
                    received = true;
                if (!self || state_ != state.name) return;  // the handler moved the animator on
            }
            if (!received)
                Debug::LogWarning("AnimationEvent '" + event.functionName + "' on '" + gameObject()->name() +
                                  "' has no receiver");
        }
    }
}

void Animator::ApplyCurves(const AnimatorState& state) {
    if (state.curves.empty() && !state.clip) return;
    const float length = state.length > 0 ? state.length : 1.0f;
    // A loop wraps and other states hold their end: at 5 seconds with length 2, a loop samples 1
    // and the rest sample 2.
    const float time = state.loop ? std::fmod(stateTime_, length) : std::min(stateTime_, length);
    // The clip goes first, so a curve on the same property overrides it.
    if (state.clip) state.clip->Sample(*transform(), time);
    for (const TransformCurve& curve : state.curves) {
        Transform* target = curve.path.empty() ? transform() : transform()->Find(curve.path);
        if (!target) continue;
        const float value = curve.Evaluate(time);
        using P = TransformCurve::Property;
        // Relies on the enum listing properties in X, Y, Z groups, position, then scale, then
        // rotation; index 4 gives axis 1 of scale. Reordering it breaks this and the range tests
        // below.
        const int axis = static_cast<int>(curve.property) % 3;
        if (curve.property <= P::PositionZ) {
            Vector3 p = target->localPosition();
            p[axis] = value;
            target->SetLocalPosition(p);
        } else if (curve.property <= P::ScaleZ) {
            Vector3 s = target->localScale();
            s[axis] = value;
            target->SetLocalScale(s);
        } else {
            Vector3 e = target->localEulerAngles();
            e[axis] = value;
            target->SetLocalEulerAngles(e);
        }
    }
}

// Scrubs to a time: poses the tree but fires no events and takes no transitions.
void Animator::SetPlaybackTime(float seconds) {
    stateTime_ = seconds;
    if (const AnimatorState* s = FindState(state_)) ApplyCurves(*s);
}

void Animator::Step(float dt) {
    const AnimatorState* s = FindState(state_);
    if (!s) return;
    // The span excludes its start, so on the first step of a state it begins just below zero;
    // otherwise an event at time 0 would be missed.
    const float before = justEntered_ ? -1e-6f : stateTime_;
    justEntered_ = false;
    stateTime_ += dt * speed_ * s->speed;
    ApplyCurves(*s);
    FireEvents(*s, before, stateTime_);
    // An event handler may have called Play or swapped the controller, so the state is looked up
    // again before transitions are judged.
    s = FindState(state_);
    if (!s) return;
    const float normalized = s->length > 0 ? stateTime_ / s->length : 1.0f;
    // List order is priority: the first transition that passes wins.
    for (const auto& t : controller_->transitions) {
        if (!t.from.empty() && t.from != state_) continue;
        // An empty from matches any state, but must not restart the one already playing, or a
        // condition that stays true would re-enter it at each step.
        if (t.from.empty() && t.to == state_) continue;
        if (t.hasExitTime && normalized < t.exitTime) continue;
        bool all = true;
        for (const auto& c : t.conditions) all = all && Holds(c);
        if (!all || !FindState(t.to)) continue;
        // Triggers are used up only by the transition actually taken; one that fails on another
        // condition leaves them set for a later step.
        for (const auto& c : t.conditions) {
            auto it = values_.find(c.parameter);
            if (it != values_.end() && it->second.type == Type::Trigger) it->second.flag = false;
        }
        EnterState(t.to);
        // Stopping here limits a step to one transition; the new state is first posed at the next
        // Step.
        break;
    }
}

}  // namespace engine
