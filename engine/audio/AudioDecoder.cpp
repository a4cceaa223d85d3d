#include "engine/audio/AudioDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// libsndfile reads through these from a buffer in memory.
struct Reader {
    std::string_view bytes;
    sf_count_t at = 0;
};

sf_count_t Length(void* user) {
    return static_cast<sf_count_t>(static_cast<Reader*>(user)->bytes.size());
}
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto* r = static_cast<Reader*>(user);
    const sf_count_t size = static_cast<sf_count_t>(r->bytes.size());
    sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? r->at + offset : size + offset;
    r->at = std::clamp<sf_count_t>(to, 0, size);
    return r->at;
}
sf_count_t Read(void* out, sf_count_t count, void* user) {
    auto* r = static_cast<Reader*>(user);
    const sf_count_t left = static_cast<sf_count_t>(r->bytes.size()) - r->at;
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, left);
    std::memcpy(out, r->bytes.data() + r->at, static_cast<size_t>(n));
    r->at += n;
    return n;
}
sf_count_t Write(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t Tell(void* user) {
    return static_cast<Reader*>(user)->at;
}

constexpr double kLongestSeconds = 600;

}  // namespace

std::shared_ptr<AudioClip> DecodeAudioClip(std::string_view bytes, std::string name, std::string* error) {
    auto fail = [&](const std::string& reason) -> std::shared_ptr<AudioClip> {
        if (error) *error = reason;
        return nullptr;
    };
    Reader reader{bytes};
    SF_VIRTUAL_IO io{&Length, &Seek, &Read, &Write, &Tell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &reader);
    if (!file) return fail(std::string("not a sound file: ") + sf_strerror(nullptr));
    struct Closer {
        SNDFILE* f;
        ~Closer() { sf_close(f); }
    } closer{file};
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
    clip->samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    const sf_count_t read = sf_readf_float(file, clip->samples.data(), info.frames);
    if (read <= 0) return fail(std::string("the sound does not decode: ") + sf_strerror(file));
    clip->samples.resize(static_cast<size_t>(read) * static_cast<size_t>(info.channels));
    clip->length = static_cast<float>(static_cast<double>(read) / info.samplerate);
    return clip;
}

}  // namespace engine
