/*
 * Runs recognition on one thread with room for a single job and a single result. Submit stores a
 * time, Run takes it, processes the frame without holding the lock and publishes the result, and
 * TakeResult moves it out. The mutex guards the job, the flags and the result, while the tracker
 * is used by the worker thread alone.
 */
#include "sdk/ar/session/detail/FrameWorker.h"
#include "engine/services/ThreadName.h"

#include <utility>

#include "sdk/ar/TargetDatabase.h"

namespace sdk::ar::detail {

FrameWorker::FrameWorker(std::shared_ptr<FrameSource> source, const CameraInfo& info,
                         std::shared_ptr<TargetDatabase> database)
    : source_(std::move(source)),
      info_(info),
      database_(std::move(database)),
      tracker_(*database_),
      thread_([this](std::stop_token stop) { Run(stop); }) {}

// A job being processed is finished before the join returns, so this can block for a frame's work.
FrameWorker::~FrameWorker() {
    thread_.request_stop();
    changed_.notify_all();
    thread_.join();
}

bool FrameWorker::Submit(double seconds) {
    {
        std::lock_guard lock(mutex_);
        if (job_ || running_) return false;
        job_ = seconds;
    }
    changed_.notify_all();
    return true;
}

bool FrameWorker::busy() const {
    std::lock_guard lock(mutex_);
    return job_.has_value() || running_;
}

std::optional<FrameResult> FrameWorker::TakeResult(bool wait) {
    std::unique_lock lock(mutex_);
    // With no job queued or running this returns at once, with an older untaken result if there is
    // one.
    if (wait) changed_.wait(lock, [&] { return !job_ && !running_; });
    return std::exchange(result_, std::nullopt);
}

// Only sets a flag, which the next job picks up; a job already running finishes with its existing
// tracks.
void FrameWorker::ResetTracking() {
    std::lock_guard lock(mutex_);
    resetRequested_ = true;
}

void FrameWorker::Run(std::stop_token stop) {
    engine::SetCurrentThreadName("ar-recognition");
    std::unique_lock lock(mutex_);
    while (true) {
        if (!changed_.wait(lock, stop, [&] { return job_.has_value(); })) return;
        const double seconds = *std::exchange(job_, std::nullopt);
        // Set under the same lock that emptied the job, so busy() sees no idle gap between the
        // two.
        running_ = true;
        const bool reset = std::exchange(resetRequested_, false);
        lock.unlock();
        if (reset) tracker_.Reset();
        FrameResult result = Process(seconds);
        lock.lock();
        running_ = false;
        // Replaces a result nobody took, so the newest one wins.
        result_ = std::move(result);
        changed_.notify_all();
    }
}

FrameResult FrameWorker::Process(double seconds) {
    FrameResult result;
    result.seconds = seconds;
    auto frame = source_->Read(seconds);
    if (!frame) {
        result.error = frame.error.message;
        return result;
    }
    result.ok = true;
    result.frame = std::move(*frame.value);
    for (const TrackedTarget& tracked : tracker_.Update(result.frame.image)) {
        TrackedPose entry{tracked, false, {}};
        if (tracked.state != TrackingState::Lost) {
            // The target may have been removed from the database meanwhile; it is then reported
            // without a pose, as lost ones are.
            if (auto info = database_->Find(tracked.targetId)) {
                auto pose = EstimatePlanarPose(tracked.corners, info_.intrinsics, info->physicalWidth,
                                               info->physicalHeight());
                if (pose) {
                    entry.hasPose = true;
                    entry.pose = *pose;
                }
            }
        }
        result.targets.push_back(std::move(entry));
    }
    return result;
}

}  // namespace sdk::ar::detail
