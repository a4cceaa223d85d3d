#include "sdk/ar/Recognizer.h"

#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

#include "sdk/ar/detail/OrbFeatures.h"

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

// Ratio-tested nearest neighbours of the frame's descriptors among one target's.
VELLORA_AR_POPCOUNT_CLONES std::vector<Match> MatchAgainst(const detail::Features& frame,
                                                           const detail::Features& target,
                                                           const TrackingOptions& o) {
    std::vector<Match> matches;
    for (std::size_t i = 0; i < frame.descriptors.size(); ++i) {
        int best = std::numeric_limits<int>::max(), second = best, bestIndex = -1;
        const auto& d = frame.descriptors[i];
        for (std::size_t j = 0; j < target.descriptors.size(); ++j) {
            const int h = detail::Hamming(d, target.descriptors[j]);
            if (h < best) {
                second = best;
                best = h;
                bestIndex = static_cast<int>(j);
            } else if (h < second) {
                second = h;
            }
        }
        if (bestIndex >= 0 && best <= o.matchMaxDistance && best < o.ratio * second) {
            matches.push_back({static_cast<int>(i), bestIndex});
        }
    }
    // One frame feature per target feature: keep the first, the rest would only add outliers.
    std::vector<char> used(target.descriptors.size(), 0);
    std::erase_if(matches,
                  [&](const Match& m) { return std::exchange(used[std::size_t(m.target)], 1) != 0; });
    return matches;
}

// Each frame descriptor votes for the target of its nearest neighbour in the probed buckets.
VELLORA_AR_POPCOUNT_CLONES std::vector<int> Vote(const detail::Features& frame,
                                                 const detail::TargetStore& store,
                                                 const std::vector<char>& skip, const TrackingOptions& o) {
    std::vector<int> votes(store.slots.size(), 0);
    const auto& index = store.index;
    const int bits = index.keyBits();
    for (const auto& d : frame.descriptors) {
        int best = o.voteMaxDistance + 1;
        std::uint32_t bestSlot = 0;
        for (std::size_t t = 0; t < std::size_t(index.tables()); ++t) {
            const std::uint32_t key = index.Key(t, d);
            for (int flip = -1; flip < (o.lshProbeNeighbours ? bits : 0); ++flip) {
                const auto& bucket = index.Bucket(t, flip < 0 ? key : key ^ (1u << flip));
                if (static_cast<int>(bucket.size()) > o.lshMaxBucket) continue;
                for (std::uint32_t e : bucket) {
                    const std::uint32_t slot = detail::LshIndex::SlotOf(e);
                    if (skip[slot]) continue;
                    const int h = detail::Hamming(
                        d, store.slots[slot]->features.descriptors[detail::LshIndex::FeatureOf(e)]);
                    if (h < best) {
                        best = h;
                        bestSlot = slot;
                    }
                }
            }
        }
        if (best <= o.voteMaxDistance) ++votes[bestSlot];
    }
    return votes;
}

Homography ToHomography(const cv::Mat& h) {
    Homography out{};
    for (int i = 0; i < 9; ++i) out[std::size_t(i)] = h.at<double>(i / 3, i % 3);
    return out;
}

}  // namespace

std::vector<Detection> Recognizer::Recognize(const GrayImage& frame, const std::vector<int>& skipIds,
                                             RecognitionStats* stats) {
    RecognitionStats local;
    RecognitionStats& st = stats ? *stats : local;
    st = {};
    std::vector<Detection> detections;
    if (!frame.valid()) return detections;

    const TrackingOptions& o = impl_->database.options();
    const cv::Mat frameMat = detail::AsMat(frame);
    const detail::Features features =
        detail::ExtractOrb(frameMat, o.frameFeatures, o.frameLevels, o.scaleFactor, 1);
    st.frameFeatures = static_cast<int>(features.points.size());
    if (features.points.size() < 4) return detections;

    auto& store = impl_->database.store();
    std::shared_lock lock(store.mutex);
    std::vector<char> skip(store.slots.size(), 0);
    for (int id : skipIds) {
        if (auto it = store.slotOfId.find(id); it != store.slotOfId.end()) skip[it->second] = 1;
    }

    const std::vector<int> votes = Vote(features, store, skip, o);
    std::vector<std::uint32_t> candidates;
    for (std::uint32_t s = 0; s < votes.size(); ++s) {
        if (votes[s] >= o.minVotes) candidates.push_back(s);
    }
    std::sort(candidates.begin(), candidates.end(), [&](auto a, auto b) { return votes[a] > votes[b]; });
    if (static_cast<int>(candidates.size()) > o.maxCandidates)
        candidates.resize(std::size_t(o.maxCandidates));
    st.candidates = static_cast<int>(candidates.size());

    for (std::uint32_t slot : candidates) {
        const detail::Target& target = *store.slots[slot];
        const auto reject = [&](const std::string& why) {
            st.rejections.push_back(target.info.name + ": " + why);
        };
        const auto matches = MatchAgainst(features, target.features, o);
        if (static_cast<int>(matches.size()) < o.minMatches) {
            reject("too few matches (" + std::to_string(matches.size()) + ")");
            continue;
        }
        std::vector<cv::Point2f> from, to;
        for (const auto& m : matches) {
            const auto& t = target.features.points[std::size_t(m.target)];
            const auto& f = features.points[std::size_t(m.frame)];
            from.emplace_back(t.x, t.y);
            to.emplace_back(f.x, f.y);
        }
        std::vector<unsigned char> mask;
        const cv::Mat h = cv::findHomography(from, to, cv::USAC_MAGSAC, o.ransacThreshold, mask, 2000, 0.999);
        if (h.empty()) {
            reject("no homography");
            continue;
        }
        const int inliers = static_cast<int>(std::count(mask.begin(), mask.end(), 1));
        if (inliers < o.minInliers || inliers < o.minInlierRatio * static_cast<float>(matches.size())) {
            reject("too few inliers (" + std::to_string(inliers) + " of " + std::to_string(matches.size()) +
                   ")");
            continue;
        }
        Detection det;
        det.targetId = target.info.id;
        det.name = target.info.name;
        det.homography = ToHomography(h);
        if (o.refine) detail::RefineHomography(target, target.features.points, frameMat, o, det.homography);
        det.corners =
            ProjectRect(det.homography, float(target.info.imageWidth), float(target.info.imageHeight));
        if (const std::string bad = CheckQuad(det.corners, target.info.aspect(), o.quad); !bad.empty()) {
            reject(bad);
            continue;
        }
        det.inliers = inliers;
        det.matches = static_cast<int>(matches.size());
        for (std::size_t i = 0; i < mask.size(); ++i) {
            if (mask[i]) det.inlierTargetPoints.push_back({from[i].x, from[i].y});
        }
        detections.push_back(std::move(det));
    }
    std::sort(detections.begin(), detections.end(),
              [](const auto& a, const auto& b) { return a.inliers > b.inliers; });
    if (static_cast<int>(detections.size()) > o.maxDetections)
        detections.resize(std::size_t(o.maxDetections));
    return detections;
}

}  // namespace sdk::ar
