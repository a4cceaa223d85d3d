#include "sdk/ar/Recognizer.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "sdk/ar/detail/OrbFeatures.h"
#include "sdk/ar/detail/Photometric.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
// GCC 12 takes the intrinsics' deliberately undefined registers for uninitialised ones.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#define VELLORA_AR_AVX512_POPCOUNT 1
#else
#define VELLORA_AR_AVX512_POPCOUNT 0
#endif

namespace sdk::ar {

struct Recognizer::Impl {
    const TargetDatabase& database;
};

Recognizer::Recognizer(const TargetDatabase& database) : impl_(std::make_unique<Impl>(Impl{database})) {}
Recognizer::~Recognizer() = default;

namespace {

struct Match {
    int frame;
    int target;
};

// Which of a target's descriptors is nearest to one of the frame's, and whether it passes the ratio test
// against the nearest feature elsewhere on the target.
struct Nearest {
    int index = -1;
    int distance = std::numeric_limits<int>::max();
    bool distinct = false;
};

// The nearest of a target's descriptors and the nearest elsewhere on the target, offered distances one by
// one (a rival nearer than the best so far replaces it only if apart from it).
struct NearestSoFar {
    int best = std::numeric_limits<int>::max(), second = best, bestIndex = -1;

    template <typename Apart>
    void Offer(std::size_t j, int h, const Apart& apart) {
        if (h >= second) return;
        if (h < best) {
            if (bestIndex >= 0 && apart(std::size_t(bestIndex), j)) second = best;
            best = h;
            bestIndex = int(j);
        } else if (apart(std::size_t(bestIndex), j)) {
            second = h;
        }
    }
    Nearest Result(float ratio) const {
        Nearest r;
        r.index = bestIndex;
        r.distance = best;
        r.distinct = bestIndex >= 0 && float(best) < ratio * float(second);
        return r;
    }
};

template <typename Apart>
Nearest Scan(const std::uint16_t* distance, std::size_t n, float ratio, const Apart& apart) {
    NearestSoFar nearest;
    for (std::size_t j = 0; j < n; ++j) nearest.Offer(j, distance[j], apart);
    return nearest.Result(ratio);
}

template <typename Apart>
VELLORA_AR_POPCOUNT_CLONES Nearest NearestPortable(const detail::Descriptor& d, const detail::Descriptor* t,
                                                   std::size_t n, std::uint16_t* distance, float ratio,
                                                   const Apart& apart) {
    for (std::size_t j = 0; j < n; ++j) distance[j] = std::uint16_t(detail::Hamming(d, t[j]));
    return Scan(distance, n, ratio, apart);
}

#if VELLORA_AR_AVX512_POPCOUNT
// Eight descriptors at a time with AVX-512's popcount: matching a frame against a target is most of a
// verification's cost. distance must have room for n rounded up to 32.
template <typename Apart>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vpopcntdq"))) Nearest NearestAvx512(
    const detail::Descriptor& d, const detail::Descriptor* t, std::size_t n, std::uint16_t* distance,
    float ratio, const Apart& apart) {
    const __m512i dd = _mm512_broadcast_i64x4(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d.data())));
    // After the reductions below the eight sums come out as descriptors 0 2 1 3 4 6 5 7.
    const __m128i order = _mm_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15);
    std::size_t j = 0;
    for (; j + 8 <= n; j += 8) {
        const auto* p = reinterpret_cast<const __m512i*>(t + j);
        const __m512i p0 = _mm512_popcnt_epi64(_mm512_xor_si512(_mm512_loadu_si512(p), dd));
        const __m512i p1 = _mm512_popcnt_epi64(_mm512_xor_si512(_mm512_loadu_si512(p + 1), dd));
        const __m512i p2 = _mm512_popcnt_epi64(_mm512_xor_si512(_mm512_loadu_si512(p + 2), dd));
        const __m512i p3 = _mm512_popcnt_epi64(_mm512_xor_si512(_mm512_loadu_si512(p + 3), dd));
        const __m512i s01 = _mm512_add_epi64(_mm512_unpacklo_epi64(p0, p1), _mm512_unpackhi_epi64(p0, p1));
        const __m512i s23 = _mm512_add_epi64(_mm512_unpacklo_epi64(p2, p3), _mm512_unpackhi_epi64(p2, p3));
        const __m512i sum = _mm512_add_epi64(_mm512_shuffle_i64x2(s01, s23, _MM_SHUFFLE(2, 0, 2, 0)),
                                             _mm512_shuffle_i64x2(s01, s23, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i eight = _mm_shuffle_epi8(_mm512_cvtepi64_epi16(sum), order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(distance + j), eight);
    }
    for (; j < n; ++j) distance[j] = std::uint16_t(detail::Hamming(d, t[j]));
    // The scan as Scan's, 32 distances at a time: the second nearest only shrinks, so a block with none below
    // it changes nothing, and after the first few blocks nearly all are such.
    const std::size_t padded = (n + 31) / 32 * 32;
    for (std::size_t k = n; k < padded; ++k) distance[k] = 0xffff;
    NearestSoFar nearest;
    for (std::size_t k = 0; k < padded; k += 32) {
        const __m512i below = _mm512_set1_epi16(short(std::min(nearest.second, 0xffff)));
        for (__mmask32 m = _mm512_cmplt_epu16_mask(_mm512_loadu_si512(distance + k), below); m; m &= m - 1) {
            const std::size_t i = k + std::size_t(__builtin_ctz(m));
            nearest.Offer(i, distance[i], apart);
        }
    }
    return nearest.Result(ratio);
}

bool HasAvx512Popcount() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vpopcntdq");
    return has;
}
#endif

// Ratio-tested nearest neighbours of the frame's descriptors among one target's. The second nearest is the
// nearest elsewhere on the target: the same corner seen in a simulated steep view is no rival.
std::vector<Match> MatchAgainst(const detail::Features& frame, const detail::Features& target,
                                const TrackingOptions& o) {
    std::vector<Match> matches;
    constexpr float kSameCorner = 6;  // target px
    const auto apart = [&](std::size_t a, std::size_t b) {
        const auto& p = target.points[a];
        const auto& q = target.points[b];
        return std::abs(p.x - q.x) > kSameCorner || std::abs(p.y - q.y) > kSameCorner;
    };
    const std::size_t n = target.descriptors.size();
    std::vector<std::uint16_t> distance((n + 31) / 32 * 32 + 32);
#if VELLORA_AR_AVX512_POPCOUNT
    const bool wide = HasAvx512Popcount();
#endif
    for (std::size_t i = 0; i < frame.descriptors.size(); ++i) {
        const auto& d = frame.descriptors[i];
#if VELLORA_AR_AVX512_POPCOUNT
        const Nearest r =
            wide ? NearestAvx512(d, target.descriptors.data(), n, distance.data(), o.ratio, apart)
                 : NearestPortable(d, target.descriptors.data(), n, distance.data(), o.ratio, apart);
#else
        const Nearest r = NearestPortable(d, target.descriptors.data(), n, distance.data(), o.ratio, apart);
#endif
        if (r.index >= 0 && r.distance <= o.matchMaxDistance && r.distinct) {
            matches.push_back({static_cast<int>(i), r.index});
        }
    }
    // One frame feature per target feature: keep the first, the rest would only add outliers.
    std::vector<char> used(n, 0);
    std::erase_if(matches,
                  [&](const Match& m) { return std::exchange(used[std::size_t(m.target)], 1) != 0; });
    return matches;
}

// Frame descriptors [begin, end) each vote for the target of their nearest neighbour in the probed
// buckets. descriptorsOf[slot] is null for slots that take no votes.
VELLORA_AR_POPCOUNT_CLONES void VoteRange(const std::vector<detail::Descriptor>& frame, std::size_t begin,
                                          std::size_t end, const detail::LshIndex& index,
                                          const std::vector<const detail::Descriptor*>& descriptorsOf,
                                          std::size_t maxBucket, const TrackingOptions& o, int* votes) {
    // Flip -1 below stands for the exact key, and each further flip changes one bit of it. A
    // 12-bit key thus probes 13 buckets per table with neighbours on, and 1 with them off.
    const int flips = o.lshProbeNeighbours ? index.keyBits() : 0;
    // Neighbours are gathered (and fetched from memory) before any is compared: with many targets their
    // descriptors are spread over megabytes, and waiting for each in turn would cost most of the time.
    std::vector<const detail::Descriptor*> near;
    // Runs parallel to near: entry k names the slot that descriptor k belongs to.
    std::vector<std::uint32_t> nearSlot;
    for (std::size_t i = begin; i < end; ++i) {
        const auto& d = frame[i];
        near.clear();
        nearSlot.clear();
        for (std::size_t t = 0; t < std::size_t(index.tables()); ++t) {
            const std::uint32_t key = index.Key(t, d);
            for (int flip = -1; flip < flips; ++flip) {
                const auto bucket = index.Find(t, flip < 0 ? key : key ^ (1u << flip));
                if (bucket.size() > maxBucket) continue;
                // A bucket comes as two separate runs of entries, and both have to be scanned to
                // see all of it.
                for (const auto& run : {bucket.main, bucket.recent}) {
                    for (const std::uint32_t* e = run.begin; e != run.end; ++e) {
                        const std::uint32_t slot = detail::LshIndex::SlotOf(*e);
                        const detail::Descriptor* of = descriptorsOf[slot];
                        if (!of) continue;
                        // An index entry packs a slot and a feature number; the number is an
                        // offset into that slot's contiguous descriptors.
                        const detail::Descriptor* n = of + detail::LshIndex::FeatureOf(*e);
                        __builtin_prefetch(n);
                        near.push_back(n);
                        nearSlot.push_back(slot);
                    }
                }
            }
        }
        // Starting one above the limit means only a distance within voteMaxDistance can win, and a
        // feature with no neighbours casts no vote. A descriptor gathered from several tables does
        // no harm, because each frame feature adds at most one vote, for its nearest neighbour. On
        // a tie the first one gathered wins.
        int best = o.voteMaxDistance + 1;
        std::uint32_t bestSlot = 0;
        for (std::size_t k = 0; k < near.size(); ++k) {
            const int h = detail::Hamming(d, *near[k]);
            if (h < best) {
                best = h;
                bestSlot = nearSlot[k];
            }
        }
        if (best <= o.voteMaxDistance) ++votes[bestSlot];
    }
}

// Votes per slot, spread over OpenCV's threads when it has more than one.
std::vector<int> Vote(const detail::Features& frame, const detail::TargetStore& store,
                      const std::vector<char>& skip, std::size_t maxBucket, const TrackingOptions& o) {
    const std::size_t slots = store.slots.size();
    // These are raw pointers into the store's targets, valid only while the caller holds the
    // store's lock, as Recognize does.
    std::vector<const detail::Descriptor*> descriptorsOf(slots, nullptr);
    for (std::size_t s = 0; s < slots; ++s) {
        if (store.slots[s] && !skip[s]) descriptorsOf[s] = store.slots[s]->features.descriptors.data();
    }
    const std::size_t n = frame.descriptors.size();
    // Small inputs are not worth splitting: 60 descriptors give one chunk and run directly below,
    // while 500 allow up to 8, cut to 4 when OpenCV has 4 threads.
    const std::size_t chunks =
        std::min<std::size_t>(std::size_t(std::max(1, cv::getNumThreads())), n / 64 + 1);
    std::vector<int> votes(slots, 0);
    if (chunks <= 1) {
        VoteRange(frame.descriptors, 0, n, store.index, descriptorsOf, maxBucket, o, votes.data());
        return votes;
    }
    // Each chunk counts into its own vector, so the threads need no atomics or locks; the counts
    // are added up once all are done.
    std::vector<std::vector<int>> partial(chunks, std::vector<int>(slots, 0));
    cv::parallel_for_(cv::Range(0, int(chunks)), [&](const cv::Range& r) {
        for (int c = r.start; c < r.end; ++c) {
            // Neighbouring chunks compute their common border with the same formula, so there are
            // no gaps or overlaps: 10 descriptors in 3 chunks split at 0, 3, 6 and 10.
            VoteRange(frame.descriptors, n * std::size_t(c) / chunks, n * std::size_t(c + 1) / chunks,
                      store.index, descriptorsOf, maxBucket, o, partial[std::size_t(c)].data());
        }
    });
    for (const auto& p : partial) {
        for (std::size_t s = 0; s < slots; ++s) votes[s] += p[s];
    }
    return votes;
}

Homography ToHomography(const cv::Mat& h) {
    Homography out{};
    // Reads row by row, so i = 5 is row 1, column 2. The matrix has to hold doubles, as at<double>
    // does not convert.
    for (int i = 0; i < 9; ++i) out[std::size_t(i)] = h.at<double>(i / 3, i % 3);
    return out;
}

// One candidate's verification: a detection, or why there is none.
struct Verdict {
    std::optional<Detection> detection;
    std::string rejection;
};

// Homographies are fitted in the pixels features were found in (work); toFrame maps those to the frame's.
Verdict Verify(const detail::Target& target, const detail::Features& features, const cv::Matx33d& toFrame,
               const cv::Mat& frame, const TrackingOptions& o) {
    Verdict v;
    const auto matches = MatchAgainst(features, target.features, o);
    if (static_cast<int>(matches.size()) < o.minMatches) {
        v.rejection = "too few matches (" + std::to_string(matches.size()) + ")";
        return v;
    }
    std::vector<cv::Point2f> from, to;
    for (const auto& m : matches) {
        const auto& t = target.features.points[std::size_t(m.target)];
        const auto& f = features.points[std::size_t(m.frame)];
        from.emplace_back(t.x, t.y);
        to.emplace_back(f.x, f.y);
    }
    std::vector<unsigned char> mask;
    // Most candidates are no more than chance matches: a plain RANSAC turns those away at a fraction of the
    // cost of the careful fit below.
    {
        cv::UsacParams plain;
        plain.confidence = 0.995;
        plain.isParallel = false;
        plain.loMethod = cv::LOCAL_OPTIM_NULL;
        plain.maxIterations = 2000;
        plain.sampler = cv::SAMPLING_UNIFORM;
        plain.score = cv::SCORE_METHOD_MSAC;
        plain.threshold = o.ransacThreshold;
        const cv::Mat quick = cv::findHomography(from, to, mask, plain);
        const int found = quick.empty() ? 0 : static_cast<int>(std::count(mask.begin(), mask.end(), 1));
        if (found < o.minInliers * 3 / 4) {
            v.rejection = "too few inliers (" + std::to_string(found) + " of " +
                          std::to_string(matches.size()) + ", quick)";
            return v;
        }
    }
    const cv::Mat h = cv::findHomography(from, to, cv::USAC_MAGSAC, o.ransacThreshold, mask, 2000, 0.999);
    if (h.empty()) {
        v.rejection = "no homography";
        return v;
    }
    const int inliers = static_cast<int>(std::count(mask.begin(), mask.end(), 1));
    if (inliers < o.minInliers || inliers < o.minInlierRatio * static_cast<float>(matches.size())) {
        v.rejection =
            "too few inliers (" + std::to_string(inliers) + " of " + std::to_string(matches.size()) + ")";
        return v;
    }
    std::vector<cv::Point2f> inlierPoints;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        if (mask[i]) inlierPoints.push_back(from[i]);
    }
    std::vector<cv::Point2f> hull;
    cv::convexHull(inlierPoints, hull);
    const float coverage =
        float(cv::contourArea(hull) / (double(target.info.imageWidth) * double(target.info.imageHeight)));
    if (coverage < o.minInlierCoverage) {
        v.rejection = "inliers cover too little of it (" + std::to_string(int(coverage * 100)) + "%)";
        return v;
    }
    Detection det;
    det.coverage = coverage;
    det.targetId = target.info.id;
    det.name = target.info.name;
    det.homography = ToHomography(cv::Mat(toFrame * cv::Matx33d(h)));
    const cv::Mat kept = detail::KeptImage(target);
    const detail::AlignParams align{.window = o.lkWindow,
                                    .levels = 2,
                                    .maxPoints = o.refinePoints,
                                    .minPoints = o.minInliers,
                                    .threshold = o.refineThreshold,
                                    .iterations = o.lkIterations,
                                    .epsilon = o.lkEpsilon,
                                    .maxZoom = o.alignMaxZoom};
    if (o.refine) {
        detail::AlignToTarget(target, kept, target.features.points, frame, align, det.homography);
    }
    det.corners = ProjectRect(det.homography, float(target.info.imageWidth), float(target.info.imageHeight));
    if (std::string bad = CheckQuad(det.corners, target.info.aspect(), o.quad); !bad.empty()) {
        v.rejection = std::move(bad);
        return v;
    }
    if (o.photometricCheck && !kept.empty()) {
        const detail::PhotometricParams params = detail::CheckParams(o, o.checkMinAgreeing, o.keptImageSide);
        detail::PhotometricParams shifted = params;  // costs more: only for the alignment kept
        shifted.shiftSearch = o.checkShiftSearch;
        detail::PhotometricResult check =
            detail::CheckPhotometric(target, kept, det.homography, frame, params);
        if (o.denseRefine && (!check.passed || check.meanNcc < o.denseBelowNcc)) {
            Homography dense = det.homography;
            if (detail::AlignDense(target, kept, frame, o.denseMaxSide, o.denseIterations, dense)) {
                if (o.refine)
                    detail::AlignToTarget(target, kept, target.features.points, frame, align, dense);
                const Quad corners =
                    ProjectRect(dense, float(target.info.imageWidth), float(target.info.imageHeight));
                const auto again = detail::CheckPhotometric(target, kept, dense, frame, params);
                if (again.passed && (!check.passed || again.meanNcc > check.meanNcc) &&
                    CheckQuad(corners, target.info.aspect(), o.quad).empty()) {
                    det.homography = dense;
                    det.corners = corners;
                    check = again;
                }
            }
        }
        if (!check.passed) {
            v.rejection = "photometric check (" + std::to_string(check.agreeing) + " of " +
                          std::to_string(check.cells) + " cells agree)";
            return v;
        }
        if (shifted.shiftSearch > 0)
            check = detail::CheckPhotometric(target, kept, det.homography, frame, shifted);
        // Off at the corners: moved where the cells line up and aligned again from there, once.
        if (check.passed && check.cornerShift > o.checkMaxCornerShift) {
            Homography moved = ToHomography(cv::Mat(cv::Matx33d(det.homography.data()) * check.correction));
            if (o.refine) detail::AlignToTarget(target, kept, target.features.points, frame, align, moved);
            const Quad corners =
                ProjectRect(moved, float(target.info.imageWidth), float(target.info.imageHeight));
            const auto again = detail::CheckPhotometric(target, kept, moved, frame, shifted);
            if (again.passed && again.cornerShift <= o.checkMaxCornerShift &&
                CheckQuad(corners, target.info.aspect(), o.quad).empty()) {
                det.homography = moved;
                det.corners = corners;
                check = again;
            }
        }
        if (!check.passed || check.cornerShift > o.checkMaxCornerShift) {
            v.rejection =
                "the cells line up elsewhere (corners " + std::to_string(int(check.cornerShift)) + " px off)";
            return v;
        }
        if (coverage < o.lowInlierCoverage && inliers < o.lowCoverageMinInliers &&
            check.share() < o.lowCoverageMinAgreeing) {
            v.rejection = "inliers cover little and the pixels agree too little (" +
                          std::to_string(check.agreeing) + " of " + std::to_string(check.cells) + " cells)";
            return v;
        }
        det.agreement = check.share();
    }
    det.inliers = inliers;
    det.matches = static_cast<int>(matches.size());
    for (std::size_t i = 0; i < mask.size(); ++i) {
        if (mask[i]) det.inlierTargetPoints.push_back({from[i].x, from[i].y});
    }
    v.detection = std::move(det);
    return v;
}

}  // namespace

std::vector<Detection> Recognizer::Recognize(const GrayImage& frame, const std::vector<int>& skipIds,
                                             RecognitionStats* stats) {
    return Recognize(frame, skipIds, {}, stats);
}

std::vector<Detection> Recognizer::Recognize(const GrayImage& frame, const std::vector<int>& skipIds,
                                             const std::vector<Quad>& ignore, RecognitionStats* stats) {
    RecognitionStats local;
    RecognitionStats& st = stats ? *stats : local;
    st = {};
    std::vector<Detection> detections;
    if (!frame.valid()) return detections;

    const TrackingOptions& o = impl_->database.options();
    const cv::Mat frameMat = detail::AsMat(frame);
    // Large frames are searched at a smaller size: features cost with the pixels, and what they find is
    // sharpened on the full frame afterwards.
    const double scale = o.frameMaxSide > 0
                             ? std::min(1.0, double(o.frameMaxSide) / std::max(frame.width, frame.height))
                             : 1.0;
    cv::Mat work = frameMat;
    if (scale < 1.0) cv::resize(frameMat, work, cv::Size(), scale, scale, cv::INTER_AREA);
    const double shift = 0.5 / scale - 0.5;
    const cv::Matx33d toFrame(1 / scale, 0, shift, 0, 1 / scale, shift, 0, 0, 1);
    cv::Mat mask;
    if (!ignore.empty()) {
        mask = cv::Mat(work.size(), CV_8UC1, cv::Scalar(255));
        for (const Quad& q : ignore) {
            std::vector<cv::Point> outline;
            for (const auto& c : q) {
                if (!std::isfinite(c.x) || !std::isfinite(c.y)) break;
                outline.emplace_back(int(std::lround((c.x + 0.5) * scale - 0.5)),
                                     int(std::lround((c.y + 0.5) * scale - 0.5)));
            }
            if (outline.size() == 4) cv::fillConvexPoly(mask, outline, cv::Scalar(0));
        }
    }
    auto& store = impl_->database.store();
    std::shared_lock lock(store.mutex);
    std::vector<char> skip(store.slots.size(), 0);
    for (int id : skipIds) {
        if (auto it = store.slotOfId.find(id); it != store.slotOfId.end()) skip[it->second] = 1;
    }
    // Buckets that hold a large share of all targets say little about any one of them.
    const std::size_t maxBucket = std::max<std::size_t>(
        std::size_t(std::max(0, o.lshMaxBucket)),
        std::size_t(std::max(0.0f, o.lshMaxBucketShare) * float(store.slotOfId.size())));

    // One search: the features of `image` (toFrame maps its px to the frame's) vote, and the best
    // candidates are verified.
    const auto search = [&](const cv::Mat& image, const cv::Mat& where, const cv::Matx33d& imageToFrame,
                            int count, int levels, int maxCandidates) {
        const detail::Features features =
            detail::ExtractOrb(image, count, levels, o.scaleFactor, o.frameGrid, where);
        st.frameFeatures += static_cast<int>(features.points.size());
        if (features.points.size() < 4) return;
        const std::vector<int> votes = Vote(features, store, skip, maxBucket, o);
        std::vector<std::uint32_t> candidates;
        for (std::uint32_t s = 0; s < votes.size(); ++s) {
            if (votes[s] >= o.minVotes) candidates.push_back(s);
        }
        std::sort(candidates.begin(), candidates.end(), [&](auto a, auto b) { return votes[a] > votes[b]; });
        if (stats) {
            auto& voted = st.votes.emplace_back();
            for (std::uint32_t s = 0; s < votes.size(); ++s) {
                if (votes[s] > 0) voted.emplace_back(store.slots[s]->info.id, votes[s]);
            }
            std::sort(voted.begin(), voted.end(),
                      [](const auto& a, const auto& b) { return a.second > b.second; });
        }
        if (static_cast<int>(candidates.size()) > maxCandidates)
            candidates.resize(std::size_t(std::max(0, maxCandidates)));
        st.candidates += static_cast<int>(candidates.size());

        std::vector<Verdict> verdicts(candidates.size());
        cv::parallel_for_(cv::Range(0, int(candidates.size())), [&](const cv::Range& r) {
            for (int i = r.start; i < r.end; ++i) {
                const std::size_t c = std::size_t(i);
                verdicts[c] = Verify(*store.slots[candidates[c]], features, imageToFrame, frameMat, o);
            }
        });
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            if (verdicts[c].detection) {
                detections.push_back(std::move(*verdicts[c].detection));
            } else {
                st.rejections.push_back(store.slots[candidates[c]]->info.name + ": " + verdicts[c].rejection);
            }
        }
    };
    search(work, mask, toFrame, o.frameFeatures, o.frameLevels, o.maxCandidates);
    // Nothing found: the whole frame once more, enlarged, for markers too small on screen for the target's
    // coarsest features; only its finest levels, which the first search did not have. All of it every time,
    // so that what a frame shows is found in that frame whatever came before.
    const double up = o.upscaleFactor;
    if (detections.empty() && up > 1) {
        cv::Mat enlarged, enlargedMask;
        cv::resize(work, enlarged, cv::Size(), up, up, cv::INTER_LINEAR);
        if (!mask.empty()) cv::resize(mask, enlargedMask, enlarged.size(), 0, 0, cv::INTER_NEAREST);
        const double back = 0.5 / up - 0.5;  // enlarged px -> work px keeps pixel centres
        const cv::Matx33d toWork(1 / up, 0, back, 0, 1 / up, back, 0, 0, 1);
        search(enlarged, enlargedMask, toFrame * toWork, o.upscaleFeatures, o.upscaleLevels,
               o.upscaleCandidates);
    }
    std::stable_sort(detections.begin(), detections.end(),
                     [](const auto& a, const auto& b) { return a.inliers > b.inliers; });
    // Two targets cannot both be where the view shows one: of finds covering much the same part of the frame
    // (another part of the same picture, say) only the best supported stands.
    const auto outline = [](const Quad& q) {
        std::vector<cv::Point2f> p;
        for (const auto& c : q) p.emplace_back(c.x, c.y);
        return p;
    };
    std::vector<Detection> kept;
    for (auto& d : detections) {
        const auto mine = outline(d.corners);
        const double area = cv::contourArea(mine);
        bool covered = false;
        for (const auto& k : kept) {
            const auto theirs = outline(k.corners);
            std::vector<cv::Point2f> common;
            const double overlap = cv::intersectConvexConvex(mine, theirs, common);
            if (overlap > 0.5 * std::min(area, cv::contourArea(theirs))) covered = true;
        }
        if (covered) {
            st.rejections.push_back(d.name + ": where a better supported target was found");
        } else {
            kept.push_back(std::move(d));
        }
    }
    detections = std::move(kept);
    if (static_cast<int>(detections.size()) > o.maxDetections)
        detections.resize(std::size_t(std::max(0, o.maxDetections)));
    return detections;
}

std::optional<Detection> Recognizer::Find(const GrayImage& frame, int targetId, const Quad& around) {
    if (!frame.valid()) return std::nullopt;
    const TrackingOptions& o = impl_->database.options();
    const cv::Mat frameMat = detail::AsMat(frame);
    // The outline and a quarter of its size around it: where the target is if the outline is near.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& c : around) {
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return std::nullopt;
        x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
    }
    const float margin = 0.25f * std::max(x1 - x0, y1 - y0) + 16;
    const cv::Rect roi = cv::Rect(cv::Point(int(std::floor(x0 - margin)), int(std::floor(y0 - margin))),
                                  cv::Point(int(std::ceil(x1 + margin)), int(std::ceil(y1 + margin)))) &
                         cv::Rect(0, 0, frameMat.cols, frameMat.rows);
    if (roi.width < 32 || roi.height < 32) return std::nullopt;
    const detail::Features features =
        detail::ExtractOrb(frameMat(roi), o.frameFeatures, o.frameLevels, o.scaleFactor, o.frameGrid);
    if (features.points.size() < 4) return std::nullopt;
    const cv::Matx33d toFrame(1, 0, roi.x, 0, 1, roi.y, 0, 0, 1);
    auto& store = impl_->database.store();
    std::shared_lock lock(store.mutex);
    const auto it = store.slotOfId.find(targetId);
    if (it == store.slotOfId.end()) return std::nullopt;
    return Verify(*store.slots[it->second], features, toFrame, frameMat, o).detection;
}

}  // namespace sdk::ar
