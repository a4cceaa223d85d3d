#pragma once
// AudioMixer: what the app sounds like. Once per frame (the player's render phase, after every
// behaviour has played, stopped or moved its sources) it mixes that frame's span of time from every
// playing AudioSource of the loaded scenes, at one output rate (48 kHz) and speaker mode (stereo):
// volume, pitch by resampling, loop, mute, a simple distance fall-off for spatial sources, the listener's
// volume and pause, and a peak limiter on the sum. Time advances with the frame clock, so a test in
// simulated time hears exactly what a visitor would.
//
// Taps receive every mixed block in order with its start time: a window's audio device reads them, and
// a recorder's audio input records the very samples that played. Headless, nothing else listens.
//
// Ownership: whoever made it (the app, a test); it unhooks itself from the player when destroyed.
// Thread safety: main thread; taps are called on it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace engine {

class AudioClip;
class AudioListener;
class AudioSource;
class Player;

class AudioMixer {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;  // the speaker mode: stereo

    using Tap = std::function<void(const float* interleaved, std::size_t frames, double startSeconds)>;

    explicit AudioMixer(Player& player);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int AddTap(Tap tap);
    void RemoveTap(int id);

    // Mixes `seconds` more of the scene (the player's hook does this with the frame's time).
    void Mix(double seconds);
    double mixedSeconds() const { return static_cast<double>(framesMixed_) / kSampleRate; }
    const std::vector<float>& lastBlock() const { return block_; }  // interleaved, valid until the next Mix

private:
    struct Cursor {
        double seconds = 0;  // where in the clip the next sample is read
        std::uint64_t frame = 0;
    };

    struct Voice {  // a one-shot playing to its end
        std::shared_ptr<AudioClip> clip;
        std::int64_t source = 0;  // its source's instance id: it stops when that source is gone
        float volumeScale = 1.0f;
        double frame = 0;  // where in the clip
    };
    float GainOf(const AudioSource& source, const AudioListener* listener, float listenerVolume) const;

    Player& player_;
    std::uint64_t hook_ = 0;
    std::vector<Voice> voices_;
    std::map<std::int64_t, Cursor> cursors_;  // by source id: sources that were playing last frame
    std::map<int, Tap> taps_;
    int nextTap_ = 1;
    std::uint64_t framesMixed_ = 0;
    std::uint64_t frameNumber_ = 0;
    double owed_ = 0;  // a fraction of a sample frame carried to the next block
    std::vector<float> block_;
};

}  // namespace engine
