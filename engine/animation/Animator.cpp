#include "engine/animation/Animator.h"

#include "engine/core/FieldTable.h"
#include "engine/core/Time.h"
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

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    ResetValues();
    state_.clear();
    stateTime_ = 0.0f;
    if (!controller_ || controller_->states.empty()) return;
    state_ = controller_->defaultState.empty() ? controller_->states.front().name : controller_->defaultState;
}

void Animator::ResetValues() {
    values_.clear();
    if (!controller_) return;
    for (const auto& p : controller_->parameters) {
        Value v{p.type};
        v.number = p.type == Type::Int ? static_cast<float>(p.defaultInt) : p.defaultFloat;
        v.flag = p.type == Type::Bool && p.defaultBool;
        values_[p.name] = v;
    }
}

const std::vector<AnimatorControllerParameter>& Animator::parameters() const {
    static const std::vector<AnimatorControllerParameter> none;
    return controller_ ? controller_->parameters : none;
}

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

void Animator::Step(float dt) {
    const AnimatorState* s = FindState(state_);
    if (!s) return;
    stateTime_ += dt * speed_ * s->speed;
    const float normalized = s->length > 0 ? stateTime_ / s->length : 1.0f;
    for (const auto& t : controller_->transitions) {
        if (!t.from.empty() && t.from != state_) continue;
        if (t.from.empty() && t.to == state_) continue;
        if (t.hasExitTime && normalized < t.exitTime) continue;
        bool all = true;
        for (const auto& c : t.conditions) all = all && Holds(c);
        if (!all || !FindState(t.to)) continue;
        for (const auto& c : t.conditions) {
            auto it = values_.find(c.parameter);
            if (it != values_.end() && it->second.type == Type::Trigger) it->second.flag = false;
        }
        state_ = t.to;
        stateTime_ = 0.0f;
        break;
    }
}

}  // namespace engine
