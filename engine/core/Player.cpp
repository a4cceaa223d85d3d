/*
 * Drives the frame loop and keeps the lists it runs on: enabled behaviours, queued starts and
 * destroys, frame hooks and loaded scenes. Tick advances the clock and then runs the phases in a
 * fixed order, with the Run functions as loops around it. Hooks may change these lists while they
 * are being walked, so the code works on index snapshots, swapped-out batches and nulled slots,
 * and closes the behaviour registry's gaps at the end of the frame. Scene loads and unloads asked
 * for asynchronously are posted to the main-thread queue, which the next Tick drains first.
 */
#include "engine/core/Player.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/detail/Lifecycle.h"
#include "engine/routines/RoutineScheduler.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "engine/services/Input.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/tasks/MainThread.h"
#include "engine/tasks/TaskScheduler.h"

namespace engine {

namespace {
Player* currentPlayer = nullptr;
std::uint64_t playerSerial = 0;
// Absorbs rounding in summed times: with a step of 0.02, an accumulator at 0.01999999999 still
// counts as a full step.
constexpr double kStepSlack = 1e-9;
constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

// An empty variable counts as unset. With neither variable set, the path is relative to the
// working directory: ./.local/share/<applicationName>.
std::filesystem::path DefaultDataPath(const std::string& applicationName) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::filesystem::path(xdg) / applicationName;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / applicationName;
}
}  // namespace

Player::Player(PlayerOptions options)
    : routines_(std::make_unique<RoutineScheduler>(time_)),
      application_(std::make_unique<ApplicationState>()),
      input_(std::make_unique<InputState>()),
      prefs_(std::make_unique<PlayerPrefsStore>()),
      tasks_(std::make_unique<TaskScheduler>()) {
    time_.fixedDeltaTime = options.fixedDeltaTime;
    application_->persistentDataPath = DefaultDataPath(options.applicationName);
    application_->systemLanguage = DetectSystemLanguage([](const char* name) { return std::getenv(name); });
    // Has to be read before currentPlayer is overwritten, since the destructor restores it.
    previous_ = currentPlayer;
    serial_ = ++playerSerial;
    currentPlayer = this;
    MainThread::BindToCurrentThread();
    MainThread::DiscardPending();
}

// The order matters: objects go first, while the scheduler, tasks and extensions that their
// teardown may use still exist, and this player stays current until the end.
Player::~Player() {
    // Quitting: every loaded object gets OnDisable and OnDestroy, like at the end of the app.
    while (!scenes_.empty()) UnloadScene(scenes_.back().get());
    if (dontDestroyOnLoad_) {
        for (GameObject* root : dontDestroyOnLoad_->GetRootGameObjects()) Object::DestroyImmediate(root);
        dontDestroyOnLoad_.reset();
    }
    MainThread::DiscardPending();
    tasks_->DestroyAll();  // every task still waiting; what they awaited is abandoned
    // Ending the tasks may have posted more work, so the queue is emptied a second time.
    MainThread::DiscardPending();
    // Moved to a local first, so an extension's destructor doesn't meet the member vector halfway
    // through being cleared.
    auto extensions = std::move(extensions_);
    extensions.clear();
    routines_.reset();
    if (currentPlayer == this) currentPlayer = previous_;
}

Player& Player::Current() {
    assert(currentPlayer && "no engine::Player exists");
    return *currentPlayer;
}

Player* Player::TryCurrent() {
    return currentPlayer;
}

void Player::Tick(double dt) {
    inFrame_ = true;
    time_.frameCount += 1;
    time_.unscaledDeltaTime = dt;
    // The clamp comes before the scale: with a maximum of 0.1 and a timeScale of 2, a dt of 0.5
    // gives a deltaTime of 0.2, while the unscaled times still advance by 0.5.
    time_.deltaTime = std::min(dt, time_.maximumDeltaTime) * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += dt;
    time_.realtimeSinceStartup += dt;

    // Scenes loaded here are in place before the later phases, so their behaviours can get Start
    // and Update in this same frame.
    MainThread::RunPending();
    for (const InputState::Event& e : input_->ApplyQueued())
        DeliverApplicationEvent(e.kind == InputState::EventKind::Focus, e.flag);
    RunFixedSteps();
    RunStarts();
    RunUpdates(&MonoBehaviour::Update, "Update");
    routines_->ResumeFrame();
    RunHooks(FramePhase::AR);
    RunUpdates(&MonoBehaviour::LateUpdate, "LateUpdate");
    RunHooks(FramePhase::Tweens);
    RunHooks(FramePhase::Visibility);
    RunHooks(FramePhase::Render);
    routines_->ResumeEndOfFrame();
    RunDeferredDestroys();
    tasks_->ReapOrphans();
    // Slots move only here, after the phases, because the loops over behaviours_ rely on indices
    // staying put while hooks run.
    CompactRegistry();
    for (auto& list : lists_) {
        // Entries can be null: Components() grows the vector up to the requested kind but creates
        // just that one list.
        if (list) list->Compact();
    }
    inFrame_ = false;
}

void Player::DeliverApplicationEvent(bool focus, bool flag) {
    // The count is fixed up front, so behaviours enabled by one of these handlers don't receive
    // this event.
    const std::size_t count = behaviours_.size();
    for (std::size_t i = 0; i < count; ++i) {
        MonoBehaviour* behaviour = behaviours_[i];
        if (!behaviour || !behaviour->isActiveAndEnabled()) continue;
        if (focus) {
            Lifecycle::Guard(*behaviour, "OnApplicationFocus", [&] { behaviour->OnApplicationFocus(flag); });
        } else {
            Lifecycle::Guard(*behaviour, "OnApplicationPause", [&] { behaviour->OnApplicationPause(flag); });
        }
    }
}

// Lists sit behind unique_ptr, so a returned reference stays valid when a later kind makes the
// vector grow.
ComponentList& Player::Components(std::size_t kind) {
    if (lists_.size() <= kind) lists_.resize(kind + 1);
    if (!lists_[kind]) lists_[kind] = std::make_unique<ComponentList>();
    return *lists_[kind];
}

std::size_t detail::NewExtensionKind() {
    // Shared by the whole process, so a type has the same index in each player's extensions_.
    static std::atomic<std::size_t> next{0};
    return next++;
}

void Player::RunFrames(int count, double dt) {
    for (int i = 0; i < count && !application_->quitRequested; ++i) Tick(dt);
}

void Player::RunFor(double seconds, double dt) {
    // Rounds to the nearest whole frame: 0.1 s at a dt of 0.03 is 3.33 frames, so 3 run and 0.09 s
    // is simulated. dt must not be zero.
    const auto frames = static_cast<int>(seconds / dt + 0.5);
    RunFrames(frames, dt);
}

bool Player::RunUntil(const std::function<bool()>& done, double timeoutSeconds, double dt) {
    double elapsed = 0;
    // done() is tested before the first frame, so a condition that already holds runs none. The
    // last frame may overshoot: a timeout of 0.05 with a dt of 0.02 allows three frames, 0.06 s.
    // done() is called once more on return, so it has to bear repeated calls.
    while (!done() && elapsed + kStepSlack < timeoutSeconds && !application_->quitRequested) {
        Tick(dt);
        elapsed += dt;
    }
    return done();
}

int Player::Run(double maxSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto last = start;
    bool first = true;
    while (!application_->quitRequested) {
        const int fps = application_->targetFrameRate > 0 ? application_->targetFrameRate : 60;
        const auto frameLength = std::chrono::duration<double>(1.0 / fps);
        const auto frameStart = Clock::now();
        // The first frame has no predecessor to measure from, so it takes the nominal length.
        // Later ones take the real time between frame starts, sleep included.
        const double dt =
            first ? frameLength.count() : std::chrono::duration<double>(frameStart - last).count();
        first = false;
        last = frameStart;
        Tick(dt);
        if (maxSeconds > 0 && time_.unscaledTime + kStepSlack >= maxSeconds) break;
        // Returns at once when the frame ran over. The delay shows up in the next dt and isn't
        // made up with shorter frames.
        std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(frameLength));
    }
    return application_->quitRequested ? application_->exitCode : 0;
}

void Player::RunFixedSteps() {
    fixedAccumulator_ += time_.deltaTime;
    // Time left over carries into the next frame. With a step of 0.02 and frames of 1/60 s, the
    // first frame runs no step, the second runs one and keeps about 0.0133, and six frames run
    // five steps in all. The test for a positive step keeps a zero step from looping forever.
    while (fixedAccumulator_ + kStepSlack >= time_.fixedDeltaTime && time_.fixedDeltaTime > 0) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        time_.fixedTime += time_.fixedDeltaTime;
        time_.fixedStepCount += 1;
        time_.inFixedTimeStep = true;
        RunUpdates(&MonoBehaviour::FixedUpdate, "FixedUpdate");
        routines_->ResumeAfterFixedStep();
        time_.inFixedTimeStep = false;
    }
}

void Player::RunStarts() {
    // Repeats until the queue stays empty, so behaviours queued by a Start get theirs in this same
    // phase. Swapping the queue out keeps the loop valid while QueueStart appends.
    while (!pendingStarts_.empty()) {
        std::vector<Ref<MonoBehaviour>> batch;
        batch.swap(pendingStarts_);
        for (auto& ref : batch) {
            MonoBehaviour* behaviour = ref.get();
            // Entries that died, were disabled or were queued twice drop out here. A behaviour
            // disabled before its Start has to be queued again to get one.
            if (!behaviour || behaviour->started_ || behaviour->state_ != BehaviourState::Enabled) continue;
            // Set before the call, so a Start that throws isn't tried again and the behaviour
            // still receives updates.
            behaviour->started_ = true;
            Lifecycle::Guard(*behaviour, "Start", [&] { behaviour->Start(); });
        }
    }
}

void Player::RunUpdates(void (MonoBehaviour::*hook)(), const char* hookName) {
    // Walked by index up to the count at entry, since a hook may append and reallocate the vector.
    // Behaviours disabled on the way have left a null slot.
    const std::size_t count = behaviours_.size();
    for (std::size_t i = 0; i < count; ++i) {
        MonoBehaviour* behaviour = behaviours_[i];
        if (!behaviour || !behaviour->started_) continue;
        Lifecycle::Guard(*behaviour, hookName, [&] { (behaviour->*hook)(); });
    }
}

void Player::RunHooks(FramePhase phase) {
    const std::size_t count = hooks_.size();  // hooks added now run from the next phase
    for (std::size_t i = 0; i < count; ++i) {
        if (hooks_[i].phase != phase || !hooks_[i].run) continue;
        auto run = hooks_[i].run;  // a hook may remove itself, or add others
        const std::string name = hooks_[i].name;
        try {
            run();
        } catch (const std::exception& e) {
            Debug::LogError("Exception in " + name + ": " + e.what());
        } catch (...) {
            Debug::LogError("Exception in " + name + ": unknown exception");
        }
    }
}

void Player::RunDeferredDestroys() {
    // Objects queued by a teardown are destroyed in this same pass. The weak handles skip whatever
    // has already been destroyed.
    while (!pendingDestroys_.empty()) {
        std::vector<Ref<Object>> batch;
        batch.swap(pendingDestroys_);
        for (auto& ref : batch) {
            if (Object* object = ref.get()) object->DestroyNow();
        }
    }
}

void Player::Register(MonoBehaviour* behaviour) {
    behaviour->registrySlot_ = behaviours_.size();
    behaviours_.push_back(behaviour);
}

void Player::Unregister(MonoBehaviour* behaviour) {
    const std::size_t slot = behaviour->registrySlot_;
    // Makes a repeated call harmless, and makes sure that a slot now held by another behaviour
    // isn't cleared.
    if (slot == kNoSlot || slot >= behaviours_.size() || behaviours_[slot] != behaviour) return;
    behaviours_[slot] = nullptr;
    behaviour->registrySlot_ = kNoSlot;
    ++registryHoles_;
}

void Player::CompactRegistry() {
    if (registryHoles_ == 0) return;
    std::size_t out = 0;
    for (MonoBehaviour* behaviour : behaviours_) {
        if (!behaviour) continue;
        behaviour->registrySlot_ = out;
        // Writing during the walk works because out never passes the read position. [A, null, B,
        // null, C] becomes [A, B, C] with slots 0, 1 and 2.
        behaviours_[out++] = behaviour;
    }
    behaviours_.resize(out);
    registryHoles_ = 0;
}

void Player::QueueStart(MonoBehaviour* behaviour) {
    pendingStarts_.emplace_back(behaviour);
}

void Player::QueueDestroy(Object* object) {
    pendingDestroys_.emplace_back(object);
}

Player::HookId Player::AddFrameHook(FramePhase phase, std::function<void()> hook, std::string name) {
    const HookId id = nextHookId_++;
    hooks_.push_back({id, phase, std::move(hook), std::move(name)});
    return id;
}

void Player::RemoveFrameHook(HookId id) {
    for (auto& hook : hooks_) {
        // Cleared but not erased, because RunHooks may be walking hooks_ by index. Entries emptied
        // during a frame are skipped and stay until a removal outside a frame erases them.
        if (hook.id == id) hook.run = nullptr;
    }
    if (!inFrame_) std::erase_if(hooks_, [](const Hook& h) { return !h.run; });
}

// Scenes

void Player::RegisterScene(const std::string& name, SceneBuilder builder) {
    registry_[name] = std::move(builder);
}

bool Player::IsSceneRegistered(const std::string& name) const {
    return registry_.count(name) > 0;
}

AsyncOperationHandle Player::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    if (!IsSceneRegistered(name)) {
        Debug::LogError("Scene '" + name + "' couldn't be loaded because it has not been registered");
        return nullptr;
    }
    auto operation = std::make_shared<AsyncOperation>();
    operation->SetProgress(0.1f);
    MainThread::Post([this, name, mode, operation] {
        LoadSceneNow(name, mode);
        operation->Complete();
    });
    return operation;
}

Scene* Player::LoadSceneNow(const std::string& name, LoadSceneMode mode) {
    auto it = registry_.find(name);
    if (it == registry_.end()) {
        Debug::LogError("Scene '" + name + "' couldn't be loaded because it has not been registered");
        return nullptr;
    }
    if (mode == LoadSceneMode::Single) {
        while (!scenes_.empty()) UnloadScene(scenes_.back().get());
    }
    scenes_.push_back(std::make_unique<Scene>(name, nextSceneHandle_++));
    Scene* scene = scenes_.back().get();
    scene->loaded_ = true;
    scene->building_ = true;
    // A builder may load another scene. Restoring the outer one afterwards sends the rest of its
    // new objects to the right place.
    Scene* outerBuild = buildingScene_;
    buildingScene_ = scene;
    try {
        it->second(*scene);
    } catch (const std::exception& e) {
        // The scene is kept with whatever the builder made before it threw, and the load carries
        // on.
        Debug::LogError("Exception while building scene '" + name + "': " + e.what());
    }
    buildingScene_ = outerBuild;
    scene->building_ = false;
    if (mode == LoadSceneMode::Single || !activeScene_) activeScene_ = scene;

    // Taken before the moves below, so roots that leave for the DontDestroyOnLoad scene are still
    // activated. Weak handles are needed because one root's hooks may destroy another.
    std::vector<Ref<GameObject>> roots;
    for (GameObject* root : scene->GetRootGameObjects()) roots.emplace_back(root);
    auto dontDestroy = std::move(pendingDontDestroy_);
    pendingDontDestroy_.clear();
    for (auto& go : dontDestroy) {
        // building_ is already false, so this call moves the object and doesn't queue it again.
        if (go) DontDestroyOnLoad(go.get());
    }
    for (auto& root : roots) {
        if (root && root->activeSelf() && !root->transform()->parent()) Lifecycle::ActivateTree(*root);
    }
    sceneLoaded.Invoke(scene, mode);
    return scene;
}

AsyncOperationHandle Player::UnloadSceneAsync(const std::string& name) {
    auto operation = std::make_shared<AsyncOperation>();
    MainThread::Post([this, name, operation] {
        for (auto& scene : scenes_) {
            if (scene->name() == name) {
                UnloadScene(scene.get());
                // UnloadScene erases from scenes_, which invalidates this loop, so it has to end
                // here. With several scenes of the same name, the first one goes.
                break;
            }
        }
        operation->Complete();
    });
    return operation;
}

void Player::UnloadScene(Scene* scene) {
    std::vector<Ref<GameObject>> roots;
    for (GameObject* root : scene->GetRootGameObjects()) roots.emplace_back(root);
    for (auto& root : roots) {
        if (root) Object::DestroyImmediate(root.get());
    }
    scene->loaded_ = false;
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](const auto& s) { return s.get() == scene; });
    if (it == scenes_.end()) return;
    // Keeps the scene alive until the sceneUnloaded listeners have seen it, although it has
    // already left scenes_.
    std::unique_ptr<Scene> owned = std::move(*it);
    scenes_.erase(it);
    if (activeScene_ == scene) activeScene_ = scenes_.empty() ? nullptr : scenes_.front().get();
    sceneUnloaded.Invoke(scene);
}

// Accepts just the scenes in scenes_, so null and the DontDestroyOnLoad scene are refused.
bool Player::SetActiveScene(Scene* scene) {
    for (auto& s : scenes_) {
        if (s.get() == scene) {
            activeScene_ = scene;
            return true;
        }
    }
    return false;
}

Scene* Player::dontDestroyOnLoadScene() {
    if (!dontDestroyOnLoad_) {
        // Kept outside scenes_, so a Single load doesn't unload it. Its handle 0 can't clash, as
        // the others count up from 1.
        dontDestroyOnLoad_ = std::make_unique<Scene>("DontDestroyOnLoad", 0);
        dontDestroyOnLoad_->loaded_ = true;
    }
    return dontDestroyOnLoad_.get();
}

Scene* Player::sceneForNewObjects() {
    if (buildingScene_) return buildingScene_;
    if (!activeScene_) {
        // Objects made before any scene load land in an empty scene, as in a fresh editor scene.
        scenes_.push_back(std::make_unique<Scene>("Untitled", nextSceneHandle_++));
        activeScene_ = scenes_.back().get();
        activeScene_->loaded_ = true;
    }
    return activeScene_;
}

std::vector<Scene*> Player::ScenesInSearchOrder() const {
    std::vector<Scene*> out;
    for (const auto& scene : scenes_) out.push_back(scene.get());
    if (dontDestroyOnLoad_) out.push_back(dontDestroyOnLoad_.get());
    return out;
}

void DontDestroyOnLoad(GameObject* go) {
    if (IsNull(go)) return;
    if (go->transform()->parent()) {
        Debug::LogWarning(
            "DontDestroyOnLoad only works for root GameObjects or components on root GameObjects.");
        return;
    }
    Player& player = Player::Current();
    Scene* from = go->scene();
    if (!from) return;
    if (from->building_) {
        player.pendingDontDestroy_.emplace_back(go);
        return;
    }
    Scene* to = player.dontDestroyOnLoadScene();
    if (from == to) return;
    // Ownership passes through this local, so the object stays alive between the two scenes. The
    // tree's scene pointers are updated once the new scene owns it.
    auto owned = from->ReleaseRoot(go);
    if (!owned) return;
    to->AdoptRoot(std::move(owned));
    go->SetSceneRecursive(to);
}

}  // namespace engine
