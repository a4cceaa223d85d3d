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
    Features features;  // points in the image's own pixels, whatever scale detection ran at
    // The image, scaled down and JPEG-compressed (keptImageSide, keptImageBytes), for aligning to frames.
    std::vector<std::uint8_t> keptImage;
    float imageScale = 1;  // kept image px per target px

    std::size_t memoryBytes() const;  // everything it holds, by capacity
};

// Multi-probe LSH: each table keys a descriptor by a fixed random choice of its bits. A table keeps its
// entries sorted by key in one array, so a bucket is one contiguous run: the key's high bits pick a block
// through a small directory, and the low bits, stored inside each entry, are binary-searched within it.
// Dense per-key arrays would cost megabytes whatever the number of targets; this costs 4 bytes an entry.
// An entry packs a target slot (16 bits), the key's low bits (6) and a feature of the target (10).
// New entries go to a second, small part of each table that is merged into the main part once it holds an
// eighth as many, so adding a target does not copy the whole index.
class LshIndex {
public:
    static constexpr int kSuffixBits = 6;
    static constexpr int kFeatureBits = 10;
    static constexpr std::size_t kMaxFeatures = std::size_t(1) << kFeatureBits;  // per target

    LshIndex(int tables, int keyBits);
    // Slot must not be in the index; descriptors beyond kMaxFeatures are left out.
    void Insert(std::uint32_t slot, const std::vector<Descriptor>& descriptors);
    void Erase(std::uint32_t slot);

    int tables() const { return static_cast<int>(tables_.size()); }
    int keyBits() const { return keyBits_; }
    std::uint32_t Key(std::size_t table, const Descriptor& d) const;
    struct Run {
        const std::uint32_t* begin;
        const std::uint32_t* end;
        std::size_t size() const { return static_cast<std::size_t>(end - begin); }
    };
    struct Bucket {
        Run main, recent;
        std::size_t size() const { return main.size() + recent.size(); }
    };
    Bucket Find(std::size_t table, std::uint32_t key) const;
    std::size_t memoryBytes() const;

    static std::uint32_t SlotOf(std::uint32_t entry) { return entry >> 16; }
    static std::uint32_t FeatureOf(std::uint32_t entry) { return entry & (kMaxFeatures - 1); }

private:
    static std::uint32_t SuffixOf(std::uint32_t entry) { return (entry >> kFeatureBits) & 63u; }

    struct Part {
        std::vector<std::uint32_t> entries;     // sorted by key; equal keys in order of insertion
        std::vector<std::uint32_t> blockStart;  // per block of keys sharing their high bits, plus the end
    };
    struct Table {
        std::vector<std::uint8_t> bits;  // which descriptor bits make the key, low bit first
        Part main, recent;
    };
    Run Lookup(const Part& part, std::uint32_t key) const;
    Part Merge(const Part& a, const Part& b) const;  // a's entries first among equal keys
    void Filter(Part& part, std::uint32_t slot) const;

    int keyBits_;
    int suffixBits_;
    std::vector<Table> tables_;
};

// Hot loops built twice, with and without the popcount instruction, picked at load time: Debian's
// baseline x86-64 has none and its software fallback costs several times more.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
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
