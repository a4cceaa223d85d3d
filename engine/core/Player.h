#pragma once
// Player: owns the loaded scenes and runs the frame loop.
//
// One frame, Tick(dt), in the order it runs (this list is the one description of the frame):
//   1. main-thread queue: posted work, task continuations, scene loads
//   2. input queued since the last frame
//   3. fixed steps, as many as the time needs: FixedUpdate, then routines waiting for a fixed step
//   4. Start of behaviours that have not started
//   5. Update
//   6. routines: next frame, timed waits, conditions, operations
//   7. AR phase hooks (FramePhase::AR): tracking results are applied once, so LateUpdate sees them
//   8. LateUpdate
//   9. tween phase hooks (FramePhase::Tweens): animation advances
//  10. visibility phase hooks (FramePhase::Visibility): who sees what, once every pose is final
//  11. render phase hooks (FramePhase::Render): the frame is drawn as the phases left it
//  12. routines waiting for the end of the frame
//  13. deferred destroys, then the tasks of objects that died end (TaskScheduler::ReapOrphans), then the
//      component lists close their holes
// The player runs the phases and names none of the machinery in them: each subsystem adds its own hook
// (the tween manager, visibility, the AR session, the audio mixer, the display). Frame hooks run in the
// order they were added; one that throws is logged with its name and the frame goes on, the same guard
// every behaviour hook has. A hook added or removed inside a frame takes part from its next phase.
// Focus and pause changes from the input phase reach every enabled behaviour at once.
//
// Lists, not searches: enabled behaviours, and the live, enabled components that per-frame passes read
// (Components<T>(), see ComponentList.h), are kept as they come and go; no phase walks the scenes.
// Extension<T>() is per-player machinery made on first use (T(Player&)), owned by the player.
// The app ticks with the real clock at Application::targetFrameRate (Run); tests step simulated time
// (RunFrames, RunFor, RunUntil), so every timed rule is exercised without sleeping.
//
// Ownership: the player owns scenes, the routine and task schedulers and the services' state, and
// installs that state in the services' slots (ServiceSlot) for its lifetime. One player is current at a
// time (the last constructed); static service facades reach its state through their slots, never
// through the player.
// Thread safety: main thread only, except MainThread::Post.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ComponentList.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/services/Event.h"
#include "engine/services/ServiceSlot.h"

namespace engine {

class Object;
class GameObject;
class MonoBehaviour;
class RoutineScheduler;
class TaskScheduler;
class PlayerPrefsStore;
struct ApplicationState;
struct InputState;

// Where a frame hook runs (see the frame above).
enum class FramePhase { AR, Tweens, Visibility, Render };

struct PlayerOptions {
    double fixedDeltaTime = 0.02;
    // Names the default data folder, $XDG_DATA_HOME/<applicationName> (~/.local/share/<applicationName>);
    // apps give their own name, or set Application::state().persistentDataPath themselves.
    std::string applicationName = "engine-player";
};

class Player {
public:
    static constexpr double kDefaultStep = 1.0 / 60.0;

    explicit Player(PlayerOptions options = {});
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    static Player& Current();
    static Player* TryCurrent();
    // Distinct for every player made in this process: caches tied to one app run key on it.
    std::uint64_t serial() const { return serial_; }

    // One frame of dt seconds (scaled by Time::timeScale, clamped to maximumDeltaTime).
    void Tick(double dt);
    void RunFrames(int count, double dt = kDefaultStep);
    void RunFor(double seconds, double dt = kDefaultStep);
    // Steps until done() holds or the simulated timeout passes; returns done().
    bool RunUntil(const std::function<bool()>& done, double timeoutSeconds, double dt = kDefaultStep);
    // Real clock at the target frame rate until Application::Quit (or maxSeconds of frames, if > 0).
    // Returns the exit code given to Quit (0 when the time ran out).
    int Run(double maxSeconds = 0);

    TimeState& time() { return time_; }
    RoutineScheduler& routines() { return *routines_; }
    TaskScheduler& tasks() { return *tasks_; }
    ApplicationState& application() { return *application_; }
    InputState& input() { return *input_; }

    // The live, enabled components of a listed kind (ComponentList.h).
    ComponentList& Components(std::size_t kind);
    template <typename T>
    ComponentList& Components() {
        return Components(ComponentListKind<T>());
    }
    // This player's T, made on first use with T(Player&) and kept until the player goes.
    template <typename T>
    T& Extension();

    // Frame hooks: engine machinery that runs once per frame outside any behaviour (tracking, tweens,
    // the renderer). `name` appears in the log when the hook throws. The id removes it; removing an id
    // twice, or after the player cleared it, does nothing.
    using HookId = std::uint64_t;
    HookId AddFrameHook(FramePhase phase, std::function<void()> hook, std::string name = "frame hook");
    void RemoveFrameHook(HookId id);

    // Scenes
    void RegisterScene(const std::string& name, SceneBuilder builder);
    bool IsSceneRegistered(const std::string& name) const;
    AsyncOperationHandle LoadSceneAsync(const std::string& name, LoadSceneMode mode);
    AsyncOperationHandle UnloadSceneAsync(const std::string& name);
    // Builds and loads now (tests and tools; the frame loop uses the queued form).
    Scene* LoadSceneNow(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
    Scene* activeScene() const { return activeScene_; }
    bool SetActiveScene(Scene* scene);
    Scene* dontDestroyOnLoadScene();
    // Where GameObject::Create puts a new root: the scene being built, else the active scene.
    Scene* sceneForNewObjects();
    Event<Scene*, LoadSceneMode> sceneLoaded;
    Event<Scene*> sceneUnloaded;

    // Loaded scenes (DontDestroyOnLoad last), roots in order, each tree in pre-order.
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

    void QueueDestroy(Object* object);
    std::size_t behaviourCount() const { return behaviours_.size() - registryHoles_; }

private:
    friend struct Lifecycle;
    friend class MonoBehaviour;
    friend class GameObject;
    friend void DontDestroyOnLoad(GameObject*);

    void RunFixedSteps();
    void RunStarts();
    void RunUpdates(void (MonoBehaviour::*hook)(), const char* hookName);
    void RunHooks(FramePhase phase);
    void DeliverApplicationEvent(bool focus, bool flag);
    void RunDeferredDestroys();
    void CompactRegistry();
    void UnloadScene(Scene* scene);
    std::vector<Scene*> ScenesInSearchOrder() const;

    void Register(MonoBehaviour* behaviour);
    void Unregister(MonoBehaviour* behaviour);
    void QueueStart(MonoBehaviour* behaviour);

    TimeState time_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<ApplicationState> application_;
    std::unique_ptr<InputState> input_;
    std::unique_ptr<PlayerPrefsStore> prefs_;
    std::unique_ptr<TaskScheduler> tasks_;
    // Installed after the states they point to, uninstalled before them.
    ServiceSlot<RoutineScheduler>::Install routinesSlot_{*routines_};
    ServiceSlot<TaskScheduler>::Install tasksSlot_{*tasks_};
    ServiceSlot<ApplicationState>::Install applicationSlot_{*application_};
    ServiceSlot<InputState>::Install inputSlot_{*input_};
    ServiceSlot<PlayerPrefsStore>::Install prefsSlot_{*prefs_};
    double fixedAccumulator_ = 0;

    std::map<std::string, SceneBuilder> registry_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> dontDestroyOnLoad_;
    Scene* activeScene_ = nullptr;
    Scene* buildingScene_ = nullptr;
    int nextSceneHandle_ = 1;

    std::vector<MonoBehaviour*> behaviours_;  // enabled behaviours; null slots are removed ones
    std::size_t registryHoles_ = 0;
    std::vector<Ref<MonoBehaviour>> pendingStarts_;
    std::vector<Ref<Object>> pendingDestroys_;
    std::vector<Ref<GameObject>> pendingDontDestroy_;    // marked while their scene was being built
    std::vector<std::unique_ptr<ComponentList>> lists_;  // by ComponentListKind
    std::vector<std::shared_ptr<void>> extensions_;      // by ExtensionKind

    struct Hook {
        HookId id;
        FramePhase phase;
        std::function<void()> run;
        std::string name;
    };
    std::vector<Hook> hooks_;
    HookId nextHookId_ = 1;
    bool inFrame_ = false;
    Player* previous_ = nullptr;  // restored as current when this one goes
    std::uint64_t serial_ = 0;
};

namespace detail {
std::size_t NewExtensionKind();
template <typename T>
std::size_t ExtensionKind() {
    static const std::size_t kind = NewExtensionKind();
    return kind;
}
}  // namespace detail

template <typename T>
T& Player::Extension() {
    const std::size_t kind = detail::ExtensionKind<T>();
    if (extensions_.size() <= kind) extensions_.resize(kind + 1);
    if (!extensions_[kind]) extensions_[kind] = std::make_shared<T>(*this);
    return *static_cast<T*>(extensions_[kind].get());
}

template <typename T>
T* FindObjectOfType(bool includeInactive = false) {
    return Player::Current().FindObjectOfType<T>(includeInactive);
}
template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return Player::Current().FindObjectsOfType<T>(includeInactive);
}

}  // namespace engine

#include "engine/core/GameObject.h"

namespace engine {

template <typename T>
T* Player::FindObjectOfType(bool includeInactive) const {
    for (Scene* scene : ScenesInSearchOrder()) {
        for (GameObject* root : scene->GetRootGameObjects()) {
            if (T* found = root->GetComponentInChildren<T>(includeInactive)) return found;
        }
    }
    return nullptr;
}

template <typename T>
std::vector<T*> Player::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (Scene* scene : ScenesInSearchOrder()) {
        for (GameObject* root : scene->GetRootGameObjects()) {
            for (T* t : root->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
        }
    }
    return out;
}

}  // namespace engine
