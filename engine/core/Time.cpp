/*
 * Reads and sets the current player's clocks, which are kept in double and narrowed to float on
 * each read, so rounding here never feeds back into the running totals. Values come from whichever
 * player is current at the call.
 */
#include "engine/core/Time.h"

#include "engine/core/Player.h"

namespace engine {

TimeState& Time::state() {
    return Player::Current().time();
}

float Time::time() {
    return static_cast<float>(state().time);
}
float Time::unscaledTime() {
    return static_cast<float>(state().unscaledTime);
}
float Time::deltaTime() {
    const TimeState& s = state();
    // Within a fixed step the step length is returned, so the same movement code works in
    // FixedUpdate and Update.
    return static_cast<float>(s.inFixedTimeStep ? s.fixedDeltaTime : s.deltaTime);
}
float Time::unscaledDeltaTime() {
    return static_cast<float>(state().unscaledDeltaTime);
}
float Time::fixedTime() {
    return static_cast<float>(state().fixedTime);
}
float Time::fixedDeltaTime() {
    return static_cast<float>(state().fixedDeltaTime);
}
void Time::SetFixedDeltaTime(float seconds) {
    state().fixedDeltaTime = seconds;
}
float Time::maximumDeltaTime() {
    return static_cast<float>(state().maximumDeltaTime);
}
void Time::SetMaximumDeltaTime(float seconds) {
    state().maximumDeltaTime = seconds;
}
float Time::timeScale() {
    return static_cast<float>(state().timeScale);
}
void Time::SetTimeScale(float scale) {
    // Negative scales become 0, so scaled time can stop but not run backwards.
    state().timeScale = scale < 0 ? 0 : scale;
}
float Time::realtimeSinceStartup() {
    return static_cast<float>(state().realtimeSinceStartup);
}
int Time::frameCount() {
    return static_cast<int>(state().frameCount);
}

}  // namespace engine
