/*
 * Keeps the top-level tweens of a player in one list and moves them once a frame from a frame
 * hook. Add appends and Advance moves, while the kill and complete calls work on the tweens and
 * leave the list itself alone; entries are erased at the end of Advance. Until then, killed tweens
 * and tweens taken over by a sequence stay listed, so the other methods test killed and owner
 * before they use an entry.
 */
#include "engine/tween/TweenManager.h"

#include <algorithm>

#include "engine/core/Player.h"

namespace engine::tween {

TweenManager::TweenManager(Player& player) {
    player.AddFrameHook(
        FramePhase::Tweens, [this, &player] { Advance(player.time()); }, "tweens");
}

TweenManager& TweenManager::Current() {
    return Player::Current().Extension<TweenManager>();
}

void TweenManager::Add(const std::shared_ptr<detail::TweenCore>& tween, std::int64_t frame) {
    tween->createdFrame = frame;
    tweens_.push_back(tween);
}

void TweenManager::Advance(const TimeState& time) {
    // A snapshot: callbacks may add and kill tweens; new ones start at the next advance.
    const std::size_t count = tweens_.size();
    // Callbacks run by Goto may append and so reallocate the vector, hence the index instead of an
    // iterator and the tween's own shared_ptr copy.
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<detail::TweenCore> tween = tweens_[i];
        if (tween->killed || tween->owner || tween->paused) continue;
        if (tween->complete && !tween->autoKill) continue;
        double dt = tween->unscaled ? time.unscaledDeltaTime : time.deltaTime;
        // A tween added in frame 100 gets Goto(0) in that frame's advance and gains time from
        // frame 101 on.
        if (tween->createdFrame == time.frameCount) dt = 0;  // made earlier in this frame
        tween->elapsed += dt;
        tween->Goto(tween->elapsed);
    }
    std::erase_if(tweens_, [](const auto& tween) { return tween->killed || tween->owner; });
}

int TweenManager::Kill(const void* target, bool complete) {
    int killed = 0;
    for (const auto snapshot = tweens_; const auto& tween : snapshot) {
        // A null target matches nothing; without that test it would match the tweens that have no
        // target. The killed flag is read per entry because a callback from an earlier Kill may
        // have ended this one.
        if (tween->killed || tween->owner || tween->targetKey != target || !target) continue;
        tween->Kill(complete);
        ++killed;
    }
    return killed;
}

int TweenManager::KillById(const TweenId& id, bool complete) {
    // Tweens without an id hold monostate, so matching it would kill the unnamed ones.
    if (std::holds_alternative<std::monostate>(id)) return 0;
    int killed = 0;
    for (const auto snapshot = tweens_; const auto& tween : snapshot) {
        if (tween->killed || tween->owner || tween->id != id) continue;
        tween->Kill(complete);
        ++killed;
    }
    return killed;
}

int TweenManager::KillAll(bool complete) {
    int killed = 0;
    for (const auto snapshot = tweens_; const auto& tween : snapshot) {
        if (tween->killed || tween->owner) continue;
        tween->Kill(complete);
        ++killed;
    }
    return killed;
}

int TweenManager::CompleteAll(const void* target) {
    int done = 0;
    for (const auto snapshot = tweens_; const auto& tween : snapshot) {
        if (tween->killed || tween->owner || tween->targetKey != target || !target) continue;
        Tween(tween).Complete();
        ++done;
    }
    return done;
}

bool TweenManager::IsTweening(const void* target) const {
    return target && std::any_of(tweens_.begin(), tweens_.end(), [&](const auto& tween) {
               // Completed tweens kept with autoKill off do not count here, though activeCount
               // includes them.
               return !tween->killed && !tween->owner && tween->targetKey == target && !tween->complete;
           });
}

std::vector<Tween> TweenManager::TweensOf(const void* target) const {
    std::vector<Tween> out;
    for (const auto& tween : tweens_) {
        if (!tween->killed && !tween->owner && tween->targetKey == target) out.emplace_back(tween);
    }
    return out;
}

std::size_t TweenManager::activeCount() const {
    return static_cast<std::size_t>(std::count_if(
        tweens_.begin(), tweens_.end(), [](const auto& tween) { return !tween->killed && !tween->owner; }));
}

}  // namespace engine::tween
