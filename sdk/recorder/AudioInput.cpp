#include "sdk/recorder/AudioInput.h"

#include <cstdint>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "sdk/recorder/MP4Recorder.h"
#include "sdk/recorder/RealtimeClock.h"

namespace sdk::recorder {

AudioInput::AudioInput(MP4Recorder& recorder, RealtimeClock& clock, engine::AudioMixer& mixer)
    : recorder_(recorder), clock_(clock), mixer_(&mixer) {
    tap_ = mixer.AddTap([this](const float* block, std::size_t frames, double) {
        if (clock_.paused()) return;
        // The block is what played over the frame that just ended: it began that long before now.
        const std::int64_t stamp =
            clock_.timestamp() -
            static_cast<std::int64_t>(frames * 1'000'000'000ull / engine::AudioMixer::kSampleRate);
        const int channels = recorder_.settings().channelCount;
        if (channels == engine::AudioMixer::kChannels) {
            recorder_.CommitSamples(block, frames, stamp);
            return;
        }
        // A mono recording takes the mix's average.
        std::vector<float> mono(frames);
        for (std::size_t i = 0; i < frames; ++i) mono[i] = 0.5f * (block[2 * i] + block[2 * i + 1]);
        recorder_.CommitSamples(mono.data(), frames, stamp);
    });
}

AudioInput::~AudioInput() {
    Dispose();
}

void AudioInput::Dispose() {
    if (!mixer_) return;
    mixer_->RemoveTap(tap_);
    mixer_ = nullptr;
}

}  // namespace sdk::recorder
