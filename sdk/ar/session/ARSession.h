#pragma once
// ARSession: the camera, the recognition thread and the placement of tracked targets in the scene.
//
// While enabled it reads frames from its frame source on a worker (ImageTracker targets under it are
// the ones looked for) and, in the player's AR phase of each frame (after Update and the routines,
// before LateUpdate, so smoothing sees the new pose), applies the newest finished result once: a target
// seen for the first time shows its node, places it and raises TargetFound in that frame; a target no
// longer seen hides its node and raises TargetLost. Found events never come from the worker.
// Centre mode: by default the camera holds still and targets move; with a centre target (specific, or
// the first one found) that target's node holds still and the camera moves around it.
// The frame whose poses were applied becomes the AR camera's background in the same frame, so content
// never swims against the picture.
// Camera rate: a source that reports its rate (CameraInfo::fps; the virtual camera films at 30 a second)
// is read once per camera frame (FrameSource::FrameNumberAt), on the first player frame at or after the
// frame's time, whatever the player's own rate; a source of unknown rate (a live camera) is read every
// player frame.
// Lockstep: a camera frame's result is applied when the camera's next frame is due (at once, in the next
// player frame, for a source of unknown rate), waiting for the worker only then, so a run in simulated
// time is reproducible (tests, headless scenario replays) while the player frames in between run beside
// the worker; otherwise finished results are applied in the first player frame after, and frames the
// worker cannot keep up with are skipped, as with a real camera.
// Ownership: a component of the session object; owns the worker, shares the frame source.
// Thread safety: main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/services/Event.h"
#include "sdk/ar/camera/FrameSource.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace sdk::ar {

class ImageTracker;
class ImageTargetController;
namespace detail {
class FrameWorker;
struct FrameResult;
}  // namespace detail

enum class ARCenterMode { Camera, FirstTarget, SpecificTarget };

class ARSession : public engine::MonoBehaviour {
public:
    ARSession();
    ARSession(const ARSession& other);  // same settings; no frame source, not running
    ~ARSession() override;

    ARCenterMode centerMode = ARCenterMode::Camera;
    engine::Ref<engine::GameObject> specificTargetCenter;
    engine::Ref<engine::Transform> cameraTransform;  // the AR camera; placed from tracking in target modes
    bool lockstep = false;

    void SetFrameSource(std::shared_ptr<FrameSource> source);  // takes effect at the next enable
    const std::shared_ptr<FrameSource>& frameSource() const { return source_; }
    // Keeps the named node at the centre; the camera moves around it.
    void SetSpecificTargetCenter(engine::GameObject* target);

    ImageTracker* imageTracker() const;  // the first one under the session
    bool isRunning() const { return worker_ != nullptr; }
    const std::string& cameraError() const { return cameraError_; }
    const CameraInfo* cameraInfo() const { return running_ ? &info_ : nullptr; }
    // The newest processed frame (its image, time and, from the virtual camera, ground truth).
    const CameraFrame* latestFrame() const { return latest_ ? &*latest_ : nullptr; }
    std::int64_t framesProcessed() const { return framesProcessed_; }

    engine::Event<ImageTargetController&> TargetFound;  // after the node's own event
    engine::Event<ImageTargetController&> TargetLost;

    void OnEnable() override;
    void OnDisable() override;

private:
    void ApplyFrame();  // the AR phase hook, while running
    // The camera frame due at `elapsed` seconds since opening, when one is; its number, counted from 0.
    std::optional<std::int64_t> DueFrame(double elapsed) const;
    void Apply(detail::FrameResult& result);
    // Hands the applied frame and its intrinsics to the AR camera's background (CameraBackground).
    void ShowFrame(const CameraFrame& frame);
    // Hides the tracked nodes for which gone() holds; their lost events are raised by RaiseLost, after
    // the frame's state is consistent.
    std::vector<engine::Ref<ImageTargetController>> Hide(
        const std::function<bool(ImageTargetController&)>& gone);
    void RaiseLost(const std::vector<engine::Ref<ImageTargetController>>& lost);
    void LoseAll();
    double Clock() const;

    std::shared_ptr<FrameSource> source_;
    std::unique_ptr<detail::FrameWorker> worker_;
    bool running_ = false;
    CameraInfo info_;
    double openedAt_ = 0;
    std::string cameraError_;
    std::optional<CameraFrame> latest_;
    std::int64_t framesProcessed_ = 0;
    std::int64_t nextFrame_ = 0;  // the first camera frame not yet read
    engine::Ref<engine::GameObject> firstTarget_;
    std::uint64_t frameHook_ = 0;
};

}  // namespace sdk::ar
