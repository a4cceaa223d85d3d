#include "engine/audio/AudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/audio/AudioMixer.h"
#include "engine/services/Debug.h"

namespace engine {

namespace {

constexpr std::size_t kBytesPerFrame = sizeof(float) * AudioMixer::kChannels;

std::size_t Frames(double seconds) {
    return static_cast<std::size_t>(std::max(0.0, seconds) * AudioMixer::kSampleRate);
}

}  // namespace

AudioOutput::AudioOutput(AudioMixer& mixer, AudioOutputOptions options) : mixer_(mixer), options_(options) {
    options_.startSeconds = std::min(options_.startSeconds, options_.maxQueuedSeconds);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Debug::LogWarning(std::string("[AudioOutput] no audio device, sound stays off: ") + SDL_GetError());
        return;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = AudioMixer::kSampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = AudioMixer::kChannels;
    wanted.samples = static_cast<Uint16>(std::clamp(options_.deviceBufferFrames, 64, 8192));
    wanted.callback = nullptr;  // fed by SDL_QueueAudio
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware takes, so the queue is always our format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        Debug::LogWarning(std::string("[AudioOutput] no audio device, sound stays off: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    tap_ = mixer_.AddTap(
        [this](const float* interleaved, std::size_t frames, double) { Play(interleaved, frames); });
}

AudioOutput::~AudioOutput() {
    if (device_ == 0) return;
    mixer_.RemoveTap(tap_);
    SDL_CloseAudioDevice(device_);
    char line[160];
    std::snprintf(line, sizeof line, "[AudioOutput] closed: %.1f s queued, %.1f s skipped, ran dry %d times",
                  static_cast<double>(queuedTotal_) / AudioMixer::kSampleRate,
                  static_cast<double>(droppedTotal_) / AudioMixer::kSampleRate, ranDry_);
    Debug::Log(line);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::size_t AudioOutput::QueuedFrames() const {
    return device_ == 0 ? 0 : SDL_GetQueuedAudioSize(device_) / kBytesPerFrame;
}

double AudioOutput::queuedSeconds() const {
    return static_cast<double>(QueuedFrames()) / AudioMixer::kSampleRate;
}

void AudioOutput::Play(const float* interleaved, std::size_t frames) {
    if (frames == 0) return;
    std::size_t queued = QueuedFrames();
    if (playing_ && queued == 0) {
        // Ran dry: hold the device (it plays silence) until a little is queued again, or it would
        // starve again between every two frames.
        SDL_PauseAudioDevice(device_, 1);
        playing_ = false;
        ++ranDry_;
    }
    const std::size_t bound = Frames(options_.maxQueuedSeconds);
    if (frames > bound) {  // a frame longer than the bound (a hitch): only its newest part can play
        droppedTotal_ += frames - bound;
        interleaved += (frames - bound) * AudioMixer::kChannels;
        frames = bound;
    }
    // Past the bound the block is skipped whole: SDL's queue cannot drop its oldest part, and one clean
    // jump is better than a cut in every block.
    if (queued + frames > bound ||
        SDL_QueueAudio(device_, interleaved, static_cast<Uint32>(frames * kBytesPerFrame)) != 0) {
        droppedTotal_ += frames;
        return;
    }
    queuedTotal_ += frames;
    queued += frames;
    if (!playing_ && queued >= Frames(options_.startSeconds)) {
        SDL_PauseAudioDevice(device_, 0);
        playing_ = true;
    }
}

}  // namespace engine
