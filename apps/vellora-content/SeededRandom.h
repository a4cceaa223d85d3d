#pragma once
// SeededRandom: the builder's one source of randomness. The draws are defined here rather than through
// the standard distributions, whose results differ between standard libraries, so a seed gives the
// same content on every toolchain.
//
// Ownership: a plain value. Thread safety: one thread at a time.

#include <cstdint>
#include <random>
#include <string_view>

namespace vellora::content {

class SeededRandom {
public:
    explicit SeededRandom(std::uint32_t seed) : engine_(seed) {}

    std::uint32_t Next() { return static_cast<std::uint32_t>(engine_()); }
    // [lo, hi], both inclusive; lo when hi < lo.
    int Range(int lo, int hi) {
        if (hi <= lo) return lo;
        return lo + static_cast<int>(Next() % static_cast<std::uint32_t>(hi - lo + 1));
    }
    // [0, 1).
    float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
    bool Chance(float p) { return Unit() < p; }

private:
    std::mt19937 engine_;
};

// FNV-1a of text mixed with seed: a stable stream per name.
inline std::uint32_t SeedFor(std::string_view text, std::uint32_t seed) {
    std::uint32_t h = 2166136261u ^ seed;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

}  // namespace vellora::content
