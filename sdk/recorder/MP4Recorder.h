#pragma once
// MP4Recorder: H.264 video and AAC sound into an MP4 file, through FFmpeg's libraries.
//
// Frames (RGBA, rows top first) and sound (interleaved float samples) are committed with time stamps from
// a RealtimeClock; the recorder copies them into a bounded queue and returns at once. Its own worker
// converts (libswscale) and encodes. When the queue is full a frame is dropped and counted, so the frame
// loop never waits for the encoder (unless waitWhenFull); sound is never dropped (it is small).
// FinishWriting() completes the file under a temporary name and renames it to its final one, so a crash
// mid-way never leaves a file that looks whole.
//
// Ownership: the creator owns it; destroying it without FinishWriting discards the recording (the worker
// is joined, the temporary file removed). Thread safety: Commit* and FinishWriting from one thread (the
// main thread); the result task completes on the worker, and its awaiters resume on the main thread.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/tasks/Task.h"

namespace sdk::recorder {

struct RecorderSettings {
    int width = 0, height = 0;  // even, at least 16 each
    float frameRate = 30;
    int sampleRate = 0;    // 0: no sound track
    int channelCount = 0;  // 1 or 2 with a sound track
    int videoBitRate = 5'909'760;
    float keyframeInterval = 3;  // seconds
    std::size_t maxQueuedFrames = 6;
    // For replayed runs in simulated time, where every frame must be in the file: a full queue makes
    // CommitFrame wait for the encoder instead of dropping the frame.
    bool waitWhenFull = false;
    int encoderThreads = 0;                 // 0: half the cores the process may use, 1 to 4
    std::filesystem::path outputDirectory;  // created when missing; the system temp folder if empty
};

class MP4Recorder {
public:
    // nullptr, with a readable reason in error, when the settings or the encoders are unusable.
    static std::unique_ptr<MP4Recorder> Create(const RecorderSettings& settings,
                                               std::string* error = nullptr);
    ~MP4Recorder();
    MP4Recorder(const MP4Recorder&) = delete;
    MP4Recorder& operator=(const MP4Recorder&) = delete;

    const RecorderSettings& settings() const;

    // pixels: width * height RGBA bytes, top row first. A stamp not after the previous frame's is dropped.
    void CommitFrame(const std::uint8_t* pixels, std::int64_t timestampNs);
    // sampleCount interleaved frames of channelCount floats in [-1, 1].
    void CommitSamples(const float* samples, std::size_t sampleCount, std::int64_t timestampNs);

    // Ends the recording: the path of the finished file, or an error naming what failed. Later commits are
    // ignored. Call once.
    engine::Task<std::string> FinishWriting();

    std::size_t committedFrames() const;  // taken into the queue
    std::size_t queuedFrames() const;     // taken and not yet encoded
    std::size_t droppedFrames() const;

private:
    struct Impl;
    explicit MP4Recorder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace sdk::recorder
