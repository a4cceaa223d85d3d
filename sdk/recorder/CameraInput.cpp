#include "sdk/recorder/CameraInput.h"

#include "engine/core/Player.h"
#include "engine/rendering/RenderTexture.h"
#include "engine/rendering/Texture2D.h"
#include "sdk/recorder/MP4Recorder.h"
#include "sdk/recorder/RealtimeClock.h"

namespace sdk::recorder {

CameraInput::CameraInput(MP4Recorder& recorder, RealtimeClock& clock, std::vector<engine::Camera*> cameras,
                         engine::Player& player)
    : recorder_(recorder), clock_(clock), player_(&player) {
    for (engine::Camera* camera : cameras) cameras_.emplace_back(camera);
    const RecorderSettings& s = recorder_.settings();
    target_ = std::make_shared<engine::RenderTexture>(s.width, s.height, 24, "CameraInput target");
    readback_ = std::make_unique<engine::Texture2D>(s.width, s.height, engine::TextureFormat::RGBA32,
                                                    "CameraInput frame");
    hook_ = player.AddFrameHook(
        engine::FramePhase::Render, [this] { OnFrame(); }, "recorder camera input");
}

CameraInput::~CameraInput() {
    Dispose();
}

void CameraInput::Dispose() {
    if (!player_) return;
    player_->RemoveFrameHook(hook_);
    player_ = nullptr;
}

void CameraInput::OnFrame() {
    if (!player_ || clock_.paused()) return;
    const std::int64_t stamp = clock_.timestamp();
    if (stamp < nextStampNs_) return;
    const double frameNs = 1e9 / recorder_.settings().frameRate;
    // The next slot after this one: a slow frame skips slots instead of bunching frames up.
    int slots = 0;
    while (static_cast<double>(nextStampNs_) <= static_cast<double>(stamp)) {
        nextStampNs_ = static_cast<std::int64_t>(static_cast<double>(nextStampNs_) + frameNs);
        ++slots;
    }
    // Slots before the first frame are not the recording's; later ones passed by are lost frames.
    if (started_) skipped_ += slots - 1;
    started_ = true;
    bool drawn = false;
    for (const auto& camera : cameras_) {
        if (!camera) continue;
        const std::shared_ptr<engine::Texture2D> previous = camera->targetTexture;
        camera->targetTexture = target_;
        camera->Render();
        camera->targetTexture = previous;
        drawn = true;
    }
    engine::RenderTexture* active = engine::RenderTexture::active();
    engine::RenderTexture::SetActive(target_.get());
    const RecorderSettings& s = recorder_.settings();
    const bool read = drawn && readback_->ReadPixels(0, 0, s.width, s.height, 0, 0);
    engine::RenderTexture::SetActive(active);
    if (!read) {
        ++unread_;
        return;
    }
    recorder_.CommitFrame(readback_->GetRawTextureData().data(), stamp);
    ++committed_;
}

}  // namespace sdk::recorder
