#pragma once
// Time: the clocks of the current player, read like the engine's static Time class.
//
// Ownership: the values live in the player (TimeState); Time forwards to Player::Current().
// Thread safety: main thread only.

#include <cstdint>

namespace engine {

struct TimeState {
    double time = 0;  // scaled seconds since start, at the beginning of this frame
    double unscaledTime = 0;
    double deltaTime = 0;  // scaled, clamped to maximumDeltaTime
    double unscaledDeltaTime = 0;
    double fixedTime = 0;
    double fixedDeltaTime = 0.02;
    double maximumDeltaTime = 1.0 / 3.0;
    double timeScale = 1.0;
    double realtimeSinceStartup = 0;  // the unscaled clock; simulated runs advance it with their steps
    std::int64_t frameCount = 0;
    std::int64_t fixedStepCount = 0;
    bool inFixedTimeStep = false;
};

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
