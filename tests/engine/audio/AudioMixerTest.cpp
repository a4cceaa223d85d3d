// The mixer in simulated time: what plays is heard at its volume and pitch, loops and stops as its source
// does, the listener's volume and pause apply, sums never clip, and taps get every sample in order.
// Clips come from real sound files (written and read back by libsndfile).

#include "engine/audio/AudioMixer.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "support/EngineFixture.h"

namespace {

using engine::AudioClip;
using engine::AudioMixer;
using engine::AudioSource;

// A sine wave as encoded bytes of a sound file (format: SF_FORMAT_WAV | SF_FORMAT_FLOAT, ...).
std::string SineFile(int format, double hz, double seconds, float amplitude, int rate = 48000) {
    // An in-memory file for libsndfile. The callbacks below capture nothing, as C function
    // pointers require, and get this buffer back through the user pointer.
    struct Buffer {
        std::string bytes;
        sf_count_t at = 0;
    } out;
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* u) { return sf_count_t(static_cast<Buffer*>(u)->bytes.size()); };
    io.seek = [](sf_count_t offset, int whence, void* u) {
        auto* b = static_cast<Buffer*>(u);
        b->at = whence == SEEK_SET   ? offset
                : whence == SEEK_CUR ? b->at + offset
                                     : sf_count_t(b->bytes.size()) + offset;
        return b->at;
    };
    io.read = [](void* dst, sf_count_t n, void* u) {
        auto* b = static_cast<Buffer*>(u);
        // Clamps the request to the bytes left, so a read at the end returns 0, which libsndfile
        // takes as end of file.
        n = std::min<sf_count_t>(n, sf_count_t(b->bytes.size()) - b->at);
        std::memcpy(dst, b->bytes.data() + b->at, size_t(n));
        b->at += n;
        return n;
    };
    io.write = [](const void* src, sf_count_t n, void* u) {
        auto* b = static_cast<Buffer*>(u);
        // Grows only when the write passes the end. libsndfile can seek back to rewrite the header
        // after the samples, and that overwrite must keep everything behind it.
        if (size_t(b->at + n) > b->bytes.size()) b->bytes.resize(size_t(b->at + n));
        std::memcpy(b->bytes.data() + b->at, src, size_t(n));
        b->at += n;
        return n;
    };
    io.tell = [](void* u) { return static_cast<Buffer*>(u)->at; };
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &out);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(size_t(seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = amplitude * float(std::sin(2 * std::numbers::pi * hz * double(i) / rate));
    }
    sf_writef_float(file, samples.data(), sf_count_t(samples.size()));
    // Closing finishes the header and flushes what is left, so the bytes are complete only after
    // this call.
    sf_close(file);
    return out.bytes;
}

// Collects the left channel of the mix. Both measurements take a half-open range of frame indices,
// which must not be empty because they divide by its length.
struct Heard {
    std::vector<float> left;
    double lastStart = -1;
    bool inOrder = true;
    // Root mean square level. A full sine of amplitude A gives A / √2, which is where the expected
    // levels in the tests come from.
    double Rms(size_t from, size_t to) const {
        double sum = 0;
        for (size_t i = from; i < to; ++i) sum += double(left[i]) * left[i];
        return std::sqrt(sum / double(to - from));
    }
    // A sine changes sign twice a period, so half the crossings divided by the seconds covered is
    // the pitch: 880 crossings in one second read as 440 Hz.
    double Hz(size_t from, size_t to) const {
        int crossings = 0;
        for (size_t i = from + 1; i < to; ++i) crossings += (left[i - 1] < 0) != (left[i] < 0) ? 1 : 0;
        return crossings / 2.0 / (double(to - from) / AudioMixer::kSampleRate);
    }
};

class AudioMixerTest : public testing_support::EngineTest {
protected:
    AudioMixerTest() : mixer_(player()) {
        mixer_.AddTap([this](const float* block, size_t frames, double start) {
            // A block is in order when its start time equals the frames already received divided
            // by the rate. One gap or overlap keeps the flag false from then on. Clearing left
            // part-way through a run breaks this count, so the flag means nothing after that.
            heard_.inOrder = heard_.inOrder &&
                             std::abs(start - double(heard_.left.size()) / AudioMixer::kSampleRate) < 1e-9;
            // Blocks are interleaved stereo, so frame i has its left sample at index 2i.
            for (size_t i = 0; i < frames; ++i) heard_.left.push_back(block[i * 2]);
        });
    }

    // Turns playOnAwake off so that the test decides when sound starts. A null clip is fine for a
    // source that plays one-shots.
    AudioSource* Source(std::shared_ptr<AudioClip> clip, bool loop = false) {
        auto* source = engine::GameObject::Create("Speaker")->AddComponent<AudioSource>();
        source->playOnAwake = false;
        source->clip = std::move(clip);
        source->loop = loop;
        return source;
    }

    // Sends the tone through a real encode and decode, so a caller hears what a loaded sound file
    // would give.
    std::shared_ptr<AudioClip> Tone(double hz, double seconds, float amplitude = 0.5f,
                                    int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
        std::string error;
        auto clip = engine::DecodeAudioClip(SineFile(format, hz, seconds, amplitude), "tone", &error);
        EXPECT_NE(clip, nullptr) << error;
        return clip;
    }

    AudioMixer mixer_;
    Heard heard_;
};

TEST_F(AudioMixerTest, APlayingToneIsHeardAtItsPitchAndVolume) {
    AudioSource* source = Source(Tone(440, 2));
    source->volume = 0.5f;
    source->Play();
    player().RunFor(1.0);
    ASSERT_NEAR(double(heard_.left.size()), AudioMixer::kSampleRate * 1.0, AudioMixer::kSampleRate * 0.02);
    EXPECT_TRUE(heard_.inOrder);
    const size_t n = heard_.left.size();
    EXPECT_NEAR(heard_.Hz(n / 4, n), 440, 5);
    // Clip amplitude 0.5 times source volume 0.5, over √2, is about 0.177.
    EXPECT_NEAR(heard_.Rms(n / 4, n), 0.5 * 0.5 / std::sqrt(2.0), 0.01);

    source->pitch = 2;
    // Measuring starts 2000 frames after the pitch change, so only sound at the new pitch is
    // counted.
    const size_t before = heard_.left.size();
    player().RunFor(0.4);
    EXPECT_NEAR(heard_.Hz(before + 2000, heard_.left.size()), 880, 10) << "pitch resamples";
}

TEST_F(AudioMixerTest, OneShotsPlayOverTheSourceToTheirEndAndStopWithIt) {
    AudioSource* source = Source(nullptr);
    source->volume = 0.5f;
    source->PlayOneShot(Tone(660, 0.5), 0.5f);
    player().RunFor(0.4);
    const size_t n = heard_.left.size();
    EXPECT_NEAR(heard_.Hz(n / 4, n), 660, 8);
    // Three factors of 0.5 apply here: the tone's amplitude, the source's volume and the
    // one-shot's own scale, giving about 0.088.
    EXPECT_NEAR(heard_.Rms(n / 4, n), 0.5 * 0.5 * 0.5 / std::sqrt(2.0), 0.01);
    // Brings the total to 0.8 s, past the end of the 0.5 s clip, so the last 4000 frames must be
    // silent.
    player().RunFor(0.4);
    EXPECT_LT(heard_.Rms(heard_.left.size() - 4000, heard_.left.size()), 1e-4) << "past its end";

    // Two at once sum; disabling the source cuts them.
    source->PlayOneShot(Tone(440, 2));
    // Started with no frame after the first, so the two equal tones are in phase and their
    // amplitudes add. The level doubles to about 0.354; tones out of phase would not reach it.
    source->PlayOneShot(Tone(440, 2));
    player().RunFor(0.3);
    const size_t m = heard_.left.size();
    EXPECT_NEAR(heard_.Rms(m - 4000, m), 2 * 0.5 * 0.5 / std::sqrt(2.0), 0.02);
    source->SetEnabled(false);
    player().RunFor(0.2);
    EXPECT_LT(heard_.Rms(heard_.left.size() - 4000, heard_.left.size()), 1e-4);
}

TEST_F(AudioMixerTest, SilenceWhenStoppedMutedPausedOrPastTheEnd) {
    AudioSource* once = Source(Tone(300, 0.5));
    once->Play();
    player().RunFor(1.0);
    const size_t n = heard_.left.size();
    // The first quarter of a 1 s run lies inside the 0.5 s clip and the last quarter lies after
    // it.
    EXPECT_GT(heard_.Rms(0, n / 4), 0.2) << "heard while playing";
    EXPECT_LT(heard_.Rms(n * 3 / 4, n), 1e-4) << "a clip that is not looped ends";

    AudioSource* looped = Source(Tone(300, 0.5), /*loop=*/true);
    looped->Play();
    player().RunFor(1.5);
    EXPECT_GT(heard_.Rms(heard_.left.size() - 4800, heard_.left.size()), 0.2) << "a looped clip goes on";

    // The steps run in order on the same looped source, and each undoes the one before, so a
    // single cause of silence is tested at a time. The unary plus turns the lambdas into plain
    // function pointers; without it their types differ and the list has no common type.
    for (auto silence : {+[](AudioSource* s) { s->mute = true; },
                         +[](AudioSource* s) {
                             s->mute = false;
                             engine::AudioListener::SetPause(true);
                         },
                         +[](AudioSource* s) {
                             // The pause belongs to the listener and not to this source, so it
                             // must be lifted here or it would hide whether Stop works.
                             engine::AudioListener::SetPause(false);
                             s->Stop();
                         }}) {
        silence(looped);
        const size_t from = heard_.left.size();
        player().RunFor(0.2);
        EXPECT_LT(heard_.Rms(from, heard_.left.size()), 1e-4);
    }
}

TEST_F(AudioMixerTest, LoudSourcesAreLimitedAndTheListenerVolumeScalesTheMix) {
    // Four in-phase tones of 0.9 would sum to 3.6. The peak must come out at 1.0 or less, yet
    // above 0.9, so that a mix turned far down fails too.
    for (int i = 0; i < 4; ++i) Source(Tone(220, 2, 0.9f), true)->Play();
    player().RunFor(0.5);
    float peak = 0;
    for (float s : heard_.left) peak = std::max(peak, std::abs(s));
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.9f);

    // Silences the four loud sources, which loop and would otherwise drown the quiet tone measured
    // next.
    for (AudioSource* s : player().FindObjectsOfType<AudioSource>()) s->Stop();
    Source(Tone(220, 2, 0.4f), true)->Play();
    engine::AudioListener::SetVolume(0.5f);
    const size_t from = heard_.left.size();
    player().RunFor(0.5);
    // The listener volume is shared by everything played, so it is put back as soon as the run
    // ends. The expected level is 0.4 × 0.5 / √2, about 0.141.
    engine::AudioListener::SetVolume(1.0f);
    EXPECT_NEAR(heard_.Rms(from + 4800, heard_.left.size()), 0.4 * 0.5 / std::sqrt(2.0), 0.01);
}

TEST_F(AudioMixerTest, AClipKeptEncodedIsDecodedWhenItFirstPlaysAndSoundsAsIfDecodedAtOnce) {
    const std::string flac = SineFile(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 440, 0.5, 0.5f, 44100);
    std::string error;
    auto now = engine::DecodeAudioClip(flac, "now", &error);
    auto later = engine::ProbeAudioClip(flac, "later", &error);
    ASSERT_NE(now, nullptr) << error;
    ASSERT_NE(later, nullptr) << error;
    // The probe gave the format and length without samples; this hands the clip the bytes it needs
    // to decode later.
    later->KeepEncoded(flac);
    EXPECT_TRUE(later->samples.empty());
    EXPECT_EQ(later->frequency, now->frequency);
    EXPECT_EQ(later->channels, now->channels);
    EXPECT_FLOAT_EQ(later->length, now->length);

    // Renders one clip alone and returns what was heard. At pitch 0.75 the 0.5 s clip lasts about
    // 0.67 s, so 0.8 s covers it to its end. The speaker is destroyed at once so that it cannot
    // sound in the next run.
    auto heardOf = [&](std::shared_ptr<AudioClip> clip, bool oneShot) {
        heard_.left.clear();
        AudioSource* source = Source(oneShot ? nullptr : clip);
        source->pitch = 0.75f;  // resampled: the clip's rate and the mix's differ too
        if (oneShot) {
            source->PlayOneShot(clip, 0.8f);
        } else {
            source->Play();
        }
        player().RunFor(0.8);
        engine::Object::DestroyImmediate(source->gameObject());
        return heard_.left;
    };
    for (const bool oneShot : {false, true}) {
        // A new clip for each pass, because playing decodes it. Reusing one would make the second
        // pass compare two decoded clips.
        auto kept = engine::ProbeAudioClip(flac, "kept", &error);
        kept->KeepEncoded(flac);
        const std::vector<float> reference = heardOf(now, oneShot);
        const std::vector<float> lazy = heardOf(kept, oneShot);
        EXPECT_FALSE(kept->decodePending()) << "decoded by its first play";
        EXPECT_EQ(kept->samples, now->samples);
        ASSERT_EQ(lazy.size(), reference.size());
        // Runs later in simulated time: the float clock may shift the resampling by a hair.
        float worst = 0;
        for (size_t i = 0; i < lazy.size(); ++i) worst = std::max(worst, std::abs(lazy[i] - reference[i]));
        EXPECT_LT(worst, 1e-5f) << (oneShot ? "one-shot" : "source");
        // heard_ still holds the lazy run. Without this check two silent recordings would match
        // and pass.
        EXPECT_GT(heard_.Rms(0, lazy.size() / 2), 0.1);
    }
    // This clip was never given to a source, so it shows that decoding comes from playing and not
    // from KeepEncoded or the passing of time.
    EXPECT_TRUE(later->decodePending()) << "a clip nobody played is not decoded";
}

TEST_F(AudioMixerTest, SoundFilesDecodeOrGiveAReason) {
    auto flac = Tone(440, 0.25, 0.5f, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    ASSERT_NE(flac, nullptr);
    EXPECT_EQ(flac->frequency, 48000);
    EXPECT_EQ(flac->channels, 1);
    EXPECT_NEAR(flac->length, 0.25f, 1e-3f);
    // Empty input, a false start of a header and plain junk must each return null with a message.
    // The error string is new on each pass, so an earlier message cannot satisfy the check.
    for (const std::string& bad : {std::string(), std::string("RIFF not really"), std::string(1000, 'x')}) {
        std::string error;
        EXPECT_EQ(engine::DecodeAudioClip(bad, "bad", &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
