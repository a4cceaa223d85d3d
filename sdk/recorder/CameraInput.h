#pragma once
// CameraInput: feeds a recorder what its cameras see. Once per frame, in the player's render phase (after
// the frame's own drawing), when the recording's clock has reached the next frame time (frames at the
// recorder's frame rate, not the app's), it renders the cameras in order into one target of the
// recording's size, reads it back and commits it with the clock's stamp. While the clock is paused
// nothing is committed.
//
// Ownership: the caller owns it and keeps the recorder, clock and cameras alive while it exists (the
// capture object disposes inputs before it lets go of them). Thread safety: main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/rendering/Camera.h"

namespace engine {
class Player;
class RenderTexture;
class Texture2D;
}  // namespace engine

namespace sdk::recorder {

class MP4Recorder;
class RealtimeClock;

class CameraInput {
public:
    CameraInput(MP4Recorder& recorder, RealtimeClock& clock, std::vector<engine::Camera*> cameras,
                engine::Player& player);
    ~CameraInput();  // Dispose()
    CameraInput(const CameraInput&) = delete;
    CameraInput& operator=(const CameraInput&) = delete;

    void Dispose();  // stops feeding; idempotent

    int framesCommitted() const { return committed_; }
    int framesUnread() const { return unread_; }  // frames nothing could draw (no renderer running)
    // Frame slots of the recording that passed with no app frame in them (a slow frame): each is a video
    // frame missing from the file, whatever the recorder's own drop count says.
    int framesSkipped() const { return skipped_; }

    // Commits one frame now if the clock says it is due (the hook calls this).
    void OnFrame();

private:
    MP4Recorder& recorder_;
    RealtimeClock& clock_;
    std::vector<engine::Ref<engine::Camera>> cameras_;
    engine::Player* player_;
    std::uint64_t hook_ = 0;
    std::shared_ptr<engine::RenderTexture> target_;
    std::unique_ptr<engine::Texture2D> readback_;
    std::int64_t nextStampNs_ = 0;
    int committed_ = 0, unread_ = 0, skipped_ = 0;
    bool started_ = false;
};

}  // namespace sdk::recorder
