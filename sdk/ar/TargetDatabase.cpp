#include "sdk/ar/TargetDatabase.h"

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <random>

#include "sdk/ar/detail/OrbFeatures.h"

namespace sdk::ar {
namespace detail {

Features ExtractOrb(const cv::Mat& gray, int maxFeatures, int levels, float scaleFactor, int grid) {
    Features out;
    if (gray.empty() || maxFeatures <= 0) return out;
    grid = std::max(1, grid);
    // Over-detect, then thin per cell, so a few busy corners of the image cannot take every keypoint.
    const int detectCount = grid > 1 ? maxFeatures * 3 : maxFeatures;
    auto orb = cv::ORB::create(detectCount, scaleFactor, std::max(1, levels), 31, 0, 2, cv::ORB::HARRIS_SCORE,
                               31, 12);
    std::vector<cv::KeyPoint> keypoints;
    orb->detect(gray, keypoints);
    if (grid > 1 && static_cast<int>(keypoints.size()) > maxFeatures) {
        std::vector<std::vector<cv::KeyPoint>> cells(static_cast<std::size_t>(grid * grid));
        for (const auto& k : keypoints) {
            const int cx = std::clamp(int(k.pt.x * grid / gray.cols), 0, grid - 1);
            const int cy = std::clamp(int(k.pt.y * grid / gray.rows), 0, grid - 1);
            cells[static_cast<std::size_t>(cy * grid + cx)].push_back(k);
        }
        for (auto& cell : cells) {
            std::sort(cell.begin(), cell.end(),
                      [](const auto& a, const auto& b) { return a.response > b.response; });
        }
        std::vector<cv::KeyPoint> kept;
        for (std::size_t round = 0; static_cast<int>(kept.size()) < maxFeatures; ++round) {
            bool any = false;
            for (auto& cell : cells) {
                if (round < cell.size() && static_cast<int>(kept.size()) < maxFeatures) {
                    kept.push_back(cell[round]);
                    any = true;
                }
            }
            if (!any) break;
        }
        keypoints = std::move(kept);
    }
    cv::Mat descriptors;
    orb->compute(gray, keypoints, descriptors);
    if (descriptors.empty()) return out;
    const int n = std::min(descriptors.rows, 0xffff);
    out.points.reserve(static_cast<std::size_t>(n));
    out.descriptors.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        out.points.push_back(
            {keypoints[static_cast<std::size_t>(i)].pt.x, keypoints[static_cast<std::size_t>(i)].pt.y});
        std::memcpy(out.descriptors[static_cast<std::size_t>(i)].data(), descriptors.ptr(i), 32);
    }
    return out;
}

LshIndex::LshIndex(int tables, int keyBits) : keyBits_(std::clamp(keyBits, 4, 20)) {
    // Fixed seed: the same options give the same index, so recognition is reproducible.
    std::mt19937 rng(0x5eed);
    std::vector<std::uint16_t> all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i);
    for (int t = 0; t < std::max(1, tables); ++t) {
        std::shuffle(all.begin(), all.end(), rng);
        bits_.emplace_back(all.begin(), all.begin() + keyBits_);
        tables_.emplace_back(std::size_t(1) << keyBits_);
    }
}

std::uint32_t LshIndex::Key(std::size_t table, const Descriptor& d) const {
    std::uint32_t key = 0;
    const auto& bits = bits_[table];
    for (int b = 0; b < keyBits_; ++b) {
        const unsigned bit = bits[static_cast<std::size_t>(b)];
        key |= static_cast<std::uint32_t>((d[bit >> 6] >> (bit & 63)) & 1u) << b;
    }
    return key;
}

void LshIndex::Insert(std::uint32_t slot, const Features& features) {
    for (std::size_t t = 0; t < tables_.size(); ++t) {
        for (std::size_t i = 0; i < features.descriptors.size(); ++i) {
            tables_[t][Key(t, features.descriptors[i])].push_back(Entry(slot, static_cast<std::uint32_t>(i)));
        }
    }
}

void LshIndex::Erase(std::uint32_t slot, const Features& features) {
    for (std::size_t t = 0; t < tables_.size(); ++t) {
        for (const auto& d : features.descriptors) {
            auto& bucket = tables_[t][Key(t, d)];
            std::erase_if(bucket, [slot](std::uint32_t e) { return SlotOf(e) == slot; });
        }
    }
}

}  // namespace detail

namespace {
constexpr int kMinTargetFeatures = 20;
}

TargetDatabase::TargetDatabase(TrackingOptions options)
    : options_(options), store_(std::make_unique<detail::TargetStore>(options_)) {}

TargetDatabase::~TargetDatabase() = default;

Result<int> TargetDatabase::Add(const std::string& name, const GrayImage& image, float physicalWidth) {
    if (!image.valid()) return Result<int>::Fail("target '" + name + "': empty or malformed image");
    if (!(physicalWidth > 0)) return Result<int>::Fail("target '" + name + "': width must be positive");
    if (Find(name)) return Result<int>::Fail("target '" + name + "' already exists");

    // Features outside the lock: this is the slow part, and may run on a worker.
    cv::Mat gray = detail::AsMat(image);
    const double scale = std::min(1.0, double(options_.targetMaxSide) / std::max(image.width, image.height));
    cv::Mat work = gray;
    if (scale < 1.0) cv::resize(gray, work, cv::Size(), scale, scale, cv::INTER_AREA);
    auto target = std::make_unique<detail::Target>();
    target->features = detail::ExtractOrb(work, options_.targetFeatures, options_.targetLevels,
                                          options_.scaleFactor, options_.targetGrid);
    for (auto& p : target->features.points) p = {float(p.x / scale), float(p.y / scale)};
    const int count = static_cast<int>(target->features.points.size());
    if (count < kMinTargetFeatures) {
        return Result<int>::Fail("target '" + name + "': too little texture (" + std::to_string(count) +
                                 " features)");
    }
    target->info = {0, name, physicalWidth, image.width, image.height, count};
    target->imageScale = float(scale);
    target->image.width = work.cols;
    target->image.height = work.rows;
    target->image.bytes.assign(work.data, work.data + work.total());

    auto& s = *store_;
    std::unique_lock lock(s.mutex);
    for (const auto& t : s.slots) {
        if (t && t->info.name == name) return Result<int>::Fail("target '" + name + "' already exists");
    }
    std::uint32_t slot = 0;
    while (slot < s.slots.size() && s.slots[slot]) ++slot;
    if (slot > 0xffff) return Result<int>::Fail("target '" + name + "': database full");
    if (slot == s.slots.size()) s.slots.emplace_back();
    target->info.id = s.nextId++;
    const int id = target->info.id;
    s.index.Insert(slot, target->features);
    s.slotOfId[id] = slot;
    s.slots[slot] = std::move(target);
    return Result<int>::Ok(id);
}

bool TargetDatabase::Remove(int id) {
    auto& s = *store_;
    std::unique_lock lock(s.mutex);
    auto it = s.slotOfId.find(id);
    if (it == s.slotOfId.end()) return false;
    s.index.Erase(it->second, s.slots[it->second]->features);
    s.slots[it->second].reset();
    s.slotOfId.erase(it);
    return true;
}

bool TargetDatabase::Remove(const std::string& name) {
    const auto info = Find(name);
    return info && Remove(info->id);
}

std::optional<TargetInfo> TargetDatabase::Find(int id) const {
    auto& s = *store_;
    std::shared_lock lock(s.mutex);
    auto it = s.slotOfId.find(id);
    if (it == s.slotOfId.end()) return std::nullopt;
    return s.slots[it->second]->info;
}

std::optional<TargetInfo> TargetDatabase::Find(const std::string& name) const {
    auto& s = *store_;
    std::shared_lock lock(s.mutex);
    for (const auto& t : s.slots) {
        if (t && t->info.name == name) return t->info;
    }
    return std::nullopt;
}

std::vector<TargetInfo> TargetDatabase::Targets() const {
    auto& s = *store_;
    std::shared_lock lock(s.mutex);
    std::vector<TargetInfo> out;
    for (const auto& t : s.slots) {
        if (t) out.push_back(t->info);
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return out;
}

int TargetDatabase::size() const {
    auto& s = *store_;
    std::shared_lock lock(s.mutex);
    return static_cast<int>(s.slotOfId.size());
}

}  // namespace sdk::ar
