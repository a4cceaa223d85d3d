#pragma once
// Animator: plays the states of a controller, driven by parameters (float, int, bool, trigger).
//
// The controller (states with lengths, parameters with defaults, transitions with conditions) is an
// asset; the animator keeps the parameter values and the current state. Each Update advances the state
// time by deltaTime × speed × state speed, then takes the first transition whose conditions hold
// (instantly, without blending), consuming the triggers it tested. normalizedTime = state time / length
// and keeps growing past 1 (its whole part counts the loops), as the engine reports it.
// Unknown parameter names log a warning and change nothing.
//
// Ownership: a component of its game object; the controller is shared through std::shared_ptr (a
// bundle owns it). Thread safety: main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimationEvent.h"
#include "engine/core/MonoBehaviour.h"

namespace engine {

enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };

struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Trigger;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

// One animated value of a transform in the animator's tree: keys (time in seconds of a pass, value),
// linear between keys or held until the next one (step), clamped at the ends.
struct TransformCurve {
    enum class Property { PositionX, PositionY, PositionZ, ScaleX, ScaleY, ScaleZ, EulerX, EulerY, EulerZ };
    std::string path;  // relative to the animator's object; empty: the object itself
    Property property = Property::PositionY;
    std::vector<std::pair<float, float>> keys;
    bool step = false;
    float Evaluate(float time) const;
};

struct AnimatorState {
    std::string name;
    float length = 1.0f;  // seconds of one pass
    float speed = 1.0f;
    bool loop = false;
    std::vector<AnimationEvent> events;         // fired as the state's time passes them, every pass
    std::vector<TransformCurve> curves;         // applied at the state's time every step
    std::shared_ptr<const AnimationClip> clip;  // keyframed poses (a glTF animation), sampled likewise
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
};

struct AnimatorTransition {
    std::string from;  // empty: from any state
    std::string to;
    std::vector<AnimatorCondition> conditions;
    // When set, the transition also waits until the state's normalized time reaches exitTime.
    bool hasExitTime = false;
    float exitTime = 1.0f;
};

struct AnimatorController {
    std::string name;
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;  // empty: the first state
};

struct AnimatorStateInfo {
    std::string name;
    float length = 0.0f;
    float normalizedTime = 0.0f;
    float speed = 1.0f;
    bool loop = false;
    bool IsName(std::string_view stateName) const { return name == stateName; }
};

class Animator : public MonoBehaviour {
public:
    // A copy has the same controller and values, and restarts its current state.
    static const FieldTable& Fields();  // see FieldTable.h

    const std::shared_ptr<const AnimatorController>& runtimeAnimatorController() const { return controller_; }
    // Resets the parameters to their defaults and enters the default state.
    void SetController(std::shared_ptr<const AnimatorController> controller);

    const std::vector<AnimatorControllerParameter>& parameters() const;
    int parameterCount() const { return static_cast<int>(parameters().size()); }

    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    void SetInteger(std::string_view name, int value);
    void SetFloat(std::string_view name, float value);
    bool GetBool(std::string_view name) const;  // also reads a trigger's pending state
    int GetInteger(std::string_view name) const;
    float GetFloat(std::string_view name) const;

    float speed() const { return speed_; }
    void SetSpeed(float speed) { speed_ = speed; }
    // Seconds into the current state; setting it moves the current state there.
    float playbackTime() const { return stateTime_; }
    // Also poses the animated transforms at that time at once.
    void SetPlaybackTime(float seconds);

    // Enters a state from normalizedTime; an unknown state logs a warning and changes nothing.
    void Play(std::string_view stateName, float normalizedTime = 0.0f);
    bool HasState(std::string_view stateName) const { return FindState(stateName) != nullptr; }
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;

    void Update() override;
    // Advances by dt seconds (before speed), as Update does with the frame's time.
    void Step(float dt);

private:
    struct Value {
        AnimatorControllerParameterType type;
        float number = 0.0f;  // floats and ints
        bool flag = false;    // bools and triggers
    };

    const AnimatorState* FindState(std::string_view name) const;
    Value* FindValue(std::string_view name, AnimatorControllerParameterType type, const char* what);
    const Value* FindValue(std::string_view name) const;
    bool Holds(const AnimatorCondition& condition) const;
    void ResetValues();
    void EnterState(const std::string& name);
    void FireEvents(const AnimatorState& state, float from, float to);
    void ApplyCurves(const AnimatorState& state);

    std::shared_ptr<const AnimatorController> controller_;
    std::map<std::string, Value, std::less<>> values_;
    std::string state_;
    float stateTime_ = 0.0f;
    float speed_ = 1.0f;
    bool justEntered_ = true;  // events at time 0 of a state fire on its first step
};

}  // namespace engine
