#pragma once
// CameraInput: feeds a recorder what its cameras see. Once per frame, in the player's render phase (after
// the frame's own drawing), when the recording's clock has reached the next frame time (frames at the
// recorder's frame rate, not the app's), it renders the cameras in order into one target of the
// recording's size and reads it back with the clock's stamp. While the clock is paused nothing is
// committed.
//
// Reading back is asynchronous by default: the frame asks for a copy and goes on; a later frame (or
// Dispose) commits the pixels with the stamp of the frame that drew them, in order. Frames alternate
// between kMaxInFlight targets, so a frame never draws over one still being read; past kMaxInFlight
// reads the oldest is waited for, never dropped. Synchronous reading (each frame waits for its own
// pixels) is there to compare against.
//
// Ownership: the caller owns it and keeps the recorder, clock, cameras and renderer alive while it exists
// (the capture object disposes inputs before it lets go of them). Thread safety: main thread.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/rendering/AsyncGPUReadback.h"
#include "engine/rendering/Camera.h"

namespace engine {
class Player;
class RenderTexture;
class Texture2D;
}  // namespace engine

namespace sdk::recorder {

class MP4Recorder;
class RealtimeClock;

enum class ReadBack { Asynchronous, Synchronous };

class CameraInput {
public:
    static constexpr std::size_t kMaxInFlight = 2;

    CameraInput(MP4Recorder& recorder, RealtimeClock& clock, std::vector<engine::Camera*> cameras,
                engine::Player& player, ReadBack readBack = ReadBack::Asynchronous);
    ~CameraInput();  // Dispose()
    CameraInput(const CameraInput&) = delete;
    CameraInput& operator=(const CameraInput&) = delete;

    // Commits the frames still being read back, then stops feeding; idempotent.
    void Dispose();

    // Frames taken for the recording: committed, or being read back (committed by Dispose at the latest).
    int framesCommitted() const { return committed_; }
    int framesInFlight() const { return static_cast<int>(inFlight_.size()); }
    int framesUnread() const { return unread_; }  // frames nothing could draw or read back
    // Frame slots of the recording that passed with no app frame in them (a slow frame): each is a video
    // frame missing from the file, whatever the recorder's own drop count says.
    int framesSkipped() const { return skipped_; }

    // Commits one frame now if the clock says it is due (the hook calls this).
    void OnFrame();

private:
    struct InFlight {
        engine::AsyncGPUReadbackRequest request;
        std::int64_t stamp;
    };
    bool Draw(const std::shared_ptr<engine::RenderTexture>& target);  // false: no camera left
    // Commits the reads that have arrived, oldest first; with wait, all of them.
    void Collect(bool wait);

    MP4Recorder& recorder_;
    RealtimeClock& clock_;
    std::vector<engine::Ref<engine::Camera>> cameras_;
    engine::Player* player_;
    ReadBack readBack_;
    std::uint64_t hook_ = 0;
    std::vector<std::shared_ptr<engine::RenderTexture>> targets_;  // one for synchronous reading
    std::size_t nextTarget_ = 0;
    std::unique_ptr<engine::Texture2D> readback_;  // synchronous reading only
    std::deque<InFlight> inFlight_;
    std::int64_t firstStamp_ = 0, nextSlot_ = 0;  // slots of 1/frameRate s from the first frame
    int committed_ = 0, unread_ = 0, skipped_ = 0;
    bool started_ = false;
};

}  // namespace sdk::recorder
