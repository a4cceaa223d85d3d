#pragma once
// SoundPainter: an exhibit's sound from a seed: a chime (a note of a pentatonic scale with two overtones,
// struck and decaying), repeated over the length asked for, as FLAC bytes for a bundle. Distinct seeds
// give distinct notes; the same seed and length give the same bytes.
//
// Thread safety: any thread.

#include <cstdint>
#include <string>

namespace engine {
class AssetBundleWriter;
}

namespace vellora::content {

inline constexpr int kSoundRate = 11025;  // mono; the notes and overtones stay under 4 kHz

// The encoded sound; empty, with the reason in error, when it cannot be encoded.
std::string PaintSound(std::uint32_t seed, float seconds, std::string* error = nullptr);

// A painted clip added to a bundle (its samples stored in it); the clip's index. Should encoding ever
// fail, the clip keeps its length without samples and the reason goes to stderr.
int AddPaintedSound(engine::AssetBundleWriter& writer, const std::string& name, std::uint32_t seed,
                    float seconds);

}  // namespace vellora::content
