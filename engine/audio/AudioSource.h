#pragma once
// AudioSource: plays a clip. Nothing is heard here; the play position advances with the frame's time
// × pitch, wraps when looping and stops at the clip's end otherwise. playOnAwake plays on every enable,
// as the engine does; disabling stops.
//
// Ownership: a component of its game object; the clip is shared (see AudioClip). Main thread only.

#include <memory>
#include <utility>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/MonoBehaviour.h"

namespace engine {

class AudioSource : public MonoBehaviour {
public:
    std::shared_ptr<AudioClip> clip;
    bool loop = false;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool mute = false;
    bool playOnAwake = true;
    float spatialBlend = 0.0f;
    bool bypassEffects = false;
    bool bypassListenerEffects = false;

    // A copy has the same settings and starts stopped.
    static const FieldTable& Fields();  // see FieldTable.h

    // Without a clip nothing plays (isPlaying stays false).
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Plays a clip once over the current one (the mixer takes it at its next block and plays it to its
    // end at this source's volume × volumeScale and pitch; Stop does not cut it, disabling does).
    void PlayOneShot(std::shared_ptr<AudioClip> shot, float volumeScale = 1.0f);
    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        float volumeScale = 1.0f;
    };
    // The one-shots asked for since the last call (the mixer's).
    std::vector<OneShot> TakeOneShots() { return std::exchange(pendingOneShots_, {}); }

    bool isPlaying() const { return playing_ && !paused_; }
    float time() const { return time_; }
    void SetTime(float seconds) { time_ = seconds < 0 ? 0 : seconds; }
    int oneShotCount() const { return oneShots_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    // Advances by dt seconds, as Update does with the frame's time.
    void Step(float dt);

private:
    bool playing_ = false;
    bool paused_ = false;
    float time_ = 0.0f;
    int oneShots_ = 0;
    std::vector<OneShot> pendingOneShots_;
};

// AudioListener: where the scene is heard from, and the global volume and pause.
class AudioListener : public Behaviour {
public:
    static const FieldTable& Fields();

    static float volume();
    static void SetVolume(float volume);
    static bool pause();
    static void SetPause(bool paused);
};

}  // namespace engine
