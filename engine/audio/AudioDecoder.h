#pragma once
// Decodes encoded sound (WAV, FLAC, Ogg Vorbis: whatever libsndfile reads) into an AudioClip's float
// samples, or reads only its header for a clip decoded when it first plays. Thread safety: pure
// functions, any thread.

#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace engine {

// Null, with a readable reason in error, when the bytes are not a sound file libsndfile knows, or the
// sound is empty or longer than ten minutes.
std::shared_ptr<AudioClip> DecodeAudioClip(std::string_view bytes, std::string name = {},
                                           std::string* error = nullptr);
// The same checks on the header alone: a clip with length, frequency and channels, and no samples.
std::shared_ptr<AudioClip> ProbeAudioClip(std::string_view bytes, std::string name = {},
                                          std::string* error = nullptr);

}  // namespace engine
