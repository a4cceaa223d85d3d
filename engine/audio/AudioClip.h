#pragma once
// AudioClip: a sound asset: its length and, when decoded, its samples.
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
};

}  // namespace engine
