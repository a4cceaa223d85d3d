#pragma once
// TimeState: the clocks of one player (read through Time, engine/core/Time.h; advanced by the player).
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

}  // namespace engine
