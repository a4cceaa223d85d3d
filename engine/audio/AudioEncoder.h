#pragma once
// Encodes an AudioClip's samples for storing in a bundle, through libsndfile: FLAC (16-bit, lossless and
// compact; the same samples give the same bytes, unlike Ogg, whose stream serial libsndfile draws at
// random) or WAV (32-bit float, for comparing samples exactly).
// Thread safety: pure function, any thread.

#include <string>

#include "engine/audio/AudioClip.h"

namespace engine {

enum class AudioEncoding { Flac, Wav };

// The file's bytes; empty, with the reason in error, when the clip has no samples or its rate or channels
// cannot be stored.
std::string EncodeAudioClip(const AudioClip& clip, AudioEncoding encoding, std::string* error = nullptr);

// The mime type bundles store with such bytes ("audio/flac", "audio/wav").
const char* AudioMimeType(AudioEncoding encoding);

}  // namespace engine
