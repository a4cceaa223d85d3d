/*
 * Synthesizes a chime sample by sample, encodes it and stores it in a bundle. PaintSound makes the
 * bytes; AddPaintedSound passes them to the writer and falls back to a clip without samples if
 * either step fails.
 */
#include "SoundPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "SeededRandom.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioEncoder.h"
#include "engine/content/AssetBundleWriter.h"

namespace vellora::content {

std::string PaintSound(std::uint32_t seed, float seconds, std::string* error) {
    SeededRandom random(seed);
    // A-minor pentatonic over two octaves: any two exhibits sound well together.
    constexpr double kNotes[] = {220.0, 261.63, 293.66, 329.63, 392.0, 440.0, 523.25, 587.33, 659.25, 783.99};
    // Range includes both ends, so 0 to 9 covers the ten notes; a change to the table needs a
    // change here.
    const double note = kNotes[random.Range(0, 9)];
    const double strike = std::clamp(static_cast<double>(random.Range(0.4f, 1.2f)), 0.1, 10.0);
    const double decay = random.Range(3.0f, 7.0f);

    engine::AudioClip clip("sound", seconds, kSoundRate, 1);
    // The 0.05 s floor leaves 551 samples to encode even when the length asked for is zero or
    // negative.
    clip.samples.resize(static_cast<std::size_t>(std::max(0.05f, seconds) * kSoundRate));
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        const double since = std::fmod(t, strike);  // time since the last strike
        // Rises to full level over 5 ms, about 55 samples, so a strike does not start with a
        // click, while the exponential lets it die away.
        const double envelope = std::min(1.0, since * 200.0) * std::exp(-decay * since);
        const double w = 2 * std::numbers::pi * note * t;
        const double tone = std::sin(w) + 0.4 * std::sin(2 * w) + 0.15 * std::sin(3 * w);
        // The partials add up to at most 1.55, so the peak stays below 0.35 * 1.55 = 0.54 and
        // cannot clip.
        clip.samples[i] = static_cast<float>(0.35 * envelope * tone);
    }
    return engine::EncodeAudioClip(clip, engine::AudioEncoding::Flac, error);
}

int AddPaintedSound(engine::AssetBundleWriter& writer, const std::string& name, std::uint32_t seed,
                    float seconds) {
    std::string error;
    std::string bytes = PaintSound(seed, seconds, &error);
    int clip = bytes.empty()
                   ? -1
                   : writer.AddAudioClip(name, std::move(bytes),
                                         engine::AudioMimeType(engine::AudioEncoding::Flac), &error);
    // Covers both a failed encoding and a refused clip, as each leaves clip at a negative index.
    if (clip < 0) {
        std::fprintf(stderr, "vellora-content: %s stays silent: %s\n", name.c_str(), error.c_str());
        clip = writer.AddAudioClip(name, seconds, kSoundRate, 1);
    }
    return clip;
}

}  // namespace vellora::content
