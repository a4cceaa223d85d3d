/*
 * Starts and stops a behaviour's routines and passes enable changes on to the lifecycle code. The
 * current player's scheduler runs the routines, while routines_ keeps weak records of them, so
 * they can be counted or stopped by name or together. The destructor cuts the behaviour's ties to
 * the player the same way.
 */
#include "engine/core/MonoBehaviour.h"

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/detail/Lifecycle.h"
#include "engine/routines/RoutineScheduler.h"
#include "engine/services/Debug.h"

namespace engine {

MonoBehaviour::~MonoBehaviour() {
    if (Player* player = Player::TryCurrent()) {
        // The registry holds raw pointers, so an enabled behaviour has to leave it before its
        // memory goes.
        if (state_ == BehaviourState::Enabled) player->Unregister(this);
        StopAllCoroutines();
    }
}

Coroutine MonoBehaviour::StartCoroutine(Routine routine) {
    return StartCoroutine(std::string(), std::move(routine));
}

Coroutine MonoBehaviour::StartCoroutine(std::string name, Routine routine) {
    if (!IsAlive() || !gameObject() || !Lifecycle::IsLive(*gameObject())) {
        Debug::LogError("Coroutine couldn't be started because the game object '" +
                        (gameObject() ? gameObject()->name() : std::string("?")) + "' is inactive!");
        return {};
    }
    // Prunes finished and expired records, so the list doesn't grow with each start over a long
    // life.
    std::erase_if(routines_, [](const auto& weak) {
        auto r = weak.lock();
        return !r || r->finished;
    });
    Coroutine handle = Player::Current().routines().Start(this, std::move(name), std::move(routine), [this] {
        return gameObject() ? gameObject()->name() : std::string("?");
    });
    // A routine without a wait has already ended here, so there is nothing to track.
    if (auto record = handle.record().lock(); record && !record->finished) routines_.push_back(record);
    return handle;
}

void MonoBehaviour::StopCoroutine(const Coroutine& routine) {
    auto record = routine.record().lock();
    if (!record || record->owner != this) return;
    Player::Current().routines().Stop(record);
}

void MonoBehaviour::StopCoroutine(const std::string& name) {
    for (auto& weak : routines_) {
        if (auto record = weak.lock(); record && record->name == name)
            Player::Current().routines().Stop(record);
    }
}

void MonoBehaviour::StopAllCoroutines() {
    Player* player = Player::TryCurrent();
    if (!player) return;
    // Moved out first, so the loop stays valid if stopping a routine leads back here and changes
    // routines_.
    auto routines = std::move(routines_);
    routines_.clear();
    for (auto& weak : routines) {
        if (auto record = weak.lock()) player->routines().Stop(record);
    }
}

std::size_t MonoBehaviour::runningRoutineCount() const {
    std::size_t n = 0;
    for (const auto& weak : routines_) {
        auto r = weak.lock();
        n += (r && !r->finished) ? 1 : 0;
    }
    return n;
}

void MonoBehaviour::OnEnabledChanged() {
    if (!gameObject() || !Lifecycle::IsLive(*gameObject())) return;
    if (enabled()) {
        Lifecycle::Enable(*this);
    } else {
        Lifecycle::Disable(*this);
    }
}

}  // namespace engine
