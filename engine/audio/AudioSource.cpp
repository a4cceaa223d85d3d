/*
 * Keeps the playback state of a source and moves its time along with the frame clock, without
 * producing sound itself. Play, Pause and Stop change two flags and the time, Step advances the
 * time and ends or wraps the clip, and one-shots wait in a list until they are collected. The
 * listener's volume and pause are shared by the whole process.
 */
#include "engine/audio/AudioSource.h"

#include "engine/core/GameObject.h"

#include <cmath>

#include "engine/core/Time.h"

namespace engine {

void AudioSource::Play() {
    paused_ = false;
    if (!clip) {
        playing_ = false;
        return;
    }
    // A position inside the clip is kept, so Play after Pause goes on from there, while one at or
    // past the end starts over.
    if (time_ >= clip->length) time_ = 0.0f;
    playing_ = true;
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0.0f;
}

void AudioSource::Pause() {
    if (playing_) paused_ = true;
}

void AudioSource::UnPause() {
    paused_ = false;
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> shot, float volumeScale) {
    if (!shot) return;
    // Counts each accepted shot, including those later pushed out of the pending list.
    ++oneShots_;
    // Nobody may be mixing (a test without a mixer): keep the newest few only.
    if (pendingOneShots_.size() >= 32) pendingOneShots_.erase(pendingOneShots_.begin());
    pendingOneShots_.push_back({std::move(shot), volumeScale});
}

// Disabling stops the source and rewinds it, so with playOnAwake each enabling plays from the
// start.
void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Update() {
    Step(Time::deltaTime());
}

void AudioSource::Step(float dt) {
    if (!isPlaying() || !clip) return;
    time_ += dt * pitch;
    if (time_ < clip->length) return;
    if (loop && clip->length > 0) {
        // Keeps the overshoot so that loops stay in time: a 2 s clip that reaches 2.05 goes on at
        // 0.05.
        time_ = std::fmod(time_, clip->length);
    } else {
        // This also rewinds, so a finished source reports time 0 and not the clip's length.
        Stop();
    }
}

namespace {
struct ListenerState {
    float volume = 1.0f;
    bool paused = false;
};
// The state is created on the first call, so it is ready even when used during static
// initialization.
ListenerState& Listener() {
    static ListenerState state;
    return state;
}
}  // namespace

float AudioListener::volume() {
    return Listener().volume;
}
void AudioListener::SetVolume(float volume) {
    Listener().volume = volume;
}
bool AudioListener::pause() {
    return Listener().paused;
}
void AudioListener::SetPause(bool paused) {
    Listener().paused = paused;
}

const FieldTable& AudioSource::Fields() {
    static const FieldTable table = FieldTable::Of<AudioSource>(
        "AudioSource", &Behaviour::Fields(),
        {
            Field::Of("clip", &AudioSource::clip),
            Field::Of("loop", &AudioSource::loop),
            Field::Of("volume", &AudioSource::volume),
            Field::Of("pitch", &AudioSource::pitch),
            Field::Of("mute", &AudioSource::mute),
            Field::Of("playOnAwake", &AudioSource::playOnAwake),
            Field::Of("spatialBlend", &AudioSource::spatialBlend),
            Field::Of("bypassEffects", &AudioSource::bypassEffects),
            Field::Of("bypassListenerEffects", &AudioSource::bypassListenerEffects),
        });
    return table;
}

const FieldTable& AudioListener::Fields() {
    static const FieldTable table = FieldTable::Of<AudioListener>("AudioListener", &Behaviour::Fields(), {});
    return table;
}

}  // namespace engine
