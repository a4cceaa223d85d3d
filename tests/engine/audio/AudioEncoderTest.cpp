// Encoding clips for bundles: FLAC and WAV decode back to the samples that went in, the same samples give
// the same FLAC bytes, and clips that cannot be stored are refused with a reason.

#include "engine/audio/AudioEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/audio/AudioDecoder.h"

namespace {

// Makes sine tones in memory, encodes them and decodes the bytes again to compare rate, channel
// count and samples, then hands the encoder clips it must refuse. Tone supplies the input: 440 Hz
// at amplitude 0.5, interleaved, with the same value in each channel of a frame.
engine::AudioClip Tone(int rate, int channels, double seconds) {
    engine::AudioClip clip("tone", float(seconds), rate, channels);
    clip.samples.resize(std::size_t(seconds * rate) * std::size_t(channels));
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        // The integer division turns a sample index into a frame index: with two channels, samples
        // 6 and 7 both belong to frame 3 and share its time.
        const double t = double(i / std::size_t(channels)) / rate;
        clip.samples[i] = float(0.5 * std::sin(2 * std::numbers::pi * 440 * t));
    }
    return clip;
}

TEST(AudioEncoderTest, EncodedClipsDecodeToTheirSamples) {
    struct Case {
        engine::AudioEncoding encoding;
        int rate, channels;
        float tolerance;  // WAV keeps floats; FLAC rounds to 16 bits
    };
    // 1/32000 is a little more than one 16-bit step (1/32768), so rounding passes but a larger
    // error does not.
    for (const Case& c : {Case{engine::AudioEncoding::Flac, 11025, 1, 1.0f / 32000},
                          Case{engine::AudioEncoding::Flac, 48000, 2, 1.0f / 32000},
                          Case{engine::AudioEncoding::Wav, 22050, 2, 0.0f}}) {
        SCOPED_TRACE(engine::AudioMimeType(c.encoding) + std::string(" ") + std::to_string(c.rate));
        const engine::AudioClip tone = Tone(c.rate, c.channels, 0.5);
        std::string error;
        const std::string bytes = engine::EncodeAudioClip(tone, c.encoding, &error);
        ASSERT_FALSE(bytes.empty()) << error;
        const auto back = engine::DecodeAudioClip(bytes, "back", &error);
        ASSERT_NE(back, nullptr) << error;
        EXPECT_EQ(back->frequency, c.rate);
        EXPECT_EQ(back->channels, c.channels);
        // Stops here on a mismatch, because the loop below indexes both vectors by the tone's
        // size.
        ASSERT_EQ(back->samples.size(), tone.samples.size());
        float worst = 0;
        for (std::size_t i = 0; i < tone.samples.size(); ++i)
            worst = std::max(worst, std::abs(back->samples[i] - tone.samples[i]));
        EXPECT_LE(worst, c.tolerance);
        EXPECT_EQ(engine::EncodeAudioClip(tone, c.encoding), bytes) << "the same samples, other bytes";
    }
}

TEST(AudioEncoderTest, ClipsThatCannotBeStoredAreRefused) {
    engine::AudioClip empty("empty", 0, 44100, 1);
    // This clip and the slow one start as good tones with one field spoiled, so a refusal can only
    // come from that field.
    engine::AudioClip noChannels = Tone(44100, 1, 0.1);
    noChannels.channels = 0;
    engine::AudioClip slow = Tone(44100, 1, 0.1);
    slow.frequency = 10;
    for (const engine::AudioClip* clip : {&empty, &noChannels, &slow}) {
        std::string error;
        EXPECT_TRUE(engine::EncodeAudioClip(*clip, engine::AudioEncoding::Flac, &error).empty());
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
