#pragma once
// Internals of sdk/ar shared by its .cpp files; not for use outside sdk/ar.

#include <array>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/Vector2.h"
#include "sdk/ar/TargetDatabase.h"

namespace sdk::ar::detail {

using Descriptor = std::array<std::uint64_t, 4>;  // one 256-bit ORB descriptor

inline int Hamming(const Descriptor& a, const Descriptor& b) {
    return __builtin_popcountll(a[0] ^ b[0]) + __builtin_popcountll(a[1] ^ b[1]) +
           __builtin_popcountll(a[2] ^ b[2]) + __builtin_popcountll(a[3] ^ b[3]);
}

struct Features {
    std::vector<engine::Vector2> points;  // px of the image the features were computed on
    std::vector<Descriptor> descriptors;
};

struct Target {
    TargetInfo info;
    Features features;     // points in the image's own pixels, whatever scale detection ran at
    GrayImage image;       // at most targetMaxSide a side, for refining homographies against the frame
    float imageScale = 1;  // image px per target px
};

// Multi-probe LSH: each table keys a descriptor by a fixed random choice of its bits. An entry names a
// target slot and a feature of it.
class LshIndex {
public:
    LshIndex(int tables, int keyBits);
    void Insert(std::uint32_t slot, const Features& features);
    void Erase(std::uint32_t slot, const Features& features);
    int tables() const { return static_cast<int>(tables_.size()); }
    int keyBits() const { return keyBits_; }
    std::uint32_t Key(std::size_t table, const Descriptor& d) const;
    const std::vector<std::uint32_t>& Bucket(std::size_t table, std::uint32_t key) const {
        return tables_[table][key];
    }
    static std::uint32_t Entry(std::uint32_t slot, std::uint32_t feature) { return slot << 16 | feature; }
    static std::uint32_t SlotOf(std::uint32_t entry) { return entry >> 16; }
    static std::uint32_t FeatureOf(std::uint32_t entry) { return entry & 0xffffu; }

private:
    int keyBits_;
    std::vector<std::vector<std::uint16_t>> bits_;                 // per table: which descriptor bits
    std::vector<std::vector<std::vector<std::uint32_t>>> tables_;  // per table, per key: entries
};

// Hot loops built twice, with and without the popcount instruction, picked at load time: Debian's
// baseline x86-64 has none and its software fallback costs several times more.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VELLORA_AR_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define VELLORA_AR_POPCOUNT_CLONES
#endif

struct TargetStore {
    explicit TargetStore(const TrackingOptions& options) : index(options.lshTables, options.lshKeyBits) {}

    mutable std::shared_mutex mutex;             // guards everything below
    std::vector<std::unique_ptr<Target>> slots;  // null once removed; slot numbers are reused
    std::unordered_map<int, std::uint32_t> slotOfId;
    LshIndex index;
    int nextId = 1;
};

}  // namespace sdk::ar::detail
