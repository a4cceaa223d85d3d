#pragma once
// RealtimeClock: the recorder's time line, in nanoseconds since the clock was made, standing still while
// paused. It reads a source clock: the steady clock by default, the engine's simulated time in tests.
// Thread safety: main thread (the recorder receives the stamps it gives).

#include <chrono>
#include <cstdint>
#include <functional>

namespace sdk::recorder {

class RealtimeClock {
public:
    using Source = std::function<std::chrono::nanoseconds()>;

    explicit RealtimeClock(Source source = {});

    std::int64_t timestamp() const;  // ns on the recording's time line
    bool paused() const { return paused_; }
    void setPaused(bool paused);

private:
    std::chrono::nanoseconds Now() const;

    Source source_;
    std::chrono::nanoseconds start_{};
    std::chrono::nanoseconds pausedAt_{};
    std::chrono::nanoseconds pausedTotal_{};
    bool paused_ = false;
};

}  // namespace sdk::recorder
