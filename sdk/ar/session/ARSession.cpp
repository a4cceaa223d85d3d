#include "sdk/ar/session/ARSession.h"

#include <cmath>
#include <unordered_set>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/CameraBackground.h"
#include "engine/services/Debug.h"
#include "sdk/ar/RecognitionThreads.h"
#include "sdk/ar/session/ImageTargetController.h"
#include "sdk/ar/session/ImageTracker.h"
#include "sdk/ar/session/detail/FrameWorker.h"

namespace sdk::ar {

ARSession::ARSession() = default;

// Everything not listed starts at its default, so a copy enabled before SetFrameSource stops at
// "no camera".
ARSession::ARSession(const ARSession& other)
    : MonoBehaviour(other),
      centerMode(other.centerMode),
      specificTargetCenter(other.specificTargetCenter),
      cameraTransform(other.cameraTransform),
      lockstep(other.lockstep) {}

ARSession::~ARSession() = default;

void ARSession::SetFrameSource(std::shared_ptr<FrameSource> source) {
    source_ = std::move(source);
}

void ARSession::SetSpecificTargetCenter(engine::GameObject* target) {
    specificTargetCenter = engine::Ref<engine::GameObject>(target);
    centerMode = ARCenterMode::SpecificTarget;
}

ImageTracker* ARSession::imageTracker() const {
    return GetComponentInChildren<ImageTracker>(true);
}

double ARSession::Clock() const {
    return engine::Player::Current().time().unscaledTime;
}

void ARSession::OnEnable() {
    cameraError_.clear();
    ImageTracker* tracker = imageTracker();
    if (!source_ || !tracker) {
        cameraError_ = !source_ ? "no camera" : "no image tracker under the session";
        engine::Debug::LogWarning("[ARSession] not started: " + cameraError_);
        return;
    }
    auto opened = source_->Open();
    if (!opened) {
        cameraError_ = opened.error.message;
        engine::Debug::LogError("[ARSession] camera did not open: " + cameraError_);
        return;
    }
    info_ = *opened;
    if (cameraTransform) {
        if (auto* camera = cameraTransform->gameObject()->GetComponent<engine::Camera>()) {
            camera->fieldOfView =
                2 * std::atan(info_.height * 0.5f / info_.intrinsics.fy) * engine::Mathf::Rad2Deg;
        }
    }
    openedAt_ = Clock();
    nextFrame_ = 0;
    ConfigureRecognitionThreads();
    worker_ = std::make_unique<detail::FrameWorker>(source_, info_, tracker->database());
    running_ = true;
    frameHook_ = engine::Player::Current().AddFrameHook(
        engine::FramePhase::AR, [this] { ApplyFrame(); }, "AR session of '" + gameObject()->name() + "'");
}

void ARSession::OnDisable() {
    if (frameHook_ != 0) {
        if (auto* player = engine::Player::TryCurrent()) player->RemoveFrameHook(frameHook_);
        frameHook_ = 0;
    }
    worker_.reset();  // joins the worker before the source closes
    // running_ is already false if Open failed or ApplyFrame closed the source after an error, so
    // it is not closed again.
    if (running_ && source_) source_->Close();
    running_ = false;
    LoseAll();
}

std::optional<std::int64_t> ARSession::DueFrame(double elapsed) const {
    const std::int64_t frame = source_->FrameNumberAt(elapsed);
    if (frame < 0) return nextFrame_;  // unknown rate: every player frame
    if (frame < nextFrame_) return std::nullopt;
    return frame;
}

void ARSession::ApplyFrame() {
    if (!worker_) return;
    // Whole microseconds: the difference of two running sums of frame times carries rounding noise that
    // depends on when the session opened, and a virtual camera seeds each frame's noise from the time's
    // exact bits, so the same walk would film different frames from run to run.
    const double elapsed = std::round((Clock() - openedAt_) * 1e6) / 1e6;
    const std::optional<std::int64_t> due = DueFrame(elapsed);
    // In lockstep a result counts only when the next camera frame is due, however early it finished.
    std::optional<detail::FrameResult> result;
    if (!lockstep || due) result = worker_->TakeResult(lockstep);
    if (result) {
        if (!result->ok) {
            // A file or folder that ran out, or a camera that stopped: the session stops looking.
            cameraError_ = result->error;
            engine::Debug::LogWarning("[ARSession] camera stopped: " + cameraError_);
            worker_.reset();
            source_->Close();
            running_ = false;
            LoseAll();
            return;
        }
        Apply(*result);
    }
    if (!due) return;
    // The frame's own time, not the player's: a camera films on its own beat. A frame the worker is too
    // busy for is read late (the newest one), as a real camera's newest frame would be.
    const double at = source_->FrameNumberAt(elapsed) < 0 ? elapsed : source_->FrameTime(*due);
    if (worker_->Submit(at)) nextFrame_ = *due + 1;
}

void ARSession::Apply(detail::FrameResult& result) {
    ++framesProcessed_;
    ImageTracker* tracker = imageTracker();
    struct Seen {
        ImageTargetController* controller;
        const detail::TrackedPose* pose;
    };
    std::vector<Seen> seen;
    for (const auto& t : result.targets) {
        if (t.target.state == TrackingState::Lost || !t.hasPose || !tracker) continue;
        if (ImageTargetController* c = tracker->ControllerOf(t.target.targetId)) seen.push_back({c, &t});
    }

    // Where the camera is: fixed, or placed so that the centre target's node keeps its pose.
    engine::Vector3 cameraPosition = cameraTransform ? cameraTransform->position() : engine::Vector3::zero();
    engine::Quaternion cameraRotation =
        cameraTransform ? cameraTransform->rotation() : engine::Quaternion::identity();
    if (centerMode == ARCenterMode::FirstTarget && !firstTarget_ && !seen.empty()) {
        firstTarget_ = engine::Ref<engine::GameObject>(seen.front().controller->gameObject());
    }
    engine::GameObject* centre = centerMode == ARCenterMode::SpecificTarget ? specificTargetCenter.get()
                                 : centerMode == ARCenterMode::FirstTarget  ? firstTarget_.get()
                                                                            : nullptr;
    const Seen* centreSeen = nullptr;
    for (const auto& s : seen) {
        if (centre && s.controller->gameObject() == centre) centreSeen = &s;
    }
    if (centreSeen && centreSeen->controller->isTracked()) {
        engine::Transform* node = centre->transform();
        cameraRotation = node->rotation() * engine::Quaternion::Inverse(centreSeen->pose->pose.rotation);
        cameraPosition = node->position() - cameraRotation * centreSeen->pose->pose.position;
        if (cameraTransform) cameraTransform->SetPositionAndRotation(cameraPosition, cameraRotation);
    }

    std::unordered_set<ImageTargetController*> seenNow;
    std::vector<engine::Ref<ImageTargetController>> found;
    for (const auto& s : seen) {
        seenNow.insert(s.controller);
        ImageTargetController& c = *s.controller;
        // The node is as wide as the printed target, as the platform's target nodes are: content laid out
        // for a target one unit wide covers it whatever its scale.
        c.transform()->SetLocalScale(engine::Vector3::one() * c.scale);
        // A centre target that was already tracked holds still; everything else follows the camera.
        if (&s != centreSeen || !c.isTracked()) {
            c.transform()->SetPositionAndRotation(cameraPosition + cameraRotation * s.pose->pose.position,
                                                  cameraRotation * s.pose->pose.rotation);
        }
        if (!c.isTracked()) {
            c.tracked_ = true;
            c.gameObject()->SetActive(true);
            found.emplace_back(&c);
        }
    }
    auto lost = Hide([&](ImageTargetController& c) { return !seenNow.contains(&c); });
    latest_ = std::move(result.frame);
    ShowFrame(*latest_);
    // Handlers may destroy nodes or change the tracker: raise events last, through handles.
    RaiseLost(lost);
    for (auto& c : found) {
        if (c) c->TargetFound.Invoke();
        if (c) TargetFound.Invoke(*c);
    }
}

void ARSession::ShowFrame(const CameraFrame& frame) {
    if (!cameraTransform) return;
    engine::GameObject* cameraObject = cameraTransform->gameObject();
    if (!cameraObject->GetComponent<engine::Camera>()) return;
    auto* background = cameraObject->GetComponent<engine::CameraBackground>();
    if (!background) background = cameraObject->AddComponent<engine::CameraBackground>();
    const int w = frame.image.width, h = frame.image.height;
    if (frame.rgb.size() == static_cast<std::size_t>(w) * h * 3) {
        background->SetFrame(frame.rgb.data(), w, h, frame.index);
    } else {
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
        for (std::size_t i = 0; i < frame.image.bytes.size() && i * 3 + 2 < rgb.size(); ++i) {
            rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = frame.image.bytes[i];
        }
        background->SetFrame(rgb.data(), w, h, frame.index);
    }
    // The picture is the one these poses came from; its intrinsics scaled to the frame actually delivered.
    const float sx = info_.width > 0 ? static_cast<float>(w) / static_cast<float>(info_.width) : 1.0f;
    const float sy = info_.height > 0 ? static_cast<float>(h) / static_cast<float>(info_.height) : 1.0f;
    background->fx = info_.intrinsics.fx * sx;
    background->fy = info_.intrinsics.fy * sy;
    background->cx = info_.intrinsics.cx * sx;
    background->cy = info_.intrinsics.cy * sy;
}

// Clears tracked_ as it collects, so a second call does not report the same loss again; gone is
// asked only about tracked controllers.
std::vector<engine::Ref<ImageTargetController>> ARSession::Hide(
    const std::function<bool(ImageTargetController&)>& gone) {
    std::vector<engine::Ref<ImageTargetController>> lost;
    ImageTracker* tracker = imageTracker();
    if (!tracker) return lost;
    for (ImageTargetController* c : tracker->controllers()) {
        if (!c->isTracked() || !gone(*c)) continue;
        c->tracked_ = false;
        c->gameObject()->SetActive(false);
        lost.emplace_back(c);
    }
    return lost;
}

void ARSession::RaiseLost(const std::vector<engine::Ref<ImageTargetController>>& lost) {
    for (const auto& c : lost) {
        if (c) c->TargetLost.Invoke();
        if (c) TargetLost.Invoke(*c);
    }
}

void ARSession::LoseAll() {
    auto lost = Hide([](ImageTargetController&) { return true; });
    // Cleared before the events, so the next run picks its own first target.
    firstTarget_ = {};
    RaiseLost(lost);
}

}  // namespace sdk::ar
