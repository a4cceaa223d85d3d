#pragma once
// Time: the clocks of the current player, read like the engine's static Time class.
//
// Ownership: the values live in the player (TimeState); Time forwards to Player::Current().
// Thread safety: main thread only.

#include "engine/services/TimeState.h"

namespace engine {

class Time {
public:
    static float time();
    static float unscaledTime();
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedTime();
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static float maximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);
    static float timeScale();
    static void SetTimeScale(float scale);
    static float realtimeSinceStartup();
    static int frameCount();

    static TimeState& state();  // the current player's clocks
};

}  // namespace engine
