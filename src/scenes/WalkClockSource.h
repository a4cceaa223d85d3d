#pragma once
// WalkClockSource: a camera that films a scenario's walk on the walk's own clock, not on the session's.
// The AR session restarts its frame clock each time it is switched on, and the UI switches it off while
// the branch menu is up; the walk must go on from where it was, and wait while the runner holds it.
// A held walk films no new frames, so the tracker has nothing to do meanwhile.
// Ownership: shares the wrapped camera; the clock is shared with the scenario runner, which advances it
// on the main thread. Thread safety: Read may run on the session's worker (the clock is atomic).

#include <atomic>
#include <memory>

#include "sdk/ar/camera/FrameSource.h"

namespace vellora::scenes {

struct WalkClock {
    std::atomic<double> seconds{0};  // walk time the camera films
};

class WalkClockSource : public sdk::ar::FrameSource {
public:
    WalkClockSource(std::shared_ptr<sdk::ar::FrameSource> inner, std::shared_ptr<WalkClock> clock)
        : inner_(std::move(inner)), clock_(std::move(clock)) {}

    sdk::ar::Result<sdk::ar::CameraInfo> Open() override { return inner_->Open(); }
    void Close() override { inner_->Close(); }
    bool IsOpen() const override { return inner_->IsOpen(); }
    const sdk::ar::CameraInfo& info() const override { return inner_->info(); }
    // The camera's frame at the walk's time: on its own beat from the walk's start, however the session's
    // clock stands, so that every replay films the same frames.
    sdk::ar::Result<sdk::ar::CameraFrame> Read(double) override {
        const double walk = clock_->seconds.load();
        const std::int64_t frame = inner_->FrameNumberAt(walk);
        return inner_->Read(frame < 0 ? walk : inner_->FrameTime(frame));
    }
    std::int64_t FrameNumberAt(double) const override {
        return inner_->FrameNumberAt(clock_->seconds.load());
    }

private:
    std::shared_ptr<sdk::ar::FrameSource> inner_;
    std::shared_ptr<WalkClock> clock_;
};

}  // namespace vellora::scenes
