// Image tracker cost per camera frame: the sdk's tracker against the plain pipeline a developer writes
// first (ORB on the frame, OpenCV's BFMatcher knnMatch against each target in turn, findHomography), side
// by side in one run, at 640x480 and 1280x720, on one core and on all of them.
//
//   build/bench/tracker_bench --benchmark_counters_tabular=true
//
// Sections: scenes (targets, frames), the plain pipeline, recognition rows, tracking rows, main.
//
// Rows are <what>/<pipeline>/<frame size>/targets:<loaded>/threads:<1|all>[/<scene>]:
// - Recognize: one frame, nothing tracked yet; scene "target" shows target t77 (yawed 25 degrees at two
//   target widths, about 250 px wide at 640x480), "clutter" shows none.
// - Track1, Track5: 1 or 5 targets already found (150 loaded), followed over a hand-held-like sequence
//   played back and forth. The sdk's figure includes its search for further targets every
//   redetectInterval frames while fewer than maxTrackedTargets (set to 5 here) are tracked. The plain
//   pipeline matches every frame against the found targets only.
// - threads:1 is cv::setNumThreads(1) and no threads of our own; threads:all uses every core through
//   OpenCV's pool, which the sdk's voting, verification and per-target tracking also run on.
// - With more than 150 targets the plain pipeline is measured against the first 150 (t77 among them) and
//   scaled by N/150, its cost being per target: those rows say "extrapolated" and have extrapolated=1; their
//   ms_per_frame is the scaled figure, Google Benchmark's Time the measured one.
//
// Counters: ms_per_frame; correct (1: the shown targets and nothing else found, nothing on clutter; when
// tracking, every target followed on every frame); bytes_per_target (what the pipeline keeps per target:
// for the sdk TargetDatabase::memoryBytes() over the number of targets); candidates (targets verified);
// corner_px (worst corner error against the ground truth); ms_per_target and max_ms (worst frame) when
// tracking. Set-up (the targets added on every core) is printed to stderr and not timed.
// --targets=150,1000,2000 sets the loaded-target counts of the recognition rows (default 150,1000).
// threads:all is every core this process may run on (taskset), on the guide's own OpenCV backend.

#include <benchmark/benchmark.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/features2d.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SyntheticView.h"
#include "engine/services/Cores.h"
#include "sdk/ar/RecognitionThreads.h"
#include "sdk/ar/Recognizer.h"
#include "sdk/ar/TargetDatabase.h"
#include "sdk/ar/Tracker.h"

namespace {

using namespace sdk::ar;
using sdk::ar::testing::View;
using sdk::ar::testing::ViewPose;

// --- scenes ---

constexpr int kTargetWidth = 400, kTargetHeight = 300;
constexpr int kPlainMeasured = 150;  // targets the plain pipeline is measured against
constexpr int kShown = 77;           // the target in view for recognition (one of the first 150)
constexpr int kSequence = 24;        // frames of a tracking sequence, played forwards and back
const ViewPose kRecognitionPose{2.0f, 25, 0, 0, 0};

int allCores = 1;

struct Resolution {
    int width, height;
    CameraIntrinsics camera;  // the same field of view across, so a target covers the same share
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};
const Resolution kVga{640, 480, {500, 500, 320, 240}};
const Resolution kHd{1280, 720, {1000, 1000, 640, 360}};

GrayImage TargetImage(int k) {
    return testing::MakeTargetImage(std::uint32_t(k + 1), kTargetWidth, kTargetHeight);
}
std::string TargetName(int k) {
    return "t" + std::to_string(k);
}

cv::Mat AsMat(const GrayImage& g) {
    return cv::Mat(g.height, g.width, CV_8UC1, const_cast<std::uint8_t*>(g.bytes.data()));
}

cv::Ptr<cv::ORB> Orb(int features, int levels) {
    return cv::ORB::create(features, 1.3f, levels, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31, 12);
}

// The targets, in the sdk's database and in the plain pipeline's form (the first kPlainMeasured only).
struct Library {
    std::unique_ptr<TargetDatabase> database;
    std::vector<std::vector<cv::KeyPoint>> plainKeypoints;
    std::vector<cv::Mat> plainDescriptors;
    std::size_t plainBytesPerTarget = 0;
    double setupSeconds = 0;

    explicit Library(int count) {
        const auto start = std::chrono::steady_clock::now();
        TrackingOptions options;
        options.maxTrackedTargets = 5;  // the product follows up to five at once
        database = std::make_unique<TargetDatabase>(options);
        // Set-up only: adds run on every core (the database takes adds from several threads).
        std::atomic<int> next{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < std::max(1, allCores); ++w) {
            workers.emplace_back([&] {
                for (int k; (k = next++) < count;) {
                    const auto added = database->Add(TargetName(k), TargetImage(k), 0.4f);
                    if (!added) {
                        std::fprintf(stderr, "[setup] %s\n", added.error.message.c_str());
                        std::abort();
                    }
                }
            });
        }
        for (auto& t : workers) t.join();
        auto orb = Orb(500, 5);
        for (int k = 0; k < std::min(count, kPlainMeasured); ++k) {
            std::vector<cv::KeyPoint> kp;
            cv::Mat d;
            const GrayImage image = TargetImage(k);
            orb->detectAndCompute(AsMat(image), cv::noArray(), kp, d);
            plainBytesPerTarget += kp.capacity() * sizeof(cv::KeyPoint) + d.total() * d.elemSize();
            plainKeypoints.push_back(std::move(kp));
            plainDescriptors.push_back(d);
        }
        plainBytesPerTarget /= plainKeypoints.size();
        setupSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

Library& Targets(int count) {
    static std::map<int, std::unique_ptr<Library>> libraries;
    auto& lib = libraries[count];
    if (!lib) {
        lib = std::make_unique<Library>(count);
        std::fprintf(stderr, "[setup] %d targets in %.1f s\n", count, lib->setupSeconds);
    }
    return *lib;
}

Homography ViewOf(const ViewPose& pose, const Resolution& r) {
    return testing::ViewHomography(pose, r.camera, kTargetWidth, kTargetHeight);
}

// One frame showing the given targets at the given poses (later ones in front), blurred and noisy once.
struct Frame {
    GrayImage image;
    std::vector<Quad> corners;  // ground truth, per target shown
};

Frame Render(const std::vector<int>& targets, const std::vector<ViewPose>& poses, const Resolution& r,
             std::uint32_t seed) {
    Frame f;
    f.image = testing::MakeBackground(seed, r.width, r.height);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const bool last = i + 1 == targets.size();
        View v = testing::Render(TargetImage(targets[i]), f.image, ViewOf(poses[i], r), seed + 1000,
                                 last ? 3.0f : 0, last);
        f.image = std::move(v.frame);
        f.corners.push_back(v.corners);
    }
    return f;
}

struct Scene {
    std::vector<int> targets;
    std::vector<Frame> frames;  // one for recognition, kSequence for tracking
};

// A hand-held phone: the view drifts sideways and turns slowly.
std::vector<ViewPose> SequencePoses(const std::vector<ViewPose>& start, int frame) {
    std::vector<ViewPose> out = start;
    for (auto& p : out) {
        p.offsetX += 0.004f * float(frame);
        p.offsetY -= 0.002f * float(frame);
        p.yawDegrees += 0.4f * float(frame);
        p.pitchDegrees -= 0.2f * float(frame);
        p.distance -= 0.005f * float(frame);
    }
    return out;
}

const Scene& RecognitionScene(const Resolution& r, bool withTarget) {
    static std::map<std::string, Scene> scenes;
    Scene& s = scenes[r.name() + (withTarget ? "/target" : "/clutter")];
    if (s.frames.empty()) {
        if (withTarget) s.targets = {kShown};
        s.frames.push_back(Render(s.targets, {kRecognitionPose}, r, 7));
    }
    return s;
}

const Scene& TrackingScene(const Resolution& r, int count) {
    static std::map<std::string, Scene> scenes;
    Scene& s = scenes[r.name() + "/" + std::to_string(count)];
    if (s.frames.empty()) {
        std::vector<ViewPose> start;
        if (count == 1) {
            s.targets = {14};
            start = {{2.2f, 10, 5, -0.1f, 0.05f}};
        } else {
            // Two rows across the view, each target about a sixth of the frame wide.
            s.targets = {3, 41, 77, 102, 140};
            start = {{3.0f, 8, 0, -1.2f, -0.55f},
                     {3.0f, -6, 4, 0, -0.55f},
                     {3.0f, 5, -4, 1.2f, -0.55f},
                     {3.0f, -8, 0, -0.6f, 0.55f},
                     {3.0f, 6, 5, 0.6f, 0.55f}};
        }
        for (int i = 0; i < kSequence; ++i)
            s.frames.push_back(Render(s.targets, SequencePoses(start, i), r, std::uint32_t(100 + i)));
    }
    return s;
}

// Frame i of the sequence played forwards, then backwards, and so on.
int PingPong(std::int64_t i) {
    const int period = 2 * (kSequence - 1);
    const int p = int(i % period);
    return p < kSequence ? p : period - p;
}

float MaxCornerError(const Quad& a, const Quad& b) {
    return testing::MaxCornerError(a, b);
}

Quad Corners(const cv::Mat& h) {
    Homography out{};
    for (int i = 0; i < 9; ++i) out[std::size_t(i)] = h.at<double>(i / 3, i % 3);
    return ProjectRect(out, float(kTargetWidth), float(kTargetHeight));
}

void UseThreads(bool all) {
    cv::setNumThreads(all ? allCores : 1);
}

// --- the plain pipeline ---

struct PlainFound {
    int target = -1;
    cv::Mat homography;
};

// Best target among `candidates` by homography inliers, as it is first written.
PlainFound PlainMatch(const Library& lib, const std::vector<cv::KeyPoint>& kp, const cv::Mat& d,
                      const std::vector<int>& candidates, cv::BFMatcher& matcher) {
    PlainFound best;
    int bestInliers = 14;
    for (int t : candidates) {
        std::vector<std::vector<cv::DMatch>> knn;
        matcher.knnMatch(d, lib.plainDescriptors[std::size_t(t)], knn, 2);
        std::vector<cv::Point2f> from, to;
        for (const auto& m : knn) {
            if (m.size() == 2 && m[0].distance < 0.8f * m[1].distance) {
                from.push_back(lib.plainKeypoints[std::size_t(t)][std::size_t(m[0].trainIdx)].pt);
                to.push_back(kp[std::size_t(m[0].queryIdx)].pt);
            }
        }
        if (from.size() < 12) continue;
        std::vector<unsigned char> mask;
        cv::Mat h = cv::findHomography(from, to, cv::RANSAC, 3.0, mask);
        if (h.empty()) continue;
        const int inliers = static_cast<int>(std::count(mask.begin(), mask.end(), 1));
        if (inliers > bestInliers && inliers >= 0.25 * double(from.size())) {
            bestInliers = inliers;
            best = {t, h};
        }
    }
    return best;
}

// --- recognition rows ---

struct RecognitionCase {
    const Resolution* resolution;
    int targets;
    bool allThreads;
    bool withTarget;
};

void Recognize(benchmark::State& state, RecognitionCase c) {
    Library& lib = Targets(c.targets);
    const Scene& scene = RecognitionScene(*c.resolution, c.withTarget);
    UseThreads(c.allThreads);
    Recognizer recognizer(*lib.database);
    std::vector<Detection> found;
    RecognitionStats stats;
    double ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        found = recognizer.Recognize(scene.frames[0].image, {}, &stats);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(found.data());
    }
    bool right = found.size() == scene.targets.size();
    float corner = 0;
    for (std::size_t i = 0; right && i < found.size(); ++i) {
        right = found[i].name == TargetName(scene.targets[i]);
        corner = std::max(corner, MaxCornerError(found[i].corners, scene.frames[0].corners[i]));
    }
    state.counters["ms_per_frame"] = ms / double(state.iterations());
    state.counters["correct"] = right ? 1 : 0;
    state.counters["bytes_per_target"] = double(lib.database->memoryBytes()) / lib.database->size();
    state.counters["candidates"] = stats.candidates;
    if (c.withTarget) state.counters["corner_px"] = corner;
    UseThreads(true);
}

void RecognizePlain(benchmark::State& state, RecognitionCase c) {
    Library& lib = Targets(c.targets);
    const Scene& scene = RecognitionScene(*c.resolution, c.withTarget);
    UseThreads(c.allThreads);
    auto orb = Orb(1000, 6);
    cv::BFMatcher matcher(cv::NORM_HAMMING);
    const cv::Mat frame = AsMat(scene.frames[0].image);
    std::vector<int> all;
    for (int t = 0; t < std::min(c.targets, kPlainMeasured); ++t) all.push_back(t);
    PlainFound found;
    double ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<cv::KeyPoint> kp;
        cv::Mat d;
        orb->detectAndCompute(frame, cv::noArray(), kp, d);
        found = PlainMatch(lib, kp, d, all, matcher);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double scale = double(c.targets) / double(all.size());
    const bool right = c.withTarget ? found.target == kShown : found.target < 0;
    state.counters["ms_per_frame"] = ms / double(state.iterations()) * scale;
    state.counters["correct"] = right ? 1 : 0;
    state.counters["bytes_per_target"] = double(lib.plainBytesPerTarget);
    state.counters["extrapolated"] = c.targets > kPlainMeasured ? 1 : 0;
    if (c.withTarget && right)
        state.counters["corner_px"] = MaxCornerError(Corners(found.homography), scene.frames[0].corners[0]);
    UseThreads(true);
}

// --- tracking rows ---

struct TrackingCase {
    const Resolution* resolution;
    int tracked;
    bool allThreads;
};

constexpr int kTrackingTargets = 150;

void Track(benchmark::State& state, TrackingCase c) {
    Library& lib = Targets(kTrackingTargets);
    const Scene& scene = TrackingScene(*c.resolution, c.tracked);
    UseThreads(c.allThreads);
    Tracker tracker(*lib.database);
    // Until every target is found (at most four a recognition; the rest at the next search).
    for (int i = 0; i < 50 && tracker.trackedCount() < c.tracked; ++i) tracker.Update(scene.frames[0].image);
    bool right = tracker.trackedCount() == c.tracked;
    double ms = 0, worst = 0;
    float corner = 0;
    std::int64_t i = 0;
    for (auto _ : state) {
        const Frame& frame = scene.frames[std::size_t(PingPong(++i))];
        const auto start = std::chrono::steady_clock::now();
        const auto result = tracker.Update(frame.image);
        const double t =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ms += t;
        worst = std::max(worst, t);
        state.PauseTiming();
        int following = 0;
        for (const auto& r : result) {
            const auto k = std::find_if(scene.targets.begin(), scene.targets.end(),
                                        [&](int t) { return TargetName(t) == r.name; });
            if (r.state != TrackingState::Tracking || k == scene.targets.end()) {
                right = false;
                continue;
            }
            ++following;
            corner = std::max(
                corner, MaxCornerError(r.corners, frame.corners[std::size_t(k - scene.targets.begin())]));
        }
        right = right && following == c.tracked;
        state.ResumeTiming();
    }
    const double perFrame = ms / double(state.iterations());
    state.counters["ms_per_frame"] = perFrame;
    state.counters["ms_per_target"] = perFrame / c.tracked;
    state.counters["max_ms"] = worst;
    state.counters["correct"] = right ? 1 : 0;
    state.counters["corner_px"] = corner;
    UseThreads(true);
}

void TrackPlain(benchmark::State& state, TrackingCase c) {
    Library& lib = Targets(kTrackingTargets);
    const Scene& scene = TrackingScene(*c.resolution, c.tracked);
    UseThreads(c.allThreads);
    auto orb = Orb(1000, 6);
    cv::BFMatcher matcher(cv::NORM_HAMMING);
    bool right = true;
    double ms = 0, worst = 0;
    float corner = 0;
    std::int64_t i = 0;
    for (auto _ : state) {
        const Frame& frame = scene.frames[std::size_t(PingPong(++i))];
        const auto start = std::chrono::steady_clock::now();
        std::vector<cv::KeyPoint> kp;
        cv::Mat d;
        orb->detectAndCompute(AsMat(frame.image), cv::noArray(), kp, d);
        std::vector<PlainFound> found;
        for (int t : scene.targets) found.push_back(PlainMatch(lib, kp, d, {t}, matcher));
        const double t =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ms += t;
        worst = std::max(worst, t);
        for (std::size_t k = 0; k < found.size(); ++k) {
            if (found[k].target < 0) {
                right = false;
                continue;
            }
            corner = std::max(corner, MaxCornerError(Corners(found[k].homography), frame.corners[k]));
        }
    }
    const double perFrame = ms / double(state.iterations());
    state.counters["ms_per_frame"] = perFrame;
    state.counters["ms_per_target"] = perFrame / c.tracked;
    state.counters["max_ms"] = worst;
    state.counters["correct"] = right ? 1 : 0;
    state.counters["corner_px"] = corner;
    UseThreads(true);
}

// --- main ---

// Loaded-target counts of the recognition rows: 150 and 1,000 unless --targets lists others.
std::vector<int> recognitionTargets{150, 1000};

// Takes --targets=N,N,... out of argv (before Google Benchmark sees it); false with a reason for a bad list.
bool TakeTargetsFlag(int& argc, char** argv) {
    const std::string flag = "--targets=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(flag, 0) != 0) continue;
        std::vector<int> counts;
        std::size_t at = flag.size();
        while (at <= arg.size()) {
            const std::size_t comma = std::min(arg.find(',', at), arg.size());
            const std::string item = arg.substr(at, comma - at);
            char* end = nullptr;
            const long n = std::strtol(item.c_str(), &end, 10);
            if (item.empty() || *end != '\0' || n < 1 || n > 60000) {
                std::fprintf(stderr, "tracker_bench: --targets takes counts 1..60000, not '%s'\n",
                             item.c_str());
                return false;
            }
            counts.push_back(int(n));
            at = comma + 1;
        }
        recognitionTargets = counts;
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        --i;
    }
    return true;
}

void Register() {
    for (const Resolution* r : {&kVga, &kHd}) {
        for (int targets : recognitionTargets) {
            for (bool all : {false, true}) {
                for (bool withTarget : {true, false}) {
                    const RecognitionCase c{r, targets, all, withTarget};
                    const std::string tail = "/" + r->name() + "/targets:" + std::to_string(targets) +
                                             (all ? "/threads:all" : "/threads:1") +
                                             (withTarget ? "/target" : "/clutter");
                    benchmark::RegisterBenchmark(("Recognize/sdk" + tail).c_str(), Recognize, c)
                        ->Unit(benchmark::kMillisecond);
                    const std::string plain = targets > kPlainMeasured
                                                  ? "Recognize/plain(150 measured, extrapolated)"
                                                  : "Recognize/plain";
                    benchmark::RegisterBenchmark((plain + tail).c_str(), RecognizePlain, c)
                        ->Unit(benchmark::kMillisecond)
                        ->Iterations(1);
                }
            }
        }
    }
    for (const Resolution* r : {&kVga, &kHd}) {
        for (int tracked : {1, 5}) {
            for (bool all : {false, true}) {
                const TrackingCase c{r, tracked, all};
                const std::string tail = "/" + r->name() + "/targets:" + std::to_string(kTrackingTargets) +
                                         (all ? "/threads:all" : "/threads:1");
                const std::string what = "Track" + std::to_string(tracked);
                benchmark::RegisterBenchmark((what + "/sdk" + tail).c_str(), Track, c)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark((what + "/plain" + tail).c_str(), TrackPlain, c)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(tracked == 1 ? 30 : 10);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The product's OpenCV backend (the pool that sleeps when idle), sized per row by UseThreads.
    ConfigureRecognitionThreads();
    allCores = std::max(1, engine::UsableCores());
    if (!TakeTargetsFlag(argc, argv)) return 2;
    benchmark::AddCustomContext("cores", std::to_string(allCores));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
