// Recognition cost per 640x480 frame with 150 targets: the sdk's recognizer (ORB on the frame, votes
// through one LSH index over all targets, verification of the few best) against the plain pipeline
// (ORB on the frame, OpenCV BFMatcher knnMatch against each target in turn, homography for those with
// enough matches), side by side; plus one tracked frame.
//
//   build/bench/tracker_bench --benchmark_counters_tabular=true
//
// Rows /0 show a target (tilted 25 degrees, about 260 px wide); rows /1 show only clutter. Counter
// `correct` is 1 when the shown target (and nothing else) was found, or nothing on clutter.

#include <benchmark/benchmark.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <memory>

#include "sdk/ar/Recognizer.h"
#include "sdk/ar/TargetDatabase.h"
#include "sdk/ar/Tracker.h"

namespace {

constexpr int kTargets = 150;
constexpr int kShown = 77;

cv::Mat Clutter(std::uint64_t seed, int width, int height, int shapes) {
    cv::RNG rng(seed);
    cv::Mat im(height, width, CV_8UC1);
    for (int y = 0; y < height; ++y) im.row(y).setTo(40 + 150 * y / height);
    for (int i = 0; i < shapes; ++i) {
        const cv::Scalar v(rng.uniform(0, 256));
        const cv::Point p(rng.uniform(0, width), rng.uniform(0, height));
        switch (rng.uniform(0, 3)) {
            case 0:
                cv::rectangle(im, p, p + cv::Point(rng.uniform(6, width / 6), rng.uniform(6, height / 6)), v,
                              cv::FILLED);
                break;
            case 1:
                cv::circle(im, p, rng.uniform(3, height / 10), v, cv::FILLED);
                break;
            default:
                cv::line(im, p, p + cv::Point(rng.uniform(-30, 30), rng.uniform(-30, 30)), v,
                         rng.uniform(2, 5));
        }
    }
    return im;
}

sdk::ar::GrayImage ToGray(const cv::Mat& m) {
    sdk::ar::GrayImage g(m.cols, m.rows);
    for (int y = 0; y < m.rows; ++y) std::copy(m.ptr(y), m.ptr(y) + m.cols, g.bytes.begin() + y * m.cols);
    return g;
}

cv::Ptr<cv::ORB> Orb(int features, int levels) {
    return cv::ORB::create(features, 1.3f, levels, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31, 12);
}

struct Fixture {
    std::vector<cv::Mat> targets;
    sdk::ar::TargetDatabase database;
    std::vector<cv::Mat> plainDescriptors;  // per target, for the plain pipeline
    std::vector<std::vector<cv::KeyPoint>> plainKeypoints;
    cv::Mat frames[2];

    Fixture() {
        auto orb = Orb(500, 5);
        for (int k = 0; k < kTargets; ++k) {
            targets.push_back(Clutter(std::uint64_t(1000 + k), 400, 300, 260));
            database.Add("t" + std::to_string(k), ToGray(targets.back()), 0.4f);
            std::vector<cv::KeyPoint> kp;
            cv::Mat d;
            orb->detectAndCompute(targets.back(), cv::noArray(), kp, d);
            plainKeypoints.push_back(std::move(kp));
            plainDescriptors.push_back(d);
        }
        const cv::Mat background = Clutter(7, 640, 480, 180);
        // Yaw 25 degrees at 2 target widths, f = 500 px.
        const double yaw = 25 * CV_PI / 180, s = 1.0 / 400;
        const cv::Matx33d k(500, 0, 320, 0, 500, 240, 0, 0, 1);
        const cv::Matx33d m(std::cos(yaw) * s, 0, -std::cos(yaw) * 0.5 - 0 * s, 0, s, -150 * s,
                            -std::sin(yaw) * s, 0, std::sin(yaw) * 0.5 + 2.0);
        const cv::Matx33d h = k * m;
        cv::Mat warped, mask;
        cv::warpPerspective(targets[kShown], warped, cv::Mat(h), background.size());
        cv::warpPerspective(cv::Mat(targets[kShown].size(), CV_8UC1, cv::Scalar(255)), mask, cv::Mat(h),
                            background.size());
        frames[0] = background.clone();
        warped.copyTo(frames[0], mask);
        frames[1] = background.clone();
        for (auto& f : frames) {
            cv::GaussianBlur(f, f, cv::Size(3, 3), 0.8);
            cv::Mat noise(f.size(), CV_16SC1);
            cv::randn(noise, 0, 3);
            cv::Mat f16;
            f.convertTo(f16, CV_16SC1);
            f16 += noise;
            f16.convertTo(f, CV_8UC1);
        }
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// The plain pipeline: best target by homography inliers, or -1.
int PlainRecognize(const Fixture& fx, const cv::Mat& frame, cv::ORB& orb, cv::BFMatcher& matcher) {
    std::vector<cv::KeyPoint> kp;
    cv::Mat d;
    orb.detectAndCompute(frame, cv::noArray(), kp, d);
    int best = -1, bestInliers = 14;
    for (int t = 0; t < kTargets; ++t) {
        std::vector<std::vector<cv::DMatch>> knn;
        matcher.knnMatch(d, fx.plainDescriptors[std::size_t(t)], knn, 2);
        std::vector<cv::Point2f> from, to;
        for (const auto& m : knn) {
            if (m.size() == 2 && m[0].distance < 0.8f * m[1].distance) {
                from.push_back(fx.plainKeypoints[std::size_t(t)][std::size_t(m[0].trainIdx)].pt);
                to.push_back(kp[std::size_t(m[0].queryIdx)].pt);
            }
        }
        if (from.size() < 12) continue;
        std::vector<unsigned char> mask;
        if (cv::findHomography(from, to, cv::RANSAC, 3.0, mask).empty()) continue;
        const int inliers = static_cast<int>(std::count(mask.begin(), mask.end(), 1));
        if (inliers > bestInliers && inliers >= 0.25 * double(from.size())) {
            bestInliers = inliers;
            best = t;
        }
    }
    return best;
}

void BM_PlainPipeline(benchmark::State& state) {
    Fixture& fx = Shared();
    const int scene = static_cast<int>(state.range(0));
    auto orb = Orb(1000, 6);
    cv::BFMatcher matcher(cv::NORM_HAMMING);
    int found = -1;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = PlainRecognize(fx, fx.frames[scene], *orb, matcher));
    state.counters["correct"] = (scene == 0 ? found == kShown : found < 0) ? 1 : 0;
}

void BM_IndexedRecognizer(benchmark::State& state) {
    Fixture& fx = Shared();
    const int scene = static_cast<int>(state.range(0));
    const sdk::ar::GrayImage frame = ToGray(fx.frames[scene]);
    sdk::ar::Recognizer recognizer(fx.database);
    std::vector<sdk::ar::Detection> found;
    sdk::ar::RecognitionStats stats;
    for (auto _ : state) {
        found = recognizer.Recognize(frame, {}, &stats);
        benchmark::DoNotOptimize(found.data());
    }
    const bool right =
        scene == 0 ? found.size() == 1 && found[0].name == "t" + std::to_string(kShown) : found.empty();
    state.counters["correct"] = right ? 1 : 0;
    state.counters["candidates"] = stats.candidates;
}

void BM_OrbFrameOnly(benchmark::State& state) {
    Fixture& fx = Shared();
    auto orb = Orb(1000, 6);
    std::vector<cv::KeyPoint> kp;
    cv::Mat d;
    for (auto _ : state) orb->detectAndCompute(fx.frames[0], cv::noArray(), kp, d);
}

// One frame of following an already found target (alternating two views 1 px apart).
void BM_TrackerFrame(benchmark::State& state) {
    Fixture& fx = Shared();
    sdk::ar::Tracker tracker(fx.database);
    const sdk::ar::GrayImage a = ToGray(fx.frames[0]);
    cv::Mat shiftedMat;
    cv::warpAffine(fx.frames[0], shiftedMat, cv::Matx23d(1, 0, 1, 0, 1, 0), fx.frames[0].size(),
                   cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    const sdk::ar::GrayImage b = ToGray(shiftedMat);
    tracker.Update(a);
    bool odd = false, tracking = true;
    for (auto _ : state) {
        const auto result = tracker.Update((odd = !odd) ? b : a);
        tracking = tracking && result.size() == 1 && result[0].state == sdk::ar::TrackingState::Tracking;
    }
    state.counters["tracking"] = tracking ? 1 : 0;
}

BENCHMARK(BM_PlainPipeline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexedRecognizer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrbFrameOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackerFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
