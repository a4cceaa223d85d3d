#include "sdk/recorder/CameraInput.h"

#include <cmath>

#include "engine/core/Player.h"
#include "engine/rendering/RenderTexture.h"
#include "engine/rendering/Texture2D.h"
#include "sdk/recorder/MP4Recorder.h"
#include "sdk/recorder/RealtimeClock.h"

namespace sdk::recorder {

CameraInput::CameraInput(MP4Recorder& recorder, RealtimeClock& clock, std::vector<engine::Camera*> cameras,
                         engine::Player& player, ReadBack readBack)
    : recorder_(recorder), clock_(clock), player_(&player), readBack_(readBack) {
    for (engine::Camera* camera : cameras) cameras_.emplace_back(camera);
    const RecorderSettings& s = recorder_.settings();
    const std::size_t targets = readBack_ == ReadBack::Asynchronous ? kMaxInFlight : 1;
    for (std::size_t i = 0; i < targets; ++i) {
        targets_.push_back(
            std::make_shared<engine::RenderTexture>(s.width, s.height, 24, "CameraInput target"));
    }
    if (readBack_ == ReadBack::Synchronous) {
        readback_ = std::make_unique<engine::Texture2D>(s.width, s.height, engine::TextureFormat::RGBA32,
                                                        "CameraInput frame");
    }
    // The targets' and read buffers' memory is made now, not by the recording's first frames, which would
    // run long enough to let a slot pass empty.
    if (readBack_ == ReadBack::Asynchronous) {
        for (const auto& target : targets_) {
            if (Draw(target)) engine::AsyncGPUReadback::Request(target).WaitForCompletion();
        }
    }
    hook_ = player.AddFrameHook(
        engine::FramePhase::Render, [this] { OnFrame(); }, "recorder camera input");
}

CameraInput::~CameraInput() {
    Dispose();
}

void CameraInput::Dispose() {
    if (!player_) return;
    Collect(true);
    player_->RemoveFrameHook(hook_);
    player_ = nullptr;
}

void CameraInput::Collect(bool wait) {
    while (!inFlight_.empty()) {
        InFlight& oldest = inFlight_.front();
        if (!wait && !oldest.request.done()) return;
        const std::span<const std::uint8_t> pixels = oldest.request.data();
        if (pixels.empty()) {
            --committed_;
            ++unread_;
        } else {
            recorder_.CommitFrame(pixels.data(), oldest.stamp);
        }
        inFlight_.pop_front();
    }
}

bool CameraInput::Draw(const std::shared_ptr<engine::RenderTexture>& target) {
    bool drawn = false;
    for (const auto& camera : cameras_) {
        if (!camera) continue;
        const std::shared_ptr<engine::Texture2D> previous = camera->targetTexture;
        camera->targetTexture = target;
        camera->Render();
        camera->targetTexture = previous;
        drawn = true;
    }
    return drawn;
}

void CameraInput::OnFrame() {
    if (!player_ || clock_.paused()) return;
    Collect(false);
    const std::int64_t stamp = clock_.timestamp();
    // A frame fills the slot it is in, or the next one when it is less than a quarter of a slot early:
    // an app at the recording's own rate, whose frames jitter around the slots' edges, fills each one.
    const double frameNs = 1e9 / recorder_.settings().frameRate;
    // The slots are counted from the first frame, however long after the clock's start it came.
    if (!started_) firstStamp_ = stamp;
    const auto slot = static_cast<std::int64_t>(
        std::floor((static_cast<double>(stamp - firstStamp_) + frameNs / 4) / frameNs));
    if (slot < nextSlot_) return;
    // Slots before the first frame are not the recording's; later ones passed by are lost frames.
    if (started_) skipped_ += static_cast<int>(slot - nextSlot_);
    started_ = true;
    nextSlot_ = slot + 1;
    const std::shared_ptr<engine::RenderTexture>& target = targets_[nextTarget_];
    nextTarget_ = (nextTarget_ + 1) % targets_.size();
    if (!Draw(target)) {
        ++unread_;
        return;
    }
    if (readBack_ == ReadBack::Asynchronous) {
        engine::AsyncGPUReadbackRequest request = engine::AsyncGPUReadback::Request(target);
        if (request.done() && request.hasError()) {
            ++unread_;
            return;
        }
        // Bounded: a GPU that falls behind makes the frame wait for its oldest read, not lose it.
        if (inFlight_.size() >= kMaxInFlight) {
            inFlight_.front().request.WaitForCompletion();
            Collect(false);
        }
        inFlight_.push_back({std::move(request), stamp});
        ++committed_;
        return;
    }
    engine::RenderTexture* active = engine::RenderTexture::active();
    engine::RenderTexture::SetActive(target.get());
    const RecorderSettings& s = recorder_.settings();
    const bool read = readback_->ReadPixels(0, 0, s.width, s.height, 0, 0);
    engine::RenderTexture::SetActive(active);
    if (!read) {
        ++unread_;
        return;
    }
    recorder_.CommitFrame(readback_->GetRawTextureData().data(), stamp);
    ++committed_;
}

}  // namespace sdk::recorder
