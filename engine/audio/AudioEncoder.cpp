/*
 * Writes a clip's float samples as FLAC or WAV bytes in memory, the reverse of decoding. The
 * clip's format is checked first, then libsndfile writes all frames through the callbacks of
 * SndfileMemory, which collects the output. The result is handed over only after the handle is
 * closed and the frame count has matched.
 */
#include "engine/audio/AudioEncoder.h"

#include <algorithm>

#include "engine/audio/detail/SndfileMemory.h"

namespace engine {

const char* AudioMimeType(AudioEncoding encoding) {
    return encoding == AudioEncoding::Flac ? "audio/flac" : "audio/wav";
}

std::string EncodeAudioClip(const AudioClip& clip, AudioEncoding encoding, std::string* error) {
    auto fail = [&](const std::string& reason) {
        if (error) *error = reason;
        return std::string();
    };
    if (clip.channels < 1 || clip.channels > 8 || clip.frequency < 1000 || clip.frequency > 384000)
        return fail("cannot store " + std::to_string(clip.channels) + " channels at " +
                    std::to_string(clip.frequency) + " Hz");
    // Whole frames only: 7 samples in stereo give 3 frames and the last sample is left out. The
    // channel check above keeps the divisor from being zero.
    const auto frames =
        static_cast<sf_count_t>(clip.samples.size() / static_cast<std::size_t>(clip.channels));
    if (frames == 0) return fail("the clip has no samples");
    SF_INFO info{};
    info.samplerate = clip.frequency;
    info.channels = clip.channels;
    info.format = encoding == AudioEncoding::Flac ? (SF_FORMAT_FLAC | SF_FORMAT_PCM_16)
                                                  : (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    detail::SndfileMemory memory;
    SNDFILE* file = sf_open_virtual(&detail::SndfileMemory::Io(), SFM_WRITE, &info, &memory);
    if (!file) return fail(std::string("libsndfile cannot write it: ") + sf_strerror(nullptr));
    if (encoding == AudioEncoding::Flac) {
        // Clipping to 16 bits rather than wrapping around.
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
    const sf_count_t written = sf_writef_float(file, clip.samples.data(), frames);
    // The error text must be fetched while the handle is open. Closing then completes the file, so
    // the bytes are taken after it.
    const std::string why = written == frames ? std::string() : sf_strerror(file);
    sf_close(file);
    if (!why.empty()) return fail("encoding failed: " + why);
    return std::move(memory.written());
}

}  // namespace engine
