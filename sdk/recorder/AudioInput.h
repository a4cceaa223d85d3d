#pragma once
// AudioInput: records what the app sounds like. It taps the engine's mixer, so the recording holds
// exactly the samples that played, stamped by the recording's clock; while the clock is paused the
// samples are left out.
//
// Ownership: the caller owns it and keeps the recorder, clock and mixer alive while it exists.
// Thread safety: main thread.

namespace engine {
class AudioMixer;
}

namespace sdk::recorder {

class MP4Recorder;
class RealtimeClock;

class AudioInput {
public:
    AudioInput(MP4Recorder& recorder, RealtimeClock& clock, engine::AudioMixer& mixer);
    ~AudioInput();  // Dispose()
    AudioInput(const AudioInput&) = delete;
    AudioInput& operator=(const AudioInput&) = delete;

    void Dispose();  // idempotent

private:
    MP4Recorder& recorder_;
    RealtimeClock& clock_;
    engine::AudioMixer* mixer_;
    int tap_ = 0;
};

}  // namespace sdk::recorder
