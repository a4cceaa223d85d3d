/*
 * Turns reference images into ORB features and keeps them where a frame's descriptors can look
 * them up. Adding runs in two steps: Prepare does the slow image work without holding the store's
 * lock during extraction, and Insert then takes the lock exclusively to give the target a slot, an
 * id and its index entries. The index holds several hash tables, each keyed by its own random
 * choice of descriptor bits, and its entries name targets by slot, not by id. Slots, id map and
 * index therefore change together under the exclusive lock, while lookups of target info share it.
 */
#include "sdk/ar/TargetDatabase.h"

#include <opencv2/features2d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <random>

#include "sdk/ar/RecognitionThreads.h"
#include "sdk/ar/detail/OrbFeatures.h"

namespace sdk::ar {
namespace detail {

// An empty image, a limit of zero or an image without usable keypoints gives empty Features.
// Points and descriptors stay parallel: element i of one belongs to element i of the other.
Features ExtractOrb(const cv::Mat& gray, int maxFeatures, int levels, float scaleFactor, int grid,
                    const cv::Mat& mask, int edge) {
    Features out;
    if (gray.empty() || maxFeatures <= 0) return out;
    grid = std::max(1, grid);
    // Over-detect, then thin per cell, so a few busy corners of the image cannot take every keypoint.
    const int detectCount = grid > 1 ? maxFeatures * 3 : maxFeatures;
    // Two-point comparisons (the 2) make descriptors whose distance is the plain count of
    // differing bits. The last argument is the FAST threshold; 12 is below OpenCV's default of 20
    // and lets weaker corners through.
    auto orb = cv::ORB::create(detectCount, scaleFactor, std::max(1, levels), std::max(1, edge), 0, 2,
                               cv::ORB::HARRIS_SCORE, 31, 12);
    std::vector<cv::KeyPoint> keypoints;
    orb->detect(gray, keypoints, mask);
    if (grid > 1 && static_cast<int>(keypoints.size()) > maxFeatures) {
        std::vector<std::vector<cv::KeyPoint>> cells(static_cast<std::size_t>(grid * grid));
        for (const auto& k : keypoints) {
            // The clamp keeps a keypoint on the far edge inside the last cell, since an index
            // equal to grid would run past the row.
            const int cx = std::clamp(int(k.pt.x * grid / gray.cols), 0, grid - 1);
            const int cy = std::clamp(int(k.pt.y * grid / gray.rows), 0, grid - 1);
            cells[static_cast<std::size_t>(cy * grid + cx)].push_back(k);
        }
        for (auto& cell : cells) {
            std::sort(cell.begin(), cell.end(),
                      [](const auto& a, const auto& b) { return a.response > b.response; });
        }
        std::vector<cv::KeyPoint> kept;
        // Each round takes the next strongest keypoint of every cell that still has one. With
        // maxFeatures 500 and grid 4, up to 1500 are detected; if all 16 cells are full, 31 rounds
        // keep 496 and the next round ends after four cells.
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
    // compute may drop or reorder keypoints, so positions are read from the vector only after this
    // call; taken earlier, they could belong to other descriptor rows.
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

std::size_t Target::memoryBytes() const {
    return sizeof(Target) + info.name.capacity() + features.points.capacity() * sizeof(engine::Vector2) +
           features.descriptors.capacity() * sizeof(Descriptor) + keptImage.capacity();
}

// suffixBits_ is computed from keyBits_, so keyBits_ must be declared first in the class. A key's
// high bits choose a block, and its low suffixBits_ bits are stored in the entry itself.
LshIndex::LshIndex(int tables, int keyBits)
    : keyBits_(std::clamp(keyBits, 4, 20)), suffixBits_(std::min(kSuffixBits, keyBits_)) {
    // Fixed seed: the same options give the same index, so recognition is reproducible.
    std::mt19937 rng(0x5eed);
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    // With 16 key bits and a 4-bit suffix, say, there would be 4096 blocks. blockStart has one
    // element more, so that block b is always the range from blockStart[b] to blockStart[b + 1].
    const std::size_t blocks = std::size_t(1) << (keyBits_ - suffixBits_);
    for (int t = 0; t < std::max(1, tables); ++t) {
        std::shuffle(all.begin(), all.end(), rng);
        Table table;
        // The front of a shuffled permutation gives distinct bit positions, so no key bit is
        // wasted on a repeat.
        table.bits.assign(all.begin(), all.begin() + keyBits_);
        table.main.blockStart.assign(blocks + 1, 0);
        table.recent.blockStart.assign(blocks + 1, 0);
        tables_.push_back(std::move(table));
    }
}

// Gathers the table's sampled bits into a number, the first sampled bit lowest. Bit 130, for
// example, is bit 2 of word 2. Descriptors share a key only if they agree on every sampled bit, so
// near matches that differ in one table may still meet in another.
std::uint32_t LshIndex::Key(std::size_t table, const Descriptor& d) const {
    std::uint32_t key = 0;
    const auto& bits = tables_[table].bits;
    for (int b = 0; b < keyBits_; ++b) {
        const unsigned bit = bits[static_cast<std::size_t>(b)];
        key |= static_cast<std::uint32_t>((d[bit >> 6] >> (bit & 63)) & 1u) << b;
    }
    return key;
}

// Binary searches one block for the run of entries with the key's suffix; the run is empty if
// there are none. This relies on blocks being sorted by suffix, which Insert, Merge and Filter
// preserve. The pointers go into part.entries and are valid only until that part changes.
LshIndex::Run LshIndex::Lookup(const Part& part, std::uint32_t key) const {
    const std::uint32_t block = key >> suffixBits_, suffix = key & ((1u << suffixBits_) - 1);
    const std::uint32_t* first = part.entries.data() + part.blockStart[block];
    const std::uint32_t* last = part.entries.data() + part.blockStart[block + 1];
    first = std::partition_point(first, last, [suffix](std::uint32_t e) { return SuffixOf(e) < suffix; });
    last = std::partition_point(first, last, [suffix](std::uint32_t e) { return SuffixOf(e) <= suffix; });
    return {first, last};
}

// An entry sits in either the main or the recent part, so a caller must read both runs to see all
// matches.
LshIndex::Bucket LshIndex::Find(std::size_t table, std::uint32_t key) const {
    const Table& t = tables_[table];
    return {Lookup(t.main, key), Lookup(t.recent, key)};
}

// Joins two parts block by block into a new one. Both must have the same number of blocks, each
// sorted by suffix.
LshIndex::Part LshIndex::Merge(const Part& a, const Part& b) const {
    Part out;
    out.blockStart.resize(a.blockStart.size());
    out.entries.reserve(a.entries.size() + b.entries.size());  // exact: no slack is left behind
    const auto bySuffix = [](std::uint32_t x, std::uint32_t y) { return SuffixOf(x) < SuffixOf(y); };
    for (std::size_t block = 0; block + 1 < a.blockStart.size(); ++block) {
        out.blockStart[block] = static_cast<std::uint32_t>(out.entries.size());
        std::merge(a.entries.begin() + a.blockStart[block], a.entries.begin() + a.blockStart[block + 1],
                   b.entries.begin() + b.blockStart[block], b.entries.begin() + b.blockStart[block + 1],
                   std::back_inserter(out.entries), bySuffix);
    }
    out.blockStart.back() = static_cast<std::uint32_t>(out.entries.size());
    return out;
}

// Compacts the part in place, keeping the order of the remaining entries, so blocks stay sorted.
// With block starts 0, 2, 5 and one entry removed from the first block, the starts become 0, 1, 4.
void LshIndex::Filter(Part& part, std::uint32_t slot) const {
    std::size_t write = 0;
    for (std::size_t block = 0; block + 1 < part.blockStart.size(); ++block) {
        // Both old bounds are read before this block's start is overwritten; the next block's
        // start is still the old one. write never passes i, so no unread entry is lost.
        const std::size_t first = part.blockStart[block], last = part.blockStart[block + 1];
        part.blockStart[block] = static_cast<std::uint32_t>(write);
        for (std::size_t i = first; i < last; ++i) {
            if (SlotOf(part.entries[i]) != slot) part.entries[write++] = part.entries[i];
        }
    }
    part.blockStart.back() = static_cast<std::uint32_t>(write);
    part.entries.resize(write);
    part.entries.shrink_to_fit();
}

// Descriptors beyond kMaxFeatures are not indexed. The slot must fit in 16 bits, because it fills
// the upper half of an entry.
void LshIndex::Insert(std::uint32_t slot, const std::vector<Descriptor>& descriptors) {
    const std::size_t n = std::min(descriptors.size(), kMaxFeatures);
    if (n == 0) return;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keyed(n);  // key, entry
    for (std::size_t t = 0; t < tables_.size(); ++t) {
        Table& table = tables_[t];
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t key = Key(t, descriptors[i]);
            const std::uint32_t suffix = key & ((1u << suffixBits_) - 1);
            // Slot on top, then suffix, then feature number. If kFeatureBits were 12, slot 3,
            // suffix 5 and feature 7 would pack to 3 * 65536 + 5 * 4096 + 7 = 217095.
            keyed[i] = {key, slot << 16 | suffix << kFeatureBits | static_cast<std::uint32_t>(i)};
        }
        // Sorting by key puts entries in block order and, within a block, in suffix order, as
        // Merge needs.
        std::sort(keyed.begin(), keyed.end());
        Part added;
        added.blockStart.assign(table.recent.blockStart.size(), 0);
        for (const auto& [key, entry] : keyed) {
            added.entries.push_back(entry);
            // Counted one place higher so that the running sum below yields starts: blocks of 2, 0
            // and 3 entries count as 0, 2, 0, 3 and sum to 0, 2, 2, 5.
            ++added.blockStart[(key >> suffixBits_) + 1];
        }
        for (std::size_t b = 1; b < added.blockStart.size(); ++b)
            added.blockStart[b] += added.blockStart[b - 1];
        table.recent = Merge(table.recent, added);
        // New entries collect in the small part so that not every insertion rewrites the large
        // one. With 8000 entries in main, 1000 recent ones stay and 1001 are merged. The first
        // insertion goes straight through, as main is empty.
        if (table.recent.entries.size() * 8 > table.main.entries.size()) {
            table.main = Merge(table.main, table.recent);
            // The emptied part keeps a full-length table of zeros, because Lookup and Merge index
            // it by block.
            table.recent = Part{{}, std::vector<std::uint32_t>(table.main.blockStart.size(), 0)};
        }
    }
}

// Passes over every entry of every table, so the cost grows with the whole index, not with the
// target removed.
void LshIndex::Erase(std::uint32_t slot) {
    for (Table& table : tables_) {
        Filter(table.main, slot);
        Filter(table.recent, slot);
    }
}

// Counts capacities, since that is what is allocated, and includes the object itself.
std::size_t LshIndex::memoryBytes() const {
    std::size_t bytes = sizeof(LshIndex) + tables_.capacity() * sizeof(Table);
    for (const Table& t : tables_) {
        bytes += t.bits.capacity();
        for (const Part* p : {&t.main, &t.recent}) {
            bytes += (p->entries.capacity() + p->blockStart.capacity()) * sizeof(std::uint32_t);
        }
    }
    return bytes;
}

}  // namespace detail

namespace {

// Compared with the features of the plain view only; simulated views do not help a poor image over
// it.
constexpr int kMinTargetFeatures = 20;

// Smaller and smaller (lower quality first, then fewer pixels) until it fits keptImageBytes.
void KeepImage(const cv::Mat& gray, const TrackingOptions& o, detail::Target& target) {
    // If encoding fails, or nothing fits before the side drops below 32, the target simply has no
    // kept image. A keptImageBytes of zero or less turns keeping off.
    const int longest = std::max(gray.cols, gray.rows);
    for (double side = o.keptImageSide; side >= 32 && o.keptImageBytes > 0; side *= 0.8) {
        const double keep = std::min(1.0, side / longest);
        cv::Mat kept = gray;
        if (keep < 1.0) cv::resize(gray, kept, cv::Size(), keep, keep, cv::INTER_AREA);
        for (int quality : {92, 85, 75}) {
            std::vector<std::uint8_t> bytes;
            if (!cv::imencode(".jpg", kept, bytes, {cv::IMWRITE_JPEG_QUALITY, quality})) return;
            if (bytes.size() <= std::size_t(o.keptImageBytes)) {
                target.keptImage.assign(bytes.begin(), bytes.end());  // exact size
                // Kept pixels per pixel of the original image, not of the reduced one used for
                // features.
                target.imageScale = float(keep);
                return;
            }
        }
    }
}

// The image's features as a steep view shows them (affine simulation): turned by angle degrees, then
// squeezed across by tilt (1/cos of the viewing angle), with their positions mapped back onto the image.
detail::Features SimulatedView(const cv::Mat& work, double tilt, double angle, int count,
                               const TrackingOptions& o) {
    const cv::Point2f centre(float(work.cols) / 2, float(work.rows) / 2);
    cv::Matx23d turn = cv::getRotationMatrix2D(centre, angle, 1.0);
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const cv::Point2d c : {cv::Point2d(0, 0), cv::Point2d(work.cols, 0),
                                cv::Point2d(work.cols, work.rows), cv::Point2d(0, work.rows)}) {
        const cv::Vec2d q = turn * cv::Vec3d(c.x, c.y, 1);
        x0 = std::min(x0, q[0]), x1 = std::max(x1, q[0]), y0 = std::min(y0, q[1]), y1 = std::max(y1, q[1]);
    }
    // Shifts the turned image so its bounding box starts at 0, 0; otherwise corners turned to
    // negative coordinates would be cut off.
    turn(0, 2) -= x0;
    turn(1, 2) -= y0;
    const cv::Size turnedSize(int(std::ceil(x1 - x0)), int(std::ceil(y1 - y0)));
    cv::Mat turned, inside;
    cv::warpAffine(work, turned, turn, turnedSize, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    // A white image warped the same way marks which pixels came from the target and which are
    // fill.
    cv::warpAffine(cv::Mat(work.size(), CV_8UC1, cv::Scalar(255)), inside, turn, turnedSize,
                   cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(0));
    // Blurred across before squeezing, as a camera sees a slanted surface (the affine-SIFT amount).
    const double sigma = 0.8 * std::sqrt(std::max(0.0, tilt * tilt - 1));
    if (sigma > 0.1) {
        // Wide enough for three sigmas each side: tilt 2 gives sigma 1.39 and k = 11. The kernel
        // is one row high, so detail along the other axis stays sharp.
        const int k = 2 * int(std::ceil(3 * sigma)) + 1;
        cv::GaussianBlur(turned, turned, cv::Size(k, 1), sigma, 0.01);
    }
    const int squeezedWidth = std::max(16, int(std::lround(turnedSize.width / tilt)));
    cv::Mat squeezed, mask;
    cv::resize(turned, squeezed, cv::Size(squeezedWidth, turnedSize.height), 0, 0, cv::INTER_AREA);
    cv::resize(inside, mask, squeezed.size(), 0, 0, cv::INTER_NEAREST);
    cv::erode(mask, mask, cv::Mat(), cv::Point(-1, -1), 4);  // keep descriptors off the black corners
    detail::Features f = detail::ExtractOrb(squeezed, count, o.targetLevels, o.scaleFactor,
                                            std::max(1, o.targetGrid / 2), mask, o.targetEdge);
    cv::Matx23d back;
    cv::invertAffineTransform(turn, back);
    // Taken from the real widths because of rounding and the minimum of 16: width 801 at tilt 2
    // becomes 401 columns, a factor of 1.9975 rather than 2.
    const double sx = double(turnedSize.width) / squeezedWidth;
    for (auto& p : f.points) {
        // The half pixels keep centres aligned: at a factor of 2, column 10 maps to 20.5, midway
        // between columns 20 and 21. The height was not squeezed, so y needs no scaling.
        const cv::Vec2d q = back * cv::Vec3d((p.x + 0.5) * sx - 0.5, p.y, 1);
        p = {float(q[0]), float(q[1])};
    }
    return f;
}

}  // namespace

// The store is built from the member options_, which must therefore be declared before store_.
TargetDatabase::TargetDatabase(TrackingOptions options)
    : options_(options), store_(std::make_unique<detail::TargetStore>(options_)) {
#if defined(VELLORA_SANITIZER_BUILD)
    ConfigureRecognitionThreads();  // one OpenCV thread, before any OpenCV work of the tests that skip the
                                    // session
#endif
}

TargetDatabase::~TargetDatabase() = default;

Result<int> TargetDatabase::Add(const std::string& name, const GrayImage& image, float physicalWidth) {
    auto prepared = Prepare(name, image, physicalWidth);
    if (!prepared) return Result<int>::Fail(prepared.error);
    return Insert(std::move(*prepared.value));
}

// Leaves the database unchanged and the id at 0 until Insert assigns one. The name check here only
// spares the extraction for an obvious duplicate; Insert's check decides.
Result<TargetDatabase::Prepared> TargetDatabase::Prepare(const std::string& name, const GrayImage& image,
                                                         float physicalWidth) const {
    using R = Result<Prepared>;
    if (!image.valid()) return R::Fail("target '" + name + "': empty or malformed image");
    // Written as a negated comparison so that NaN is refused too.
    if (!(physicalWidth > 0)) return R::Fail("target '" + name + "': width must be positive");
    if (Find(name)) return R::Fail("target '" + name + "' already exists");

    // Features outside the lock: this is the slow part, and may run on a worker.
    const cv::Mat gray = detail::AsMat(image);
    // Capped at 1, so small images are never enlarged.
    const double scale = std::min(1.0, double(options_.targetMaxSide) / std::max(image.width, image.height));
    cv::Mat work = gray;
    if (scale < 1.0) cv::resize(gray, work, cv::Size(), scale, scale, cv::INTER_AREA);
    auto target = std::make_shared<detail::Target>();
    const int maxFeatures = std::min(options_.targetFeatures, int(detail::LshIndex::kMaxFeatures));
    target->features = detail::ExtractOrb(work, maxFeatures, options_.targetLevels, options_.scaleFactor,
                                          options_.targetGrid, cv::Mat(), options_.targetEdge);
    // Taken before simulated views are appended, so info reports the plain view's features alone,
    // and these come first in the list.
    const int count = static_cast<int>(target->features.points.size());
    // Steep views: the same image's features as seen from the side, from a few directions.
    const std::pair<float, int> tilts[] = {{options_.simulatedTilt, options_.simulatedFeatures},
                                           {options_.simulatedSteepTilt, options_.simulatedSteepFeatures}};
    for (const auto& [tilt, perView] : tilts) {
        if (tilt <= 1 || count < kMinTargetFeatures) continue;
        for (int k = 0; k < options_.simulatedRotations; ++k) {
            auto& f = target->features;
            // All views share the index's limit per target, so the milder tilt, coming first, gets
            // room before the steep one.
            const int room = int(detail::LshIndex::kMaxFeatures) - static_cast<int>(f.points.size());
            if (room <= 0) break;
            // Four rotations give 0, 45, 90 and 135 degrees. Half a turn is enough, because
            // squeezing along a direction and along its opposite is the same, and ORB compensates
            // for rotation.
            const auto view = SimulatedView(work, tilt, 180.0 * k / options_.simulatedRotations,
                                            std::min(room, perView), options_);
            f.points.insert(f.points.end(), view.points.begin(), view.points.end());
            f.descriptors.insert(f.descriptors.end(), view.descriptors.begin(), view.descriptors.end());
        }
    }
    // Back to the image's pixels; resizing keeps pixel centres, not corners, in place.
    for (auto& p : target->features.points) p = detail::Unscale(p, scale);
    if (count < kMinTargetFeatures) {
        return R::Fail("target '" + name + "': too little texture (" + std::to_string(count) + " features)");
    }
    target->info = {0, name, physicalWidth, image.width, image.height, count};
    KeepImage(gray, options_, *target);
    return R::Ok(Prepared{std::move(target)});
}

// Meant to be called once per Prepared, as the target is moved out of it.
Result<int> TargetDatabase::Insert(Prepared prepared) {
    if (!prepared.target) return Result<int>::Fail("no prepared target");
    auto target = std::make_unique<detail::Target>(std::move(*prepared.target));
    const std::string name = target->info.name;
    auto& s = *store_;
    std::unique_lock lock(s.mutex);
    // Checked again under the exclusive lock, because another thread may have added the name since
    // Prepare looked.
    for (const auto& t : s.slots) {
        if (t && t->info.name == name) return Result<int>::Fail("target '" + name + "' already exists");
    }
    // Takes the lowest free slot, so removed targets' places are reused: with slots 0 and 2 in
    // use, the new target gets 1. The limit of 0xffff is the largest slot an index entry can hold.
    std::uint32_t slot = 0;
    while (slot < s.slots.size() && s.slots[slot]) ++slot;
    if (slot > 0xffff) return Result<int>::Fail("target '" + name + "': database full");
    if (slot == s.slots.size()) s.slots.emplace_back();
    // Ids count up while slots are reused, so an id kept after Remove does not reach the slot's
    // next occupant.
    target->info.id = s.nextId++;
    const int id = target->info.id;
    s.index.Insert(slot, target->features.descriptors);
    s.slotOfId[id] = slot;
    s.slots[slot] = std::move(target);
    return Result<int>::Ok(id);
}

bool TargetDatabase::Remove(int id) {
    auto& s = *store_;
    std::unique_lock lock(s.mutex);
    auto it = s.slotOfId.find(id);
    if (it == s.slotOfId.end()) return false;
    // Must happen before the slot can be reused, or the old entries would count for the new
    // target. The slot itself stays, empty, as the other entries refer to slots by position.
    s.index.Erase(it->second);
    s.slots[it->second].reset();
    s.slotOfId.erase(it);
    return true;
}

bool TargetDatabase::Remove(const std::string& name) {
    // Find releases its lock before Remove takes the exclusive one. If another thread removes the
    // target in between, the result is false.
    const auto info = Find(name);
    return info && Remove(info->id);
}

std::optional<TargetInfo> TargetDatabase::Find(int id) const {
    auto& s = *store_;
    std::shared_lock lock(s.mutex);
    auto it = s.slotOfId.find(id);
    if (it == s.slotOfId.end()) return std::nullopt;
    // A copy, so the caller can use it after the lock is released. The slot is never empty here,
    // since the id map and slots are updated together.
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
    // Slot order differs from id order once a slot is reused: if target 5 of 5, 6, 7 is removed
    // and 8 takes its place, the slots read 8, 6, 7.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return out;
}

std::size_t TargetDatabase::memoryBytes() const {
    auto& s = *store_;
    std::shared_lock lock(s.mutex);
    // The index's own size is subtracted because its memoryBytes already includes it.
    std::size_t bytes = sizeof(TargetDatabase) + sizeof(detail::TargetStore) - sizeof(detail::LshIndex) +
                        s.index.memoryBytes() + s.slots.capacity() * sizeof(s.slots[0]);
    for (const auto& t : s.slots) {
        if (t) bytes += t->memoryBytes();
    }
    // The map's nodes (next pointer and value) and bucket array.
    bytes += s.slotOfId.size() * (sizeof(void*) + sizeof(decltype(s.slotOfId)::value_type)) +
             s.slotOfId.bucket_count() * sizeof(void*);
    return bytes;
}

int TargetDatabase::size() const {
    auto& s = *store_;
    std::shared_lock lock(s.mutex);
    // Counts the id map, since slots may contain empty places.
    return static_cast<int>(s.slotOfId.size());
}

}  // namespace sdk::ar
