#pragma once
// AudioOutput: plays the mixer's sound on the desktop's audio device (SDL2). It taps the mixer and queues
// every mixed block on the device (SDL_QueueAudio: SDL's own locked queue hands the samples to its audio
// thread, so no state of ours is shared with that thread and the frame loop never waits on it).
//
// The frame clock and the device's clock drift apart. The device starts once a little sound is queued
// (so it does not run dry between two frames); when it runs dry it plays silence and starts again once
// refilled; a block that would take the queue past the latency bound is skipped, so the queue never
// grows and sound never lags the picture by more than the bound.
//
// A device that cannot be opened (no sound card, a headless machine) logs one warning and leaves the
// output silent. Which device SDL picks follows its usual settings (SDL_AUDIODRIVER, ...).
//
// Ownership: whoever made it (the app); the mixer must outlive it. Destroying it removes its tap and
// closes the device, logging what it played. Thread safety: main thread only (the mixer calls the tap
// there).

#include <cstddef>
#include <cstdint>

namespace engine {

class AudioMixer;

struct AudioOutputOptions {
    double maxQueuedSeconds = 0.15;  // the latency bound: sound past it is skipped
    double startSeconds = 0.05;      // queued before the device plays, at first and after running dry
    int deviceBufferFrames = 1024;   // what the device reads at a time
};

class AudioOutput {
public:
    explicit AudioOutput(AudioMixer& mixer, AudioOutputOptions options = {});
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool isOpen() const { return device_ != 0; }
    double queuedSeconds() const;                                  // waiting to be played; 0 when not open
    std::uint64_t queuedFrames() const { return queuedTotal_; }    // handed to the device so far
    std::uint64_t droppedFrames() const { return droppedTotal_; }  // skipped by the latency bound
    int timesRanDry() const { return ranDry_; }

private:
    void Play(const float* interleaved, std::size_t frames);
    std::size_t QueuedFrames() const;

    AudioMixer& mixer_;
    AudioOutputOptions options_;
    int tap_ = 0;
    std::uint32_t device_ = 0;  // SDL_AudioDeviceID
    bool playing_ = false;      // unpaused
    std::uint64_t queuedTotal_ = 0;
    std::uint64_t droppedTotal_ = 0;
    int ranDry_ = 0;
};

}  // namespace engine
