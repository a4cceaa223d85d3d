/*
 * Mixes one block of stereo sound per frame, driven by a hook in the player's render phase. Mix
 * turns the elapsed time into whole sample frames, then makes two passes over the same block: one
 * over the sources, which also collects their new one-shots as voices, and one over the voices.
 * Both resample and set loudness in the same way. The finished sum is limited and handed to the
 * taps with its start time.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

// A cursor this far from where its source says it is has been moved (seek, restart): follow the source.
constexpr double kResyncSeconds = 0.25;

// Linear interpolation between the clip's sample frames, wrapping when looping; silence outside.
float SampleAt(const AudioClip& clip, double frame, int channel, bool loop) {
    const std::size_t frames = clip.samples.size() / static_cast<std::size_t>(clip.channels);
    if (frames == 0) return 0.0f;
    if (loop) {
        frame = std::fmod(frame, static_cast<double>(frames));
        // fmod keeps the sign of its input, so a negative position is lifted by one clip length:
        // with 100 frames, -30 becomes 70.
        if (frame < 0) frame += static_cast<double>(frames);
    } else if (frame < 0 || frame >= static_cast<double>(frames)) {
        return 0.0f;
    }
    const std::size_t i = static_cast<std::size_t>(frame);
    std::size_t next = i + 1;
    // The last frame has no successor: a looping clip blends into its first frame, any other holds
    // its last value.
    if (next >= frames) next = loop ? 0 : i;
    const float t = static_cast<float>(frame - static_cast<double>(i));
    // A mono clip gives its one channel to both outputs.
    const int c = std::min(channel, clip.channels - 1);
    const float a = clip.samples[i * static_cast<std::size_t>(clip.channels) + static_cast<std::size_t>(c)];
    const float b =
        clip.samples[next * static_cast<std::size_t>(clip.channels) + static_cast<std::size_t>(c)];
    return a + (b - a) * t;
}

}  // namespace

AudioMixer::AudioMixer(Player& player) : player_(player) {
    hook_ = player_.AddFrameHook(
        FramePhase::Render, [this] { Mix(Time::deltaTime()); }, "audio mixer");
}

AudioMixer::~AudioMixer() {
    // The hook's lambda holds this object's address, so it must not outlive the mixer.
    player_.RemoveFrameHook(hook_);
}

int AudioMixer::AddTap(Tap tap) {
    const int id = nextTap_++;
    taps_.emplace(id, std::move(tap));
    return id;
}

void AudioMixer::RemoveTap(int id) {
    taps_.erase(id);
}

// Blends between full volume and the distance fall-off. With spatialBlend 0.5 at distance 4, the
// fall-off is 0.25 and the factor 0.5 + 0.125 = 0.625. Within distance 1, or without a listener,
// nothing is attenuated.
float AudioMixer::GainOf(const AudioSource& source, const AudioListener* listener,
                         float listenerVolume) const {
    float gain = source.volume * listenerVolume;
    if (source.spatialBlend > 0 && listener) {
        const float distance =
            Vector3::Distance(source.transform()->position(), listener->transform()->position());
        const float falloff = 1.0f / std::max(1.0f, distance);
        gain *= (1.0f - source.spatialBlend) + source.spatialBlend * falloff;
    }
    return gain;
}

void AudioMixer::Mix(double seconds) {
    if (seconds <= 0) return;
    ++frameNumber_;
    // Carrying the fraction keeps the output from drifting behind the clock. Steps of 0.0101 s are
    // 484.8 frames: the first block gets 484 and owes 0.8, the second gets 485 and owes 0.6.
    const double wanted = seconds * kSampleRate + owed_;
    const std::size_t frames = static_cast<std::size_t>(wanted);
    owed_ = wanted - static_cast<double>(frames);
    block_.assign(frames * kChannels, 0.0f);
    // Taken before framesMixed_ grows, so it is the time at which this block begins.
    const double start = mixedSeconds();
    framesMixed_ += frames;
    if (frames == 0) return;

    const AudioListener* listener = player_.FindObjectOfType<AudioListener>();
    const bool paused = AudioListener::pause();
    const float listenerVolume = AudioListener::volume();

    // Holds this frame's active sources by id. Voices store only an id and look it up here, so
    // they never follow a pointer to a destroyed source.
    std::map<std::int64_t, AudioSource*> live;
    for (AudioSource* source : player_.FindObjectsOfType<AudioSource>()) {
        if (!source->isActiveAndEnabled()) continue;
        live[source->GetInstanceID()] = source;
        // Taken before the isPlaying test, so one-shots sound even on a source whose own clip is
        // stopped.
        for (AudioSource::OneShot& shot : source->TakeOneShots()) {
            if (shot.clip) shot.clip->Decode();
            voices_.push_back({std::move(shot.clip), source->GetInstanceID(), shot.volumeScale, 0});
        }
        if (!source->isPlaying() || !source->clip) continue;
        source->clip->Decode();
        const AudioClip& clip = *source->clip;
        // A 44100 Hz clip at pitch 1 advances 0.91875 clip frames per output frame, and twice that
        // at pitch 2.
        const double step = static_cast<double>(source->pitch) * clip.frequency /
                            kSampleRate;  // clip frames per output frame
        // The source has already advanced over this frame (its Update runs first): read the span it covered.
        const double covered = seconds * source->pitch;
        Cursor& cursor = cursors_[source->GetInstanceID()];
        const double expected = static_cast<double>(source->time()) - covered;
        // A cursor not used in the previous mix, or too far off, jumps to the start of the span.
        // With the source at 2.0 s after a 0.02 s frame at pitch 1, expected is 1.98: a cursor at
        // 1.9 reads on from there, one at 1.5 jumps.
        if (cursor.frame + 1 != frameNumber_ || std::abs(cursor.seconds - expected) > kResyncSeconds) {
            cursor.seconds = std::max(0.0, expected);
        }
        cursor.frame = frameNumber_;
        const double from = cursor.seconds * clip.frequency;
        // Advances before the mute and pause test, so a source that is unmuted is heard from its
        // current place, not from where it fell silent.
        cursor.seconds += covered;
        if (source->mute || paused || clip.samples.empty()) continue;

        const float gain = GainOf(*source, listener, listenerVolume);
        if (gain <= 0) continue;
        for (std::size_t i = 0; i < frames; ++i) {
            const double at = from + static_cast<double>(i) * step;
            // Left and right sit at i * 2 and i * 2 + 1, which holds only while kChannels is 2.
            block_[i * 2] += gain * SampleAt(clip, at, 0, source->loop);
            block_[i * 2 + 1] += gain * SampleAt(clip, at, 1, source->loop);
        }
    }
    // Sources not seen this frame start afresh when they play again.
    std::erase_if(cursors_, [&](const auto& entry) { return entry.second.frame != frameNumber_; });

    // One-shots: each from its start to its end, gone with its source (destroyed or disabled).
    std::erase_if(voices_, [&](Voice& voice) {
        const auto found = live.find(voice.source);
        // Erasing is final: a source that is disabled and enabled again does not resume its
        // earlier one-shots.
        if (found == live.end() || voice.clip->samples.empty()) return true;
        const AudioSource& source = *found->second;
        const AudioClip& clip = *voice.clip;
        // Pitch, mute and volume are read from the source for every block, so changing them also
        // alters one-shots already running.
        const double step = static_cast<double>(source.pitch) * clip.frequency / kSampleRate;
        const float gain =
            source.mute || paused ? 0.0f : GainOf(source, listener, listenerVolume) * voice.volumeScale;
        if (gain > 0) {
            for (std::size_t i = 0; i < frames; ++i) {
                const double at = voice.frame + static_cast<double>(i) * step;
                block_[i * 2] += gain * SampleAt(clip, at, 0, false);
                block_[i * 2 + 1] += gain * SampleAt(clip, at, 1, false);
            }
        }
        // Moves on even at zero gain, so a muted one-shot still ends on time.
        voice.frame += static_cast<double>(frames) * step;
        return voice.frame >=
               static_cast<double>(clip.samples.size() / static_cast<std::size_t>(clip.channels));
    });

    // A peak limiter: a sum that would clip is scaled down as a whole, keeping its shape.
    float peak = 0;
    for (float sample : block_) peak = std::max(peak, std::abs(sample));
    // The peak covers both channels, which keeps their balance. With a peak of 1.6, a sample of
    // 0.8 becomes 0.5; blocks that peak at 1 or below pass unchanged.
    if (peak > 1.0f) {
        for (float& sample : block_) sample /= peak;
    }
    // Ids only grow and the map is sorted by them, so taps run in the order they were added. The
    // next Mix overwrites the block, so a tap must copy what it wants to keep.
    for (const auto& [id, tap] : taps_) tap(block_.data(), frames, start);
}

}  // namespace engine
