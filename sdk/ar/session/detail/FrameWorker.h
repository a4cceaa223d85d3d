#pragma once
// FrameWorker: the AR session's recognition thread. Each submitted job reads the camera frame for a time,
// runs the tracker on it and estimates the pose of every tracked target, so that the frame loop only
// applies finished results.
//
// Ownership: owned by an ARSession while it is enabled; shares the frame source and the target database.
// Thread safety: Submit and TakeResult from one thread (the main thread); the work runs on the worker.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sdk/ar/Tracker.h"
#include "sdk/ar/camera/FrameSource.h"

namespace sdk::ar {
class TargetDatabase;
}

namespace sdk::ar::detail {

struct TrackedPose {
    TrackedTarget target;
    bool hasPose = false;
    PlanarPose pose;  // target in camera space (see PlanarPose.h)
};

struct FrameResult {
    bool ok = false;
    std::string error;  // why no frame could be read
    CameraFrame frame;
    std::vector<TrackedPose> targets;
    double seconds = 0;  // the time the job asked for
};

class FrameWorker {
public:
    FrameWorker(std::shared_ptr<FrameSource> source, const CameraInfo& info,
                std::shared_ptr<TargetDatabase> database);
    ~FrameWorker();
    FrameWorker(const FrameWorker&) = delete;
    FrameWorker& operator=(const FrameWorker&) = delete;

    // Starts work on the frame for `seconds`; false (and nothing started) while a job is running.
    bool Submit(double seconds);
    bool busy() const;
    // The finished job's result; with wait, blocks until the running job finishes. Empty when there is
    // nothing (or, without wait, nothing yet).
    std::optional<FrameResult> TakeResult(bool wait);
    // Forget tracked targets (the next frame looks for everything again).
    void ResetTracking();

private:
    void Run(std::stop_token stop);
    FrameResult Process(double seconds);

    std::shared_ptr<FrameSource> source_;
    CameraInfo info_;
    std::shared_ptr<TargetDatabase> database_;
    Tracker tracker_;

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<double> job_;
    bool running_ = false;
    bool resetRequested_ = false;
    std::optional<FrameResult> result_;
    std::jthread thread_;
};

}  // namespace sdk::ar::detail
