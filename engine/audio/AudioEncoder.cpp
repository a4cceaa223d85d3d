#include "engine/audio/AudioEncoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// libsndfile writes through these into a growing buffer.
struct Writer {
    std::string bytes;
    sf_count_t at = 0;
};

sf_count_t Length(void* user) {
    return static_cast<sf_count_t>(static_cast<Writer*>(user)->bytes.size());
}
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto* w = static_cast<Writer*>(user);
    const sf_count_t size = static_cast<sf_count_t>(w->bytes.size());
    const sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? w->at + offset : size + offset;
    w->at = std::max<sf_count_t>(to, 0);
    return w->at;
}
sf_count_t Read(void* out, sf_count_t count, void* user) {
    auto* w = static_cast<Writer*>(user);
    const sf_count_t left = std::max<sf_count_t>(static_cast<sf_count_t>(w->bytes.size()) - w->at, 0);
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, left);
    std::memcpy(out, w->bytes.data() + w->at, static_cast<size_t>(n));
    w->at += n;
    return n;
}
sf_count_t Write(const void* data, sf_count_t count, void* user) {
    auto* w = static_cast<Writer*>(user);
    const auto end = static_cast<std::size_t>(w->at + count);
    if (w->bytes.size() < end) w->bytes.resize(end);
    std::memcpy(w->bytes.data() + w->at, data, static_cast<size_t>(count));
    w->at += count;
    return count;
}
sf_count_t Tell(void* user) {
    return static_cast<Writer*>(user)->at;
}

}  // namespace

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
    const auto frames = static_cast<sf_count_t>(clip.samples.size() / static_cast<std::size_t>(clip.channels));
    if (frames == 0) return fail("the clip has no samples");
    SF_INFO info{};
    info.samplerate = clip.frequency;
    info.channels = clip.channels;
    info.format = encoding == AudioEncoding::Flac ? (SF_FORMAT_FLAC | SF_FORMAT_PCM_16)
                                                  : (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    Writer writer;
    SF_VIRTUAL_IO io{&Length, &Seek, &Read, &Write, &Tell};
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &writer);
    if (!file) return fail(std::string("libsndfile cannot write it: ") + sf_strerror(nullptr));
    if (encoding == AudioEncoding::Flac) {
        // Clipping to 16 bits rather than wrapping around.
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
    const sf_count_t written = sf_writef_float(file, clip.samples.data(), frames);
    const std::string why = written == frames ? std::string() : sf_strerror(file);
    sf_close(file);
    if (!why.empty()) return fail("encoding failed: " + why);
    return std::move(writer.bytes);
}

}  // namespace engine
