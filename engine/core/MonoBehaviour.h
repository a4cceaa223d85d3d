#pragma once
// MonoBehaviour: the base of game code. This header is the one authoritative list of its hooks.
//
// Hooks, in the order the player calls them (the player calls non-virtual entry points, which call these):
//   Awake()             once, when the object is first active in a live scene: at creation, at the end
//                       of the scene build, or at its first activation. Runs even if the behaviour is
//                       disabled. AddComponent on an active object runs it before returning.
//   OnEnable()          right after Awake when enabled, and again on every re-activation or re-enable.
//   Start()             once, before the first Update of this behaviour (in the frame's Start phase).
//   FixedUpdate()       once per fixed step (Time::fixedDeltaTime), for started, enabled behaviours.
//   Update()            once per frame, for started, enabled behaviours.
//   LateUpdate()        once per frame, after the frame's routines were resumed.
//   OnDisable()         on disable, on deactivation of the object, and before OnDestroy.
//   OnDestroy()         once, when destroyed (only if Awake ran).
// Events delivered when they happen: OnApplicationFocus(bool), OnApplicationPause(bool),
// OnMouseDown() (a tap that hits the object's collider), OnBecameVisible(), OnBecameInvisible().
//
// States (BehaviourState): Created -> Awake <-> Enabled -> Destroyed; `started` records whether Start
// ran. Deactivating the game object stops the behaviour's routines; disabling it does not.
// An exception escaping a hook is logged with the object's name; the player goes on with the frame.
//
// Changing the tree inside a hook (adding, destroying, reparenting) is safe: the player walks handle
// snapshots and a registry whose removed slots are skipped, so additions take part from the next phase.
// Ownership: owned by its game object. Thread safety: main thread only.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/routines/Routine.h"

namespace engine {

enum class BehaviourState { Created, Awake, Enabled, Destroyed };

class MonoBehaviour : public Behaviour {
public:
    ~MonoBehaviour() override;

    // Runs the routine at once until its first wait. Refused (logged, empty handle) when the game
    // object is inactive.
    Coroutine StartCoroutine(Routine routine);
    // A named start, so that StopCoroutine(name) can find it.
    Coroutine StartCoroutine(std::string name, Routine routine);
    void StopCoroutine(const Coroutine& routine);
    void StopCoroutine(const std::string& name);
    void StopAllCoroutines();
    std::size_t runningRoutineCount() const;

    BehaviourState state() const { return state_; }
    bool started() const { return started_; }

    // Hooks (see the list above).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool hasFocus) { (void)hasFocus; }
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnMouseDown() {}
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}

protected:
    MonoBehaviour() = default;
    // A copy starts life fresh: same settings, no routines, not awake.
    MonoBehaviour(const MonoBehaviour& other) : Behaviour(other) {}

private:
    friend struct Lifecycle;
    friend class Player;
    friend class RoutineScheduler;

    void OnEnabledChanged() override;

    BehaviourState state_ = BehaviourState::Created;
    bool started_ = false;
    std::size_t registrySlot_ = static_cast<std::size_t>(-1);
    std::vector<std::weak_ptr<detail::RoutineRecord>> routines_;
};

}  // namespace engine
