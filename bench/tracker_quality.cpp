// Image tracker quality on frames of the virtual camera: recall by viewing condition, false positives,
// corner accuracy, jitter and lag, and how many frames finding and re-finding a target take. Prints a
// table with the goal of each figure beside it; not a Google Benchmark program.
//
//   build/bench/tracker_quality [TARGET_IMAGE_FOLDER] [--seed=N] [--quick]
//
// The folder defaults to the sample museum's marker images of this build. Every frame comes from one
// seeded draw over fixed ranges (printed), never picked by how the tracker does on it. --quick takes
// every fourth marker and a quarter of the frames, for a try-out.
//
// Sections: random numbers, the frame timeline, the test set (single frames, sequences), scoring, main.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/ar/Tracker.h"
#include "sdk/ar/camera/CameraPath.h"
#include "sdk/ar/camera/VirtualCamera.h"

#ifndef VELLORA_DEFAULT_TARGET_IMAGES
// Fallback for builds that define no image folder of their own. The path is relative, so it is
// looked up from the directory the program is started in.
#define VELLORA_DEFAULT_TARGET_IMAGES "sample-data/packaged/TargetImage"
#endif

namespace {

using namespace sdk::ar;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

// View and MaxWidthPx turn pixel widths into distances and shifts with these values, and Run sets
// no size in the camera options. The two have to agree, or a marker meant to be 64 px wide is
// drawn at another width.
constexpr int kWidth = 640, kHeight = 480;
constexpr double kFps = 30;
// A marker is 1 unit wide, so at the smallest drawn width, 64 px, the frame spans 640 / 64 = 10
// units of wall, well short of the next marker. A camera turned along the wall can still catch
// another one, which is why Run checks the truth of the frames meant to be empty.
constexpr float kSpacing = 40;  // scene units between markers on the wall: one marker in view at a time
constexpr std::uint64_t kDefaultSeed = 20240611;

// --- random numbers (own draws, so a seed gives the same set with any standard library) ---

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {  // splitmix64
        // The state only steps by an odd constant, so it passes through all 2^64 values before
        // repeating, and any seed works, 0 included. The lines below scramble a copy and leave the
        // state alone.
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double's mantissa holds, and scales them by 2^-53. The
    // result is in [0, 1) and never reaches 1.
    double Unit() { return double(Next() >> 11) * 0x1.0p-53; }
    // The sum is formed in double and then rounded to float, so a draw very close to the top can
    // come out as hi itself.
    float Uniform(double lo, double hi) { return float(lo + (hi - lo) * Unit()); }
    // Equal ratios are equally likely, so small values are not crowded out: from 64 to 512 half
    // the draws fall below 181, where a uniform draw would put half below 288. Both bounds must be
    // above zero.
    float LogUniform(double lo, double hi) { return float(lo * std::pow(hi / lo, Unit())); }
    // n must be positive, since the remainder by 0 is undefined; Run stops on an empty marker list
    // before anything is drawn. Below(1) gives 0 but still uses up one number of the stream.
    int Below(int n) { return int(Next() % std::uint64_t(n)); }
    bool Chance(double p) { return Unit() < p; }

private:
    std::uint64_t state_;
};

// --- the frame timeline: every frame is a keyframe of one camera path, read at exactly its time ---

struct Timeline {
    CameraPath path;
    EffectSchedule effects;
    int frames = 0;

    // Puts the pose and its effects at the same time and returns the frame's index, which the
    // caller must keep to read the frame back. Times rise with each call, so frames are stored in
    // the order they are added.
    int Add(const WorldPose& pose, const FrameEffects& fx) {
        const double t = Time(frames);
        path.Add(t, pose);
        effects.AddKey(t, fx);
        return frames++;
    }
    // Dividing the index, rather than summing steps of 1/30, avoids drift. Run reads with this
    // same function, so it asks for exactly the double that Add stored and lands on the key, not
    // between two keys. Frame 45 is at 1.5 s.
    static double Time(int frame) { return double(frame) / kFps; }
};

struct Marker {
    std::string name;
    // Points into the scene's target list. Run fills it after the last image is added, and the
    // scene must outlive the markers.
    const VirtualTarget* target = nullptr;
    float aspect = 1;  // height over width
};

// Viewing the marker `width` px wide (when square on), turned by yaw and pitch, the marker shifted in the
// frame by a share of the room left around it (-1..1 each way).
ViewPoint View(const Marker& m, float widthPx, float yaw, float pitch, Vector2 shiftShare, float roll = 0) {
    ViewPoint v;
    // Share of the frame's width that the marker covers when seen square on: 160 px of 640 is
    // 0.25.
    const float fill = widthPx / float(kWidth);
    v.distance = DistanceToFill(1.0f, fill);
    v.yawDegrees = yaw;
    v.pitchDegrees = pitch;
    v.rollDegrees = roll;
    // Half the visible width and height at the marker's distance, in marker widths. For 160 px the
    // fill is 0.25, so halfW is 2 and halfH is 2 * 480 / 640 = 1.5.
    const float halfW = 0.5f / fill, halfH = halfW * float(kHeight) / float(kWidth);
    // Room is what remains between the marker's edge and the frame's edge: with halfW 2, halfH 1.5
    // and aspect 1 it is 1.5 and 1.0, so shares of 0.6 shift by 0.9 and 0.6. The lower limit of 0
    // matters for a marker larger than the frame, where negative room would reverse the shift.
    const float roomX = std::max(0.0f, halfW - 0.5f), roomY = std::max(0.0f, halfH - 0.5f * m.aspect);
    v.shift = {shiftShare.x * roomX, shiftShare.y * roomY};
    return v;
}

// Widest the marker may be drawn and still fit the frame's height.
float MaxWidthPx(const Marker& m, float wanted) {
    // The limit is 432 px of height, divided by the aspect. A marker with aspect 1.5 is held to
    // 288 px wide, so a wanted 350 becomes 288 while 200 stays as it is.
    return std::min(wanted, 0.9f * float(kHeight) / m.aspect);
}

// Multiplying on the right turns the camera about its own axes, and its position stays put, so the
// view swings away from the marker instead of circling it. Normalizing removes the rounding error
// of the product.
WorldPose Turned(const WorldPose& p, float pitch, float yaw) {
    return {p.position, (p.rotation * Quaternion::Euler(pitch, yaw, 0)).normalized()};
}

// --- the test set ---

struct SingleCase {
    // Run chooses the table bucket by comparing this text, so a set renamed in AddSingles must be
    // renamed in Run too, or its frames drop out of the sweep rows.
    std::string set;     // which draw it belongs to
    int marker = -1;     // -1: no marker meant to be in view
    bool plain = false;  // on the plain-wall camera
    int frame = 0;       // in its camera's timeline
    // Copies of what was drawn for the frame, kept because Run sorts the blur, noise, gamma and
    // occlusion sweeps by them. Tilt and size are sorted by the rendered truth instead.
    float blur = 0, noise = 0, gamma = 1, occlusion = 0, widthPx = 0, nominalTilt = 0;
};

// Frames first to first + count - 1 belong to one sequence and are fed to one tracker in order.
// Orbits and pans leave event and burst at 0; a lost burst covers the frames from event - burst up
// to, but not including, event.
struct Sequence {
    std::string kind;
    int marker = 0;
    int first = 0, count = 0;  // frames of the main timeline
    int event = 0;             // frame (from first) of the step, the end of a burst, ...
    int burst = 0;             // frames of the burst
};

struct TestSet {
    std::vector<SingleCase> singles;
    std::vector<Sequence> sequences;
    // Two separate timelines, each counting from 0, so a single frame's index means nothing
    // without its plain flag. Sequences use the main one.
    Timeline main, plain;
};

// The baseline that a sweep starts from: faint noise, gamma near 1 and no change to blur. The
// sweep then overwrites the one value it is about.
FrameEffects Mild(Random& r) {
    FrameEffects fx;
    fx.noiseSigma = r.Uniform(0, 2);
    fx.gamma = r.LogUniform(0.9, 1.1);
    return fx;
}

// Single frames: per condition a sweep over its full range with the other conditions mild; fixed sets at
// the goals' conditions; a joint draw of everything; and frames with no marker.
void AddSingles(TestSet& set, const std::vector<Marker>& markers, Random& r, int scale) {
    const int n = int(markers.size());
    auto add = [&](const std::string& name, int count, auto&& make) {
        // Markers are taken in turn from a random start, so a set of n frames shows each marker
        // exactly once. With 12 markers and offset 5, frame 8 gets marker 13 % 12 = 1.
        const int offset = r.Below(n);
        for (int i = 0; i < count; ++i) {
            SingleCase c;
            c.set = name;
            c.marker = (offset + i) % n;
            const Marker& m = markers[std::size_t(c.marker)];
            float width = r.LogUniform(150, 350), tilt = r.Uniform(0, 15);
            FrameEffects fx = Mild(r);
            // The set's callback changes the drawn defaults by reference. It must run before the
            // width limit, the pose and the copies into the case below, or these would describe
            // values that were not rendered.
            make(c, m, width, tilt, fx);
            // Limits widths set by the callback as well: a size draw of 500 px becomes 432 px for
            // a square marker.
            width = MaxWidthPx(m, width);
            const float dir = r.Uniform(0, 2 * float(M_PI));
            // View works out the room for a marker seen square on. A steep tilt brings one side
            // nearer and makes it larger, so beyond 30 degrees the shift is halved to keep the
            // marker in the frame.
            const float shareOfRoom = tilt > 30 ? 0.3f : 0.6f;
            const Vector2 shift{r.Uniform(-1, 1) * shareOfRoom, r.Uniform(-1, 1) * shareOfRoom};
            // Split the tilt between yaw and pitch so that the turn between the axes is about `tilt`.
            const float yaw = float(std::atan(std::tan(tilt * M_PI / 180) * std::cos(dir)) * 180 / M_PI);
            // A tilt of 60 with dir at 45 degrees gives 1.732 * 0.707 = 1.225 for both tangents,
            // so yaw and pitch are 50.8 degrees each; dir 0 puts the whole tilt into yaw. Run
            // sorts by the tilt in the frame's truth, not by this nominal one.
            const float pitch = float(std::atan(std::tan(tilt * M_PI / 180) * std::sin(dir)) * 180 / M_PI);
            const WorldPose pose = LookAt(*m.target, View(m, width, yaw, pitch, shift));
            if (c.occlusion > 0) {
                // The cover is tied to the marker by name. The cast relies on the sides being
                // numbered 0 to 4, so a change to that enum has to be matched here.
                fx.occlusions.push_back({m.name, c.occlusion, OcclusionSide(r.Below(5))});
            }
            fx.blurAngleDegrees = r.Uniform(0, 180);
            // Read back from fx after the callback, so the case holds the final values. Occlusion
            // goes the other way: the callback sets it on the case, and it is passed on to fx
            // above.
            c.blur = fx.blurLength;
            c.noise = fx.noiseSigma;
            c.gamma = fx.gamma;
            c.widthPx = width;
            c.nominalTilt = tilt;
            c.frame = set.main.Add(pose, fx);
            set.singles.push_back(c);
        }
    };
    const int k = scale;
    add("tilt", 600 / k,
        [&](SingleCase&, const Marker&, float&, float& tilt, FrameEffects&) { tilt = r.Uniform(0, 70); });
    // The fixed sets take one frame per marker and ignore the scale, since --quick has already
    // thinned the markers.
    add("tilt 60", n, [&](SingleCase&, const Marker&, float&, float& tilt, FrameEffects&) { tilt = 60; });
    add("tilt 70", n, [&](SingleCase&, const Marker&, float&, float& tilt, FrameEffects&) { tilt = 70; });
    add("blur", 400 / k, [&](SingleCase&, const Marker&, float&, float&, FrameEffects& fx) {
        // One frame in five gets exactly 0, because a continuous draw would practically never hit
        // it and the row for no blur would stay empty.
        fx.blurLength = r.Chance(0.2) ? 0.0f : r.Uniform(0, 15);
    });
    add("blur 15", n,
        [&](SingleCase&, const Marker&, float&, float&, FrameEffects& fx) { fx.blurLength = 15; });
    add("size", 400 / k, [&](SingleCase&, const Marker&, float& width, float&, FrameEffects&) {
        // The range of 64 to 512 px is three doublings, and each of 64-128, 128-256 and 256-512 is
        // equally likely before the height limit is applied.
        width = r.LogUniform(64, 0.8 * kWidth);
    });
    add("size 64", n, [&](SingleCase&, const Marker&, float& width, float&, FrameEffects&) { width = 64; });
    add("noise", 200 / k, [&](SingleCase&, const Marker&, float&, float&, FrameEffects& fx) {
        fx.noiseSigma = r.Uniform(0, 8);
    });
    add("gamma", 250 / k, [&](SingleCase&, const Marker&, float&, float&, FrameEffects& fx) {
        fx.gamma = r.LogUniform(0.5, 2);
    });
    add("occlusion", 300 / k, [&](SingleCase& c, const Marker&, float&, float&, FrameEffects&) {
        c.occlusion = r.Uniform(0, 0.4);
    });
    add("joint", 400 / k, [&](SingleCase& c, const Marker&, float& width, float& tilt, FrameEffects& fx) {
        tilt = r.Uniform(0, 70);
        width = r.LogUniform(64, 0.8 * kWidth);
        fx.blurLength = r.Uniform(0, 15);
        fx.noiseSigma = r.Uniform(0, 8);
        fx.gamma = r.LogUniform(0.5, 2);
        // Half of the joint frames have no cover at all; the others have up to 40% of the marker
        // hidden.
        c.occlusion = r.Chance(0.5) ? r.Uniform(0, 0.4) : 0.0f;
    });

    // No marker: the camera at the floor or turned away from the wall, and a plain wall.
    auto spoiled = [&](SingleCase& c) {
        // These frames get the full range of blur, noise and gamma rather than the mild one, so
        // false positives are also provoked by degraded images. The values go into the case and
        // are returned for the timeline.
        FrameEffects fx;
        fx.blurLength = r.Chance(0.3) ? 0.0f : r.Uniform(0, 15);
        fx.blurAngleDegrees = r.Uniform(0, 180);
        fx.noiseSigma = r.Uniform(0, 8);
        fx.gamma = r.LogUniform(0.5, 2);
        c.blur = fx.blurLength;
        c.noise = fx.noiseSigma;
        c.gamma = fx.gamma;
        return fx;
    };
    for (int i = 0; i < 400 / k; ++i) {
        SingleCase c;
        const Marker& m = markers[std::size_t(r.Below(n))];
        // Starts from an ordinary view of a random marker, so the camera stands where it would in
        // use, and then turns it away. The case's marker stays -1, which keeps the frame out of
        // recall.
        const WorldPose near = LookAt(
            *m.target, View(m, r.LogUniform(64, 0.8 * kWidth), r.Uniform(-30, 30), r.Uniform(-20, 20), {}));
        const FrameEffects fx = spoiled(c);
        // This test has to come first: 3 is odd and would otherwise fall into the last branch. Out
        // of 400 frames, 200 look at the floor, 100 look away and 100 show the plain wall.
        if (i % 4 == 3) {
            c.set = "none: plain wall";
            c.plain = true;
            c.frame = set.plain.Add(Turned(near, r.Uniform(-10, 10), r.Uniform(-20, 20)), fx);
        } else if (i % 2 == 0) {
            c.set = "none: floor";
            c.frame = set.main.Add(Turned(near, r.Uniform(70, 89), r.Uniform(-40, 40)), fx);
        } else {
            c.set = "none: away";
            // The range is centred on 180 degrees, with the camera looking straight away from the
            // wall, and leaves 70 degrees to either side.
            c.frame = set.main.Add(Turned(near, r.Uniform(-30, 30), r.Uniform(110, 250)), fx);
        }
        set.singles.push_back(c);
    }
}

// Sequences on a persistent tracker, each on its own marker.
void AddSequences(TestSet& set, const std::vector<Marker>& markers, Random& r, int scale) {
    const int n = int(markers.size());
    auto pick = [&](int i, int of) {
        // Cuts the marker list into equal stretches and draws one marker from stretch i, so the
        // sequences spread over the whole folder. With 100 markers and 40 sequences, i = 10 gives
        // 25 or 26. With fewer markers than sequences the markers repeat. The 64-bit product keeps
        // i * n from overflowing.
        return int((std::int64_t(i) * n) / of + r.Below(std::max(1, n / of))) % n;
    };
    auto noisy = [&](float sigma) {
        FrameEffects fx;
        fx.noiseSigma = sigma;
        return fx;
    };

    // Slow orbit: yaw, pitch, distance and roll drift through three random views over 3 s.
    const int orbits = std::max(4, 40 / scale);
    for (int i = 0; i < orbits; ++i) {
        // The first frame is the timeline's length at this moment, so the sequence must be set up
        // before its own frames are added, and no other frames may be added in between.
        Sequence s{"orbit", pick(i, orbits), set.main.frames, 90};
        const Marker& m = markers[std::size_t(s.marker)];
        ViewPoint keys[3];
        for (auto& key : keys) {
            key = View(m, MaxWidthPx(m, r.LogUniform(150, 350)), r.Uniform(-30, 30), r.Uniform(-20, 20),
                       {r.Uniform(-0.4, 0.4), r.Uniform(-0.4, 0.4)}, r.Uniform(-10, 10));
        }
        const FrameEffects fx = noisy(r.Uniform(0, 4));
        for (int f = 0; f < s.count; ++f) {
            // Runs from 0 to 2 over the sequence: below 1 it blends views 0 and 1, from 1 on views
            // 1 and 2. Frame 60 of 90 gives 60 / 89 * 2 = 1.35, which is 35% of the way from view
            // 1 to view 2. The last frame reaches exactly 2, the third view.
            const float u = float(f) / float(s.count - 1) * 2;
            const ViewPoint& a = keys[u < 1 ? 0 : 1];
            const ViewPoint& b = keys[u < 1 ? 1 : 2];
            const float t = u < 1 ? u : u - 1;
            ViewPoint v;
            v.distance = a.distance + (b.distance - a.distance) * t;
            v.yawDegrees = a.yawDegrees + (b.yawDegrees - a.yawDegrees) * t;
            v.pitchDegrees = a.pitchDegrees + (b.pitchDegrees - a.pitchDegrees) * t;
            v.rollDegrees = a.rollDegrees + (b.rollDegrees - a.rollDegrees) * t;
            v.shift = a.shift + (b.shift - a.shift) * t;
            // The view is blended and the pose worked out anew for each frame, so the path follows
            // the marker. Blending the end poses directly could let it slide out of the frame.
            set.main.Add(LookAt(*m.target, v), fx);
        }
        set.sequences.push_back(s);
    }

    // Still camera (noise sigma 3) for 60 frames, then a step of 5-30 px on screen (and up to 2 degrees of
    // turn) held for 30.
    const int stills = std::max(4, 32 / scale);
    for (int i = 0; i < stills; ++i) {
        Sequence s{"still", pick(i, stills), set.main.frames, 90, 60};
        const Marker& m = markers[std::size_t(s.marker)];
        const float width = MaxWidthPx(m, r.LogUniform(150, 350));
        const ViewPoint before = View(m, width, r.Uniform(-25, 25), r.Uniform(-15, 15),
                                      {r.Uniform(-0.3, 0.3), r.Uniform(-0.3, 0.3)});
        ViewPoint after = before;
        const float stepPx = r.Uniform(5, 30), dir = r.Uniform(0, 2 * float(M_PI));
        // Shifts are in marker widths, so the step in pixels is divided by the marker's width in
        // pixels: 20 px at a width of 250 is a shift of 0.08.
        after.shift = after.shift + Vector2{std::cos(dir), std::sin(dir)} * (stepPx / width);
        after.yawDegrees += r.Uniform(-2, 2);
        const WorldPose a = LookAt(*m.target, before), b = LookAt(*m.target, after);
        // The change is abrupt: frame 59 has the old pose and frame 60 the new one, with nothing
        // in between. Any lag measured afterwards is therefore the tracker's own.
        for (int f = 0; f < s.count; ++f) set.main.Add(f < s.event ? a : b, noisy(3));
        set.sequences.push_back(s);
    }

    // Pan onto a marker: the camera turns 45 degrees onto it in 1 s (blurred along the turn), then holds.
    const int pans = std::max(4, 64 / scale);
    for (int i = 0; i < pans; ++i) {
        Sequence s{"pan", pick(i, pans), set.main.frames, 45};
        const Marker& m = markers[std::size_t(s.marker)];
        const WorldPose facing = LookAt(*m.target, View(m, MaxWidthPx(m, r.LogUniform(150, 350)),
                                                        r.Uniform(-20, 20), r.Uniform(-10, 10), {}));
        const float sign = i % 2 == 0 ? 1.0f : -1.0f;
        // With the sign above, four pans in a row cover the four directions: two horizontal ones,
        // then two vertical ones, each pair with opposite signs.
        const bool vertical = i % 4 >= 2;
        for (int f = 0; f < s.count; ++f) {
            // Falls by 1.5 degrees per frame: 45 at frame 0, 22.5 at frame 15 and 0 from frame 30
            // on. The limit at 0 holds the camera still for the last 15 frames and is also what
            // switches the blur off below.
            const float turn = sign * 45.0f * std::max(0.0f, 1.0f - float(f) / float(kFps));
            FrameEffects fx = noisy(2);
            if (turn != 0) {
                fx.blurLength = 4;  // about a quarter of a frame's motion
                fx.blurAngleDegrees = vertical ? 90.0f : 0.0f;
            }
            set.main.Add(vertical ? Turned(facing, turn, 0) : Turned(facing, 0, turn), fx);
        }
        set.sequences.push_back(s);
    }

    // Lost burst: 20 frames in view, 6 frames away, covered or occluded, then 30 frames back.
    const int bursts = std::max(6, 60 / scale);
    const char* kinds[] = {"away", "covered", "occluded"};
    for (int i = 0; i < bursts; ++i) {
        // The three numbers at the end are 56 frames, event 26 and burst 6: frames 20 to 25 are
        // lost and frame 26 is the first one back. The kind follows i % 3, and the same remainder
        // picks the disturbance in the loop below.
        Sequence s{std::string("burst ") + kinds[i % 3], pick(i, bursts), set.main.frames, 56, 26, 6};
        const Marker& m = markers[std::size_t(s.marker)];
        const ViewPoint a = View(m, MaxWidthPx(m, r.LogUniform(150, 350)), r.Uniform(-20, 20),
                                 r.Uniform(-10, 10), {r.Uniform(-0.3, 0.3), r.Uniform(-0.3, 0.3)});
        ViewPoint b = a;
        b.yawDegrees += r.Uniform(-5, 5);
        b.shift = b.shift + Vector2{r.Uniform(-0.1, 0.1), r.Uniform(-0.1, 0.1)};
        const int burstStart = s.event - s.burst;
        for (int f = 0; f < s.count; ++f) {
            // The drift from a to b goes on during the burst, so the marker comes back slightly
            // away from where it was last seen, and holding the old pose is not quite enough.
            const float t = float(f) / float(s.count - 1);
            ViewPoint v = a;
            v.yawDegrees = a.yawDegrees + (b.yawDegrees - a.yawDegrees) * t;
            v.shift = a.shift + (b.shift - a.shift) * t;
            WorldPose pose = LookAt(*m.target, v);
            FrameEffects fx = noisy(2);
            if (f >= burstStart && f < s.event) {
                if (i % 3 == 0) pose = Turned(pose, 0, 90);
                if (i % 3 == 1) fx.gain = 0.03f;  // a hand over the lens
                if (i % 3 == 2) fx.occlusions.push_back({m.name, 1.0f, OcclusionSide::Centre});
            }
            set.main.Add(pose, fx);
        }
        set.sequences.push_back(s);
    }
}

// --- scoring ---

const TargetTruth* TruthOf(const CameraFrame& frame, const std::string& name) {
    // Returns a pointer into the frame, valid only while the frame lives. Null means the frame's
    // truth does not list the name, which the callers treat as not in view.
    for (const auto& t : frame.truth) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

// The largest of the four corner distances, so offsets of 1, 1, 2 and 6 px count as 6. Corners are
// paired by index: the right outline reported with its corners in another order scores as a large
// error.
float CornerError(const Quad& a, const Quad& b) {
    float worst = 0;
    for (int i = 0; i < 4; ++i) worst = std::max(worst, (a[std::size_t(i)] - b[std::size_t(i)]).magnitude());
    return worst;
}

// The mean of two opposite edges, which evens out perspective: edges of 90 and 110 px give 100.
float ScreenWidth(const Quad& q) {
    return 0.5f * ((q[1] - q[0]).magnitude() + (q[2] - q[3]).magnitude());
}

// A reported target that is not in view at all.
bool HasFalsePositive(const CameraFrame& frame, const std::vector<TrackedTarget>& reported) {
    for (const auto& t : reported) {
        if (t.state == TrackingState::Lost) continue;
        const TargetTruth* truth = TruthOf(frame, t.name);
        // A marker that is even slightly visible does not count as false, however badly it is
        // placed; the corner error covers that. One false report is enough, so a frame counts once
        // however many there are.
        if (truth == nullptr || !(truth->visibleFraction > 0)) return true;
    }
    return false;
}

const TrackedTarget* Reported(const std::vector<TrackedTarget>& reported, const std::string& name) {
    // Skips targets in the Lost state, so a target the tracker still lists but has lost counts as
    // not reported. The pointer lives only as long as the list.
    for (const auto& t : reported) {
        if (t.name == name && t.state != TrackingState::Lost) return &t;
    }
    return nullptr;
}

struct Tally {
    int frames = 0, hits = 0, preciseHits = 0;
    void Add(bool hit, bool precise) {
        ++frames;
        hits += hit ? 1 : 0;
        // A precise frame counts only together with a hit, so preciseHits never exceeds hits. The
        // table divides both by all frames, which makes the corner column comparable with recall.
        preciseHits += hit && precise ? 1 : 0;
    }
    double recall() const { return frames > 0 ? double(hits) / frames : 0; }
};

std::string Percent(double share) {
    char text[32];
    // Rounds to one decimal for display, while the verdicts compare the unrounded share: 0.8996
    // prints as 90.0% and still misses a goal of 90%.
    std::snprintf(text, sizeof text, "%.1f%%", 100 * share);
    return text;
}

const char* Met(bool met) {
    return met ? "met" : "NOT MET";
}

class Progress {
public:
    explicit Progress(int total) : total_(total), start_(std::chrono::steady_clock::now()) {}
    void Step(const char* what) {
        ++done_;
        // Writes to stderr, so the table on stdout can be redirected without it. The carriage
        // return redraws one line every 250 frames, and the last step ends it with a newline.
        if (done_ % 250 == 0 || done_ == total_) {
            std::fprintf(stderr, "\r%s: %d/%d frames, %.0f s   ", what, done_, total_, Seconds());
            if (done_ == total_) std::fprintf(stderr, "\n");
        }
    }
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    int total_, done_ = 0;
    std::chrono::steady_clock::time_point start_;
};

double Mean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    // An empty list gives 0, which avoids dividing by zero. The same 0 could pass for a perfect
    // figure, so the verdicts that use a mean also check that something was measured.
    return v.empty() ? 0 : sum / double(v.size());
}

// Takes the list by value because it sorts it, leaving the caller's order alone. It picks an
// actual entry without interpolating: for 10 values and q = 0.5 that is index 5, the sixth
// smallest. The limit to the last index covers q = 1.
double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
}

void WritePgm(const std::string& path, const GrayImage& image) {
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        // A binary PGM has a short text header followed by the raw pixels, one byte each, so the
        // bytes must be packed row after row without padding.
        std::fprintf(file, "P5\n%d %d\n255\n", image.width, image.height);
        std::fwrite(image.bytes.data(), 1, image.bytes.size(), file);
        std::fclose(file);
    }
}

// --- main ---

int Run(int argc, char** argv) {
    std::string folder = VELLORA_DEFAULT_TARGET_IMAGES;
    std::uint64_t seed = kDefaultSeed;
    int scale = 1;
    std::string dump;  // folder for the missed single frames, as PGM
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Looking for the text backwards from position 0 can only match at the start, so this is a
        // prefix test. The prefix is 7 characters long, hence the 7 below; text that is not a
        // number gives seed 0.
        if (arg.rfind("--seed=", 0) == 0) {
            seed = std::strtoull(arg.c_str() + 7, nullptr, 10);
        } else if (arg.rfind("--dump=", 0) == 0) {
            dump = arg.substr(7);
        } else if (arg == "--quick") {
            scale = 4;
        } else if (arg.rfind("--", 0) == 0) {
            // Comes after the known options, so what reaches it is an unknown one. Anything
            // without the two dashes is taken as the folder, and the last one given wins.
            std::fprintf(stderr,
                         "usage: tracker_quality [TARGET_IMAGE_FOLDER] [--seed=N] [--quick] [--dump=DIR]\n");
            return 2;
        } else {
            folder = arg;
        }
    }

    // Markers: every .jpg/.png of the folder, on one wall facing the camera's side, kSpacing apart.
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error code, a missing folder does not throw here: the loop sees no entries and the
    // check below reports the reason.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string ext = entry.path().extension().string();
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char can hold for non-ASCII letters.
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg" || ext == ".png"))
            files.push_back(entry.path());
    }
    if (error || files.empty()) {
        std::fprintf(stderr, "no marker images in %s%s%s\n", folder.c_str(), error ? ": " : "",
                     error ? error.message().c_str() : "");
        return 1;
    }
    // Directories are listed in no fixed order. Sorting fixes which marker has which index, and
    // without it the same seed would draw a different test set on another machine. It must come
    // before the thinning below for the same reason.
    std::sort(files.begin(), files.end());
    if (scale > 1) {
        std::vector<std::filesystem::path> some;
        for (std::size_t i = 0; i < files.size(); i += std::size_t(scale)) some.push_back(files[i]);
        files = some;
    }

    auto scene = std::make_shared<VirtualScene>();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const WorldPose pose{{float(i) * kSpacing, 0, 0}, Quaternion::identity()};
        auto added = scene->AddImageFile(files[i].stem().string(), files[i].string(), pose, 1.0f);
        // The loop goes on without the image. Positions come from the file index, so a skipped
        // file just leaves a gap on the wall.
        if (!added)
            std::fprintf(stderr, "skipped %s: %s\n", files[i].string().c_str(), added.error.message.c_str());
    }
    TargetDatabase database;
    std::vector<Marker> markers;
    for (const auto& t : scene->targets()) {
        auto added = database.Add(t.name, t.image, 1.0f);
        // A target the database refuses stays on the wall as a picture, but no test is drawn for
        // it and the tracker does not know it.
        if (!added) {
            std::fprintf(stderr, "not trackable, left out: %s: %s\n", t.name.c_str(),
                         added.error.message.c_str());
            continue;
        }
        markers.push_back({t.name, &t, float(t.image.height) / float(t.image.width)});
    }
    if (markers.empty()) {
        std::fprintf(stderr, "no trackable markers in %s\n", folder.c_str());
        return 1;
    }

    // One stream serves the single frames, the sequences and the grey of the plain wall, in that
    // order. An extra draw anywhere shifts everything after it, so figures from before and after
    // such a change come from different test sets.
    Random random(seed);
    TestSet set;
    AddSingles(set, markers, random, scale);
    AddSequences(set, markers, random, scale);

    VirtualCameraOptions options;
    options.rgb = false;
    options.seed = seed;
    VirtualCamera camera(scene, set.main.path, set.main.effects, options);
    auto plainScene = std::make_shared<VirtualScene>();
    // This scene has no targets, so its frames have no marker in their truth and any report on
    // them is a false positive. The grey below lies between 60 and 199.
    plainScene->background.kind = SceneBackground::Kind::Plain;
    plainScene->background.grey = std::uint8_t(60 + random.Below(140));
    VirtualCamera plainCamera(plainScene, set.plain.path, set.plain.effects, options);
    if (auto opened = camera.Open(); !opened) {
        std::fprintf(stderr, "virtual camera: %s\n", opened.error.message.c_str());
        return 1;
    }
    if (set.plain.frames > 0) {
        if (auto opened = plainCamera.Open(); !opened) {
            std::fprintf(stderr, "virtual camera: %s\n", opened.error.message.c_str());
            return 1;
        }
    }
    std::fprintf(stderr, "%zu markers, %zu single frames, %d frames in all\n", markers.size(),
                 set.singles.size(), set.main.frames + set.plain.frames);

    // 1, 2: single frames, each a first detection.
    std::map<std::string, Tally> buckets;
    std::vector<std::string> order;
    // A bucket comes into being with its first frame. One that gets no frames is missing from the
    // map, and its row is then left out of the table.
    auto count = [&](const std::string& bucket, bool hit, bool precise) {
        if (!buckets.count(bucket)) order.push_back(bucket);
        buckets[bucket].Add(hit, precise);
    };
    std::map<std::string, std::pair<int, int>> falsePositives;  // by set: frames with one, frames
    int excluded = 0, wrongPlace = 0, markerFrames = 0, noneFrames = 0;
    Progress singleProgress(int(set.singles.size()));
    const auto singlesStart = std::chrono::steady_clock::now();
    for (const SingleCase& c : set.singles) {
        VirtualCamera& source = c.plain ? plainCamera : camera;
        auto frame = source.Read(Timeline::Time(c.frame));
        singleProgress.Step("single frames");
        if (!frame) {
            std::fprintf(stderr, "frame %d: %s\n", c.frame, frame.error.message.c_str());
            return 1;
        }
        // A new tracker for each frame, so nothing carries over from the frame before and each
        // result is a detection from scratch.
        Tracker tracker(database);
        const auto reported = tracker.Update(frame->image);
        const bool fp = HasFalsePositive(*frame, reported);
        bool anyInView = false;
        for (const auto& t : frame->truth) anyInView = anyInView || t.visibleFraction > 0;

        // Turning the camera can bring another marker into view by chance. Such frames get a row
        // of their own, so the rows for floor and away hold just the frames that were truly empty.
        const std::string group =
            c.marker < 0 ? (anyInView ? "none (marker came into view)" : c.set) : "marker";
        auto& fpAll = falsePositives["all"];
        // Each frame is counted under "all" and under "marker" or "no marker", and an empty one
        // under its group too. This happens before the visibility check below, so frames left out
        // of recall still count for false positives.
        fpAll.second++;
        fpAll.first += fp ? 1 : 0;
        auto& fpGroup = falsePositives[c.marker < 0 ? "no marker" : "marker"];
        fpGroup.second++;
        fpGroup.first += fp ? 1 : 0;
        if (c.marker < 0) {
            auto& g = falsePositives[group];
            g.second++;
            g.first += fp ? 1 : 0;
            ++noneFrames;
            continue;
        }
        ++markerFrames;
        const Marker& m = markers[std::size_t(c.marker)];
        const TargetTruth* truth = TruthOf(*frame, m.name);
        if (truth == nullptr || truth->visibleFraction < 0.5f) {
            ++excluded;  // not mostly in view: no recall to measure
            continue;
        }
        const TrackedTarget* found = Reported(reported, m.name);
        // The huge value stands for no report. It fails the precision test by itself, so a missing
        // target needs no separate case there.
        const float err = found ? CornerError(found->corners, truth->corners) : 1e9f;
        if (found && err > 20) ++wrongPlace;
        // A hit only needs the right name to be reported, wherever it was placed. Placement enters
        // through the 5 px limit for precise hits and the count of reports more than 20 px off.
        const bool hit = found != nullptr, precise = err <= 5;
        if (!hit && !dump.empty()) {
            char name[160];
            std::snprintf(name, sizeof name, "%s/miss-%05d-%s-%s.pgm", dump.c_str(), c.frame, c.set.c_str(),
                          m.name.c_str());
            WritePgm(name, frame->image);
        }
        // Measured on the rendered frame, because shift and perspective make the actual tilt and
        // width differ from the drawn ones. A frame drawn just under 30 degrees may therefore fall
        // into the next bucket.
        const float tilt = truth->tiltDegrees, width = ScreenWidth(truth->corners);

        count("all marker frames", hit, precise);
        if (c.set == "tilt") {
            count(tilt < 30   ? "tilt 0-30 deg"
                  : tilt < 45 ? "tilt 30-45 deg"
                  : tilt < 60 ? "tilt 45-60 deg"
                              : "tilt 60-70 deg",
                  hit, precise);
        } else if (c.set == "tilt 60" || c.set == "tilt 70") {
            // Builds "tilt 60 deg (fixed)" from the set's name. The table looks the bucket up by
            // that exact text, so both places have to change together.
            count(c.set + " deg (fixed)", hit, precise);
        } else if (c.set == "blur") {
            // Comparing with exactly 0 is sound here, as the sweep assigns a literal 0 to its
            // frames without blur.
            count(c.blur == 0    ? "blur 0 px"
                  : c.blur <= 5  ? "blur 1-5 px"
                  : c.blur <= 10 ? "blur 5-10 px"
                                 : "blur 10-15 px",
                  hit, precise);
        } else if (c.set == "blur 15") {
            count("blur 15 px (fixed)", hit, precise);
        } else if (c.set == "size") {
            count(width < 100   ? "width 64-100 px"
                  : width < 200 ? "width 100-200 px"
                                : "width 200+ px",
                  hit, precise);
        } else if (c.set == "size 64") {
            count("width 64 px (fixed)", hit, precise);
        } else if (c.set == "noise") {
            count(c.noise < 4 ? "noise sigma 0-4" : "noise sigma 4-8", hit, precise);
        } else if (c.set == "gamma") {
            count(c.gamma < 0.6f   ? "gamma 0.5-0.6"
                  : c.gamma > 1.7f ? "gamma 1.7-2.0"
                                   : "gamma 0.6-1.7",
                  hit, precise);
        } else if (c.set == "occlusion") {
            count(c.occlusion < 0.1f    ? "occlusion 0-10%"
                  : c.occlusion < 0.25f ? "occlusion 10-25%"
                                        : "occlusion 25-40%",
                  hit, precise);
        } else if (c.set == "joint") {
            count("all conditions jointly", hit, precise);
        }
    }
    const double singleSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - singlesStart).count();

    // 3-6: sequences on a persistent tracker.
    int sequenceFrames = 0;
    for (const auto& s : set.sequences) sequenceFrames += s.count;
    Progress sequenceProgress(sequenceFrames);
    std::vector<double> orbitErrors;  // per tracked frame
    int orbitFrames = 0, orbitLosses = 0;
    std::vector<double> jitters, lags, staticErrors;
    int stillNotSettled = 0, stillStuck = 0;
    std::vector<double> panDelays;
    int panNever = 0, panEarly = 0, panNoFullView = 0;
    std::map<std::string, std::vector<double>> reacquire;
    std::map<std::string, int> reacquireNever, heldThrough, burstFrames;
    int sequenceFalsePositives = 0;
    for (const Sequence& s : set.sequences) {
        const Marker& m = markers[std::size_t(s.marker)];
        // One tracker lives through the whole sequence and sees its frames in order, so it can use
        // what it learned from earlier frames. The next sequence starts afresh.
        Tracker tracker(database);
        std::vector<Quad> corners;  // still: reported corners of the first 60 frames
        // Each holds the first frame at which something happened and is not overwritten later.
        // settled and back count from the event, firstFull and found from the start of the
        // sequence.
        std::optional<int> settled, firstFull, found, back;
        int held = 0;
        bool wasTracked = false;
        for (int f = 0; f < s.count; ++f) {
            auto frame = camera.Read(Timeline::Time(s.first + f));
            sequenceProgress.Step("sequences");
            if (!frame) {
                std::fprintf(stderr, "frame %d: %s\n", s.first + f, frame.error.message.c_str());
                return 1;
            }
            const auto reported = tracker.Update(frame->image);
            sequenceFalsePositives += HasFalsePositive(*frame, reported) ? 1 : 0;
            const TargetTruth* truth = TruthOf(*frame, m.name);
            const TrackedTarget* mine = Reported(reported, m.name);
            const float err = mine && truth ? CornerError(mine->corners, truth->corners) : 1e9f;
            const bool right = mine != nullptr && err <= 10;
            if (s.kind == "orbit") {
                ++orbitFrames;
                if (mine) orbitErrors.push_back(err);
                // Counts changes from tracked to not tracked, not the frames without a target: a
                // gap of five frames is one loss. As wasTracked starts false, a slow first
                // detection is no loss.
                if (wasTracked && !mine) ++orbitLosses;
                wasTracked = mine != nullptr;
            } else if (s.kind == "still") {
                if (f < s.event) {
                    if (mine) corners.push_back(mine->corners);
                    // Leaves the tracker 10 frames to settle before its error is counted. The
                    // corners kept for jitter have no such pause and start with the first report.
                    if (mine && f >= 10) staticErrors.push_back(err);
                }
                // Looks at the last frame alone. A marker that is not reported has an error of
                // 1e9, so a lost one is counted along with one stuck at the old place.
                if (f == s.count - 1 && err > 5) ++stillStuck;
                // Takes the first frame within 1 px at or after the step, so 0 means the step
                // frame itself and frame 62 gives 2. Drifting off again later does not change it.
                if (f >= s.event && !settled && err <= 1) {
                    settled = f - s.event;
                }
            } else if (s.kind == "pan") {
                if (!firstFull && truth && truth->visibleFraction >= 0.95f) firstFull = f;
                if (!found && mine) found = f;
            } else {
                const int burstStart = s.event - s.burst;
                if (f >= burstStart && f < s.event) {
                    burstFrames[s.kind]++;
                    if (mine) ++held;
                } else if (f >= s.event && !back && right) {
                    // Counts from 1, so a marker found again on frame 26 gives 1. Unlike in the
                    // pan, a report alone is not enough: it has to lie within 10 px.
                    back = f - s.event + 1;
                }
            }
        }
        if (s.kind == "still") {
            // A spread needs at least two samples; a still with fewer adds no jitter figure.
            if (corners.size() >= 2) {
                double sum = 0;
                for (std::size_t k = 0; k < 4; ++k) {
                    Vector2 mean{};
                    for (const auto& q : corners) mean = mean + q[k];
                    mean = mean / float(corners.size());
                    double var = 0;
                    // Uses the squared distance from the mean corner, which joins x and y: a
                    // deviation of 0.2 px in each gives about 0.28 px. The sum over the four
                    // corners is averaged below.
                    for (const auto& q : corners) var += double((q[k] - mean).sqrMagnitude());
                    sum += std::sqrt(var / double(corners.size()));
                }
                jitters.push_back(sum / 4);
            }
            if (settled)
                lags.push_back(*settled);
            else
                ++stillNotSettled;
        } else if (s.kind == "pan") {
            if (!found) {
                ++panNever;
            } else if (firstFull && *found < *firstFull) {
                // Found before 95% of the marker was in view, which is better than asked. It is
                // entered as 1, the best score, so that early finds do not pull the mean below
                // what the scale allows.
                ++panEarly;
                panDelays.push_back(1);
            } else if (firstFull) {
                // The added 1 makes the first fully visible frame count as 1: full view at frame
                // 28 and a report at frame 29 give 2.
                panDelays.push_back(*found - *firstFull + 1);
            } else {
                ++panNoFullView;
            }
        } else if (s.kind.rfind("burst", 0) == 0) {
            heldThrough[s.kind] += held;
            if (back)
                reacquire[s.kind].push_back(*back);
            else
                reacquireNever[s.kind]++;
        }
    }
    // This clock started before the single frames and was never stopped, so it covers the
    // sequences too, but not loading the images or drawing the test set.
    const double totalSeconds = singleProgress.Seconds();

    // The table.
    std::printf(
        "Tracker quality: %zu markers from %s, %dx%d, seed %llu, %d frames (%d single, %d in %zu "
        "sequences)\n",
        markers.size(), folder.c_str(), kWidth, kHeight, static_cast<unsigned long long>(seed),
        set.main.frames + set.plain.frames, int(set.singles.size()), sequenceFrames, set.sequences.size());
    std::printf("Run time %.0f s (single frames %.1f ms each, fresh tracker per frame)\n\n", totalSeconds,
                1000 * singleSeconds / double(std::max<std::size_t>(1, set.singles.size())));

    std::printf(
        "1. Recall on single frames (right marker reported; sweeps vary one condition, others mild)\n");
    std::printf("   %-30s %7s %8s %13s   %s\n", "condition", "frames", "recall", "corners<=5px", "goal");
    auto row = [&](const std::string& name, const char* goal = nullptr, double need = 0) {
        const auto it = buckets.find(name);
        // A condition without frames is skipped, rather than shown as 0% and judged against its
        // goal.
        if (it == buckets.end()) return;
        const Tally& t = it->second;
        std::string verdict;
        if (goal) verdict = std::string(goal) + "  " + Met(t.recall() >= need);
        std::printf("   %-30s %7d %8s %13s   %s\n", name.c_str(), t.frames, Percent(t.recall()).c_str(),
                    Percent(t.frames ? double(t.preciseHits) / t.frames : 0).c_str(), verdict.c_str());
    };
    for (const char* b : {"tilt 0-30 deg", "tilt 30-45 deg", "tilt 45-60 deg", "tilt 60-70 deg"}) row(b);
    row("tilt 60 deg (fixed)", ">= 90%", 0.9);
    row("tilt 70 deg (fixed)", ">= 70%", 0.7);
    for (const char* b : {"blur 0 px", "blur 1-5 px", "blur 5-10 px", "blur 10-15 px"}) row(b);
    row("blur 15 px (fixed)", ">= 80%", 0.8);
    for (const char* b : {"width 64-100 px", "width 100-200 px", "width 200+ px"}) row(b);
    row("width 64 px (fixed)", ">= 90% (found)", 0.9);
    for (const char* b : {"noise sigma 0-4", "noise sigma 4-8", "gamma 0.5-0.6", "gamma 0.6-1.7",
                          "gamma 1.7-2.0", "occlusion 0-10%", "occlusion 10-25%", "occlusion 25-40%",
                          "all conditions jointly", "all marker frames"}) {
        row(b);
    }
    std::printf(
        "   (%d marker frames left out: the marker less than half in view; %d reports of the right "
        "marker more than 20 px off)\n\n",
        excluded, wrongPlace);

    std::printf("2. False-positive frames (a marker reported that is not in view)\n");
    auto fpRow = [&](const std::string& name, bool goal) {
        const auto it = falsePositives.find(name);
        if (it == falsePositives.end()) return;
        const auto [bad, frames] = it->second;
        const double share = frames ? double(bad) / frames : 0;
        // Just the total over the single frames is judged, against 0.1%: with 4000 frames, 4 bad
        // ones still pass and 5 do not. The other rows only show where the false reports come
        // from.
        std::printf("   %-30s %7d frames %6d with one  %8s   %s\n", name.c_str(), frames, bad,
                    Percent(share).c_str(),
                    goal ? (std::string("<= 0.1%  ") + Met(share <= 0.001)).c_str() : "");
    };
    fpRow("all", true);
    fpRow("marker", false);
    fpRow("no marker", false);
    for (const char* g : {"none: floor", "none: away", "none: plain wall", "none (marker came into view)"}) {
        fpRow(g, false);
    }
    std::printf("   %-30s %7d frames %6d with one\n\n", "sequence frames", sequenceFrames,
                sequenceFalsePositives);

    std::printf("3. Corner error while tracking (%zu slow orbits of 90 frames, persistent tracker)\n",
                set.sequences.size()
                    ? std::size_t(std::count_if(set.sequences.begin(), set.sequences.end(),
                                                [](const Sequence& s) { return s.kind == "orbit"; }))
                    : 0);
    // A share of the tracked frames, not of all orbit frames, so losing the marker does not lower
    // it; the line with the tracked frames and losses shows that. With nothing tracked it is 0 and
    // the goal is missed.
    const double within2 =
        orbitErrors.empty()
            ? 0
            : double(std::count_if(orbitErrors.begin(), orbitErrors.end(), [](double e) { return e <= 2; })) /
                  double(orbitErrors.size());
    const double within5 =
        orbitErrors.empty()
            ? 0
            : double(std::count_if(orbitErrors.begin(), orbitErrors.end(), [](double e) { return e <= 5; })) /
                  double(orbitErrors.size());
    std::printf(
        "   tracked %zu of %d frames (%s), %d losses; max corner error median %.2f px, 95th %.2f px\n",
        orbitErrors.size(), orbitFrames,
        Percent(orbitFrames ? double(orbitErrors.size()) / orbitFrames : 0).c_str(), orbitLosses,
        Quantile(orbitErrors, 0.5), Quantile(orbitErrors, 0.95));
    std::printf("   within 2 px: %8s of tracked frames   >= 80%%  %s\n", Percent(within2).c_str(),
                Met(within2 >= 0.8));
    std::printf("   within 5 px: %8s of tracked frames   >= 95%%  %s\n\n", Percent(within5).c_str(),
                Met(within5 >= 0.95));

    const double meanJitter = Mean(jitters);
    std::printf(
        "4. Static jitter and lag (%zu stills: 60 frames still, noise sigma 3, then a 5-30 px step)\n",
        jitters.size());
    std::printf("   jitter (sd of a corner, mean of corners): mean %.3f px, worst %.3f px   <= 0.3 px  %s\n",
                meanJitter, jitters.empty() ? 0 : *std::max_element(jitters.begin(), jitters.end()),
                Met(!jitters.empty() && meanJitter <= 0.3));
    std::printf("   static max corner error (frames 10-59): median %.2f px, 95th %.2f px (%zu frames)\n",
                Quantile(staticErrors, 0.5), Quantile(staticErrors, 0.95), staticErrors.size());
    // The worst lag covers just the stills that settled, so the verdict also requires that none
    // failed to settle; otherwise a run in which nothing settled would pass with 0.
    const double worstLag = lags.empty() ? 0 : *std::max_element(lags.begin(), lags.end());
    std::printf(
        "   lag after the step (frames until within 1 px; 0 = the step frame): mean %.2f, worst %.0f, "
        "never within 30 frames: %d of %d   <= 1  %s\n",
        Mean(lags), worstLag, stillNotSettled, int(lags.size()) + stillNotSettled,
        Met(stillNotSettled == 0 && worstLag <= 1));
    std::printf("   more than 5 px off 30 frames after the step (stuck or lost): %d of %d\n\n", stillStuck,
                int(lags.size()) + stillNotSettled);

    const int pansTotal = int(panDelays.size()) + panNever + panNoFullView;
    // Comparing with exactly 1.0 works because the delays are whole numbers. Early finds were
    // entered as 1 and are included here.
    const int onFirst = int(std::count(panDelays.begin(), panDelays.end(), 1.0));
    std::printf(
        "5. Pan onto a marker (%d pans: 45 deg in 1 s, then still; 1 = found on the first frame with "
        ">= 95%% in view)\n",
        pansTotal);
    std::printf(
        "   frames to found: mean %.2f, 90th %.0f, worst %.0f; on the first frame %d of %d (%d before "
        "full view), never %d, never 95%% in view %d   first frame  %s\n\n",
        Mean(panDelays), Quantile(panDelays, 0.9),
        panDelays.empty() ? 0 : *std::max_element(panDelays.begin(), panDelays.end()), onFirst, pansTotal,
        panEarly, panNever, panNoFullView, Met(pansTotal > 0 && onFirst == pansTotal));

    std::printf("6. Re-acquire after a 6-frame lost burst (1 = the first frame back; right within 10 px)\n");
    for (const auto& [kind, delays] : reacquire) {
        // Looking a kind up with brackets adds it with 0 if it had no failure. The loop after this
        // one skips the kinds listed here, so the added entry does not print a second row.
        const int never = reacquireNever[kind];
        const double worst = delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end());
        const bool met = never == 0 && worst <= 3;
        std::printf(
            "   %-16s %3d bursts: mean %.2f, worst %.0f, never %d; reported during the burst on "
            "%d of %d frames   <= 3  %s\n",
            kind.c_str(), int(delays.size()) + never, Mean(delays), worst, never, heldThrough[kind],
            burstFrames[kind], Met(met));
    }
    // Kinds in which no burst was recovered have no entry in reacquire and would vanish from the
    // table without this loop.
    for (const auto& [kind, never] : reacquireNever) {
        if (!reacquire.count(kind)) {
            std::printf("   %-16s %3d bursts: never re-acquired   <= 3  %s\n", kind.c_str(), never,
                        Met(false));
        }
    }
    // Missed goals do not change the exit code: 0 means the measurement ran through, 1 that the
    // images or frames could not be used, 2 a wrong option. A script has to look for "NOT MET" in
    // the table.
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return Run(argc, argv);
}
