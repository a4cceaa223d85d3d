/*
 * Turns encoded sound bytes into an AudioClip through libsndfile. Full decoding and header probing
 * share one reader, so the limits on channels, rate and size are the same for both; they part only
 * once the clip object exists. A clip's deferred decode also ends here: it passes its kept bytes
 * to the full decoder and takes over the resulting samples and length.
 */
#include "engine/audio/AudioDecoder.h"

#include "engine/audio/detail/SndfileMemory.h"
#include "engine/services/Debug.h"

namespace engine {

namespace {

constexpr double kLongestSeconds = 600;

std::shared_ptr<AudioClip> ReadAudioClip(std::string_view bytes, std::string name, std::string* error,
                                         bool withSamples) {
    auto fail = [&](const std::string& reason) -> std::shared_ptr<AudioClip> {
        if (error) *error = reason;
        return nullptr;
    };
    // libsndfile reads through this object until sf_close, so it is declared before closer and
    // therefore destroyed after it.
    detail::SndfileMemory memory(bytes);
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&detail::SndfileMemory::Io(), SFM_READ, &info, &memory);
    if (!file) return fail(std::string("not a sound file: ") + sf_strerror(nullptr));
    struct Closer {
        SNDFILE* f;
        ~Closer() { sf_close(f); }
    } closer{file};
    // Runs before the divisions by samplerate below, so a zero rate never reaches them.
    if (info.channels < 1 || info.channels > 8 || info.samplerate < 1000 || info.samplerate > 384000) {
        return fail("unsupported sound: " + std::to_string(info.channels) + " channels at " +
                    std::to_string(info.samplerate) + " Hz");
    }
    if (info.frames <= 0) return fail("the sound is empty");
    if (static_cast<double>(info.frames) / info.samplerate > kLongestSeconds)
        return fail("the sound is longer than ten minutes");
    // The header's claim is allocated before a sample is read: a tiny file must not ask for gigabytes.
    if (static_cast<double>(info.frames) * info.channels > kLongestSeconds * 48000 * 2)
        return fail("the sound is larger than ten minutes of 48 kHz stereo");
    auto clip = std::make_shared<AudioClip>(std::move(name), 0.0f, info.samplerate, info.channels);
    if (!withSamples) {
        clip->length = static_cast<float>(static_cast<double>(info.frames) / info.samplerate);
        return clip;
    }
    // The size check above caps this at 57.6 million floats, about 230 MB; eight channels at 48
    // kHz reach that after 150 seconds.
    clip->samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t read = sf_readf_float(file, clip->samples.data(), info.frames);
    if (read <= 0) return fail(std::string("the sound does not decode: ") + sf_strerror(file));
    // The body may hold fewer frames than the header claims. If 96000 are claimed at 48 kHz but
    // 72000 are read, the clip lasts 1.5 seconds, not 2.
    clip->samples.resize(static_cast<size_t>(read) * static_cast<size_t>(info.channels));
    clip->length = static_cast<float>(static_cast<double>(read) / info.samplerate);
    return clip;
}

}  // namespace

std::shared_ptr<AudioClip> DecodeAudioClip(std::string_view bytes, std::string name, std::string* error) {
    return ReadAudioClip(bytes, std::move(name), error, true);
}

std::shared_ptr<AudioClip> ProbeAudioClip(std::string_view bytes, std::string name, std::string* error) {
    return ReadAudioClip(bytes, std::move(name), error, false);
}

void AudioClip::DecodeKept() {
    const std::string encoded = std::move(encoded_);
    // A moved-from string has unspecified content, so it is cleared explicitly. Emptying it before
    // decoding means a sound that fails is tried and logged once, not at every play.
    encoded_.clear();
    std::string why;
    const std::shared_ptr<AudioClip> decoded = DecodeAudioClip(encoded, name(), &why);
    if (!decoded) {
        Debug::LogError("audio clip '" + name() + "' stays silent: " + why);
        return;
    }
    samples = std::move(decoded->samples);
    length = decoded->length;
}

}  // namespace engine
