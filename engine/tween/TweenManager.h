#pragma once
// TweenManager: the running tweens of one player, advanced once per frame in the player's tween phase
// (FramePhase::Tweens, after LateUpdate).
//
// Ownership: a player extension (Player::Extension), made with the first tween; it owns every top-level
// tween until the tween is killed or completes with auto-kill. Thread safety: main thread only.

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/Time.h"
#include "engine/tween/Tween.h"

namespace engine {
class Player;
}

namespace engine::tween {

class TweenManager {
public:
    TweenManager() = default;
    // Advances with the player's frames.
    explicit TweenManager(Player& player);
    static TweenManager& Current();  // the current player's

    // Takes a new tween; it starts at the manager's next advance.
    void Add(const std::shared_ptr<detail::TweenCore>& tween, std::int64_t frame);
    // One frame: every top-level tween moves by the frame's scaled (or unscaled) time.
    void Advance(const TimeState& time);

    // Kill-by-target / id / all; complete jumps each to its end first. Returns how many were killed.
    int Kill(const void* target, bool complete = false);
    int KillById(const TweenId& id, bool complete = false);
    int KillAll(bool complete = false);
    int CompleteAll(const void* target);
    bool IsTweening(const void* target) const;
    std::vector<Tween> TweensOf(const void* target) const;
    std::size_t activeCount() const;  // top-level tweens not killed

private:
    std::vector<std::shared_ptr<detail::TweenCore>> tweens_;
};

}  // namespace engine::tween
