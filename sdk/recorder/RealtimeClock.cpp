/*
 * Gives stamps as source time minus the start and the finished pauses.
 */
#include "sdk/recorder/RealtimeClock.h"

#include <utility>

namespace sdk::recorder {

RealtimeClock::RealtimeClock(Source source) : source_(std::move(source)) {
    start_ = Now();
}

std::chrono::nanoseconds RealtimeClock::Now() const {
    if (source_) return source_();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

std::int64_t RealtimeClock::timestamp() const {
    // Started at 100, paused at 150 and resumed at 180, a stamp taken at 200 is 200 - 100 - 30 =
    // 70; during the pause it stays 50.
    const std::chrono::nanoseconds now = paused_ ? pausedAt_ : Now();
    return (now - start_ - pausedTotal_).count();
}

void RealtimeClock::setPaused(bool paused) {
    if (paused == paused_) return;
    if (paused) {
        pausedAt_ = Now();
    } else {
        pausedTotal_ += Now() - pausedAt_;
    }
    paused_ = paused;
}

}  // namespace sdk::recorder
