#pragma once
// AudioClip: a sound asset: its length and, when decoded, its samples. A bundle's clip keeps its encoded
// sound and is decoded the first time it plays (Decode), so opening a bundle pays only for its header.
//
// Ownership: owned through std::shared_ptr by whoever loaded it (a bundle, the caller); audio sources
// keep shared_ptr copies. Thread safety: main thread only.

#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class AudioClip : public Object {
public:
    explicit AudioClip(std::string name = {}, float length = 0.0f, int frequency = 44100, int channels = 1)
        : Object(std::move(name)), length(length), frequency(frequency), channels(channels) {}
    AudioClip(const AudioClip& other) = default;

    float length = 0.0f;  // seconds
    int frequency = 44100;
    int channels = 1;
    std::vector<float> samples;  // interleaved; empty when not decoded

    // The encoded sound (FLAC, WAV, Ogg) whose header gave length, frequency and channels.
    void KeepEncoded(std::string encoded) { encoded_ = std::move(encoded); }
    bool decodePending() const { return !encoded_.empty(); }
    // Fills samples from the kept sound, once (what plays a clip calls it first). A sound whose body does
    // not decode stays silent and its reason is logged.
    void Decode() {
        if (!encoded_.empty()) DecodeKept();
    }

private:
    void DecodeKept();

    std::string encoded_;
};

}  // namespace engine
