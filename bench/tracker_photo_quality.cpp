// Image tracker quality on real photographs: marker photos composited onto photo backgrounds through a
// pinhole camera (OpenCV), the same recall table as tracker_quality, wrong outlines, the real pairs
// box/box_in_scene (against a SIFT + RANSAC reference computed here) and graf1/graf3 (against the published
// H1to3p.xml), hand-shake tracking and the cost per frame. Not a Google Benchmark program.
//
//   build/bench/tracker_photo_quality [--seed=N] [--quick] [--threads=N] [--dump=DIR] [--calibrate]
//                                     [--set=OPTION=VALUE]... [--photos=DIR] [--backgrounds=DIR]
//
// Markers are cut from the photographs of OpenCV's sample data (Debian opencv-doc): each photo split into
// non-overlapping cells, 150 markers in all, box.png and graf1.png whole among them. Backgrounds are the
// nature photographs of Debian's mate-backgrounds. Every frame is one seeded draw over fixed ranges,
// never chosen by how the tracker does on it. Each single frame runs on a fresh Tracker, one core each
// (--threads of them side by side): a Recognizer, which is what a fresh Tracker runs, so that the step
// rejecting a missed marker is known.

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sdk/ar/Recognizer.h"
#include "sdk/ar/Tracker.h"

namespace {

using namespace sdk::ar;
namespace fs = std::filesystem;

// Every rendered frame has this size. Background crops to it, and ViewHomography turns down an
// outline that doesn't fit inside it.
constexpr int kWidth = 640, kHeight = 480;
// A marker one unit wide at distance kFocal / widthPx is widthPx wide on screen when square on,
// which is how ViewHomography sets the camera distance.
constexpr double kFocal = 560;  // px: about 60 degrees across the frame
constexpr std::uint64_t kDefaultSeed = 20261224;
// The most markers LoadMarkers takes. It returns fewer when the photos run out of cells, so code
// below uses markers.size() instead.
constexpr int kMarkers = 150;

// One 64-bit state drives every draw, so an added or removed call shifts all later values of that
// generator. It has no lock: the worker threads each build their own from a case's seed and never
// share one.
class Random {
public:
    // Any seed will do, zero included, because Next() adds its constant before it mixes the bits.
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {  // splitmix64
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // The top 53 bits are as many as a double holds exactly, so the result runs from 0 up to but
    // not including 1.
    double Unit() { return double(Next() >> 11) * 0x1.0p-53; }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    // Equal ratios are equally likely: over 0.5 to 2, half of the draws fall below 1. Both bounds
    // must be positive.
    double LogUniform(double lo, double hi) { return lo * std::pow(hi / lo, Unit()); }
    // Gives 0 to n - 1. n must be at least 1, since the remainder by zero is undefined; callers
    // with a range that may be empty pass max(1, ...).
    int Below(int n) { return int(Next() % std::uint64_t(n)); }
    bool Chance(double p) { return Unit() < p; }
    // Box-Muller, with only the cosine half used, so each value costs two draws. The floor of
    // 1e-12 keeps the logarithm finite when Unit() returns 0 and limits the result to about 7.4
    // standard deviations.
    double Gauss() { return std::sqrt(-2 * std::log(std::max(1e-12, Unit()))) * std::cos(2 * M_PI * Unit()); }

private:
    std::uint64_t state_;
};

// --- photographs ---

struct Marker {
    // The photo's stem, with "-" and the cell number for a cut photo. The dump file names use it,
    // and so does the search for the tracker's rejection reasons.
    std::string name;
    cv::Mat gray;
    // The id handed out by the database given to LoadMarkers. It means nothing in another
    // database, which is why RealPair keeps a second id for its own.
    int id = 0;
};

// Photos of OpenCV's sample data that are real photographs (no drawings, charts or calibration boards), and
// not the second view of a pair whose first is a marker.
const char* const kMarkerPhotos[] = {
    "box.png",
    "graf1.png",
    "HappyFish.jpg",
    "aero1.jpg",
    "aloeL.jpg",
    "apple.jpg",
    "baboon.jpg",
    "board.jpg",
    "building.jpg",
    "butterfly.jpg",
    "ela_original.jpg",
    "fruits.jpg",
    "home.jpg",
    "left.jpg",
    "leuvenA.jpg",
    "messi5.jpg",
    "orange.jpg",
    "squirrel_cls.jpg",
    "starry_night.jpg",
    "stuff.jpg",
    "text_defocus.jpg",
    "basketball1.png",
    "cards.png",
    "chicky_512.png",
    "rubberwhale1.png",
    "smarties.png",
    "sudoku.png",
    "lena.jpg",
    "licenseplate_motion.jpg",
    "Blender_Suzanne1.jpg",
    "pca_test1.jpg",
};

// An unreadable or missing file gives an empty Mat, not an exception. Callers test empty() and
// skip it.
cv::Mat ReadGray(const fs::path& file) {
    cv::Mat m = cv::imread(file.string(), cv::IMREAD_GRAYSCALE);
    return m;
}

// Expects 8-bit grey. Rows are copied one at a time because a Mat may have padding between them,
// while the target buffer is packed at m.cols bytes a row.
GrayImage ToGray(const cv::Mat& m) {
    GrayImage g(m.cols, m.rows);
    for (int y = 0; y < m.rows; ++y)
        std::copy_n(m.ptr<std::uint8_t>(y), m.cols, &g.bytes[std::size_t(y) * m.cols]);
    return g;
}

// Markers: box and graf1 whole, the other photos cut into cells of at least 160 px (at most 4 x 4), taken
// round the photos until there are enough.
std::vector<Marker> LoadMarkers(const fs::path& folder, TargetDatabase& db) {
    // Cells stay grouped by photo until the selection below, which takes them in turns.
    std::vector<std::vector<Marker>> perPhoto;
    for (const char* name : kMarkerPhotos) {
        const cv::Mat photo = ReadGray(folder / name);
        // A photo missing from the folder is skipped, so a partial install still runs with fewer
        // markers.
        if (photo.empty()) continue;
        std::vector<Marker> cells;
        const std::string stem = fs::path(name).stem().string();
        // These two stay whole because the real pairs later look them up by exactly these names
        // and need the full picture.
        if (stem == "box" || stem == "graf1") {
            cells.push_back({stem, photo});
        } else {
            // A 512 x 512 photo gives 512 / 160 = 3 cells each way. A side under 160 px still
            // gives one cell, and a 1300 px side is held at 4 instead of 8.
            const int nx = std::clamp(photo.cols / 160, 1, 4), ny = std::clamp(photo.rows / 160, 1, 4);
            for (int j = 0; j < ny; ++j) {
                for (int i = 0; i < nx; ++i) {
                    // The origin is multiplied before dividing, so the cells spread over the whole
                    // photo: 512 px in three starts at 0, 170 and 341, each 170 wide. The
                    // rounded-down width keeps neighbours from overlapping and the last cell
                    // inside the photo.
                    const cv::Rect cell(photo.cols * i / nx, photo.rows * j / ny, photo.cols / nx,
                                        photo.rows / ny);
                    // A plain photo(cell) would share the photo's memory and keep all of it alive,
                    // so the cell gets its own copy.
                    cells.push_back({stem + "-" + std::to_string(j * nx + i), photo(cell).clone()});
                }
            }
        }
        perPhoto.push_back(std::move(cells));
    }
    std::vector<Marker> markers;
    // Round 0 takes the first cell of each photo, round 1 the second, and so on, so a large photo
    // can't crowd out the small ones. The whole photos have one cell each and are offered in round
    // 0.
    for (std::size_t round = 0; markers.size() < kMarkers; ++round) {
        bool any = false;
        for (auto& cells : perPhoto) {
            if (round >= cells.size() || markers.size() >= kMarkers) continue;
            // Set before the database is asked, so a round whose cells are all refused doesn't end
            // the search; only a round with no cells left does.
            any = true;
            Marker m = cells[round];
            const auto added = db.Add(m.name, ToGray(m.gray), 1.0f);
            // A refused cell doesn't count towards kMarkers. The rounds simply go on and another
            // cell takes its place if there is one.
            if (!added) {
                std::fprintf(stderr, "not trackable, left out: %s: %s\n", m.name.c_str(),
                             added.error.c_str());
                continue;
            }
            // The vector index and the database id are kept apart: cases refer to markers by
            // index, reports by id.
            m.id = *added;
            markers.push_back(std::move(m));
        }
        if (!any) break;
    }
    return markers;
}

std::vector<cv::Mat> LoadBackgrounds(const fs::path& folder) {
    std::vector<cv::Mat> out;
    // With an error code, a missing folder gives an empty iteration instead of an exception. The
    // list then stays empty and main stops with its message.
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder, ec)) files.push_back(e.path());
    // Directory order is unspecified, and Background picks by index. Without the sort the same
    // seed could draw different pictures on another machine.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        cv::Mat m = ReadGray(f);
        // Files that don't decode as images are passed over.
        if (m.empty()) continue;
        // Wallpapers are large: a museum wall seen at 640x480 shows a part of them at about this scale.
        const double s = 1400.0 / std::max(m.cols, m.rows);
        // Only shrinks, never enlarges: a picture 2800 px wide is halved to 1400, one of 1000 px
        // is left alone.
        if (s < 1) cv::resize(m, m, cv::Size(), s, s, cv::INTER_AREA);
        out.push_back(m);
    }
    return out;
}

// --- views ---

struct View {
    // The width asked for. Tilt makes the outline narrower or lopsided, and the render loops may
    // lower the value until the outline fits.
    double widthPx = 200;  // marker width on screen when square on
    double tilt = 0;       // degrees between the marker's normal and the optical axis
    double tiltDir = 0;    // radians, the axis the marker turns about
    double roll = 0;       // degrees, in the image plane
    cv::Point2d shift;     // share of the room left around the marker, -1..1 each way
    // blur is the streak length in px, with no effect below 1, and blurAngle is in degrees. noise
    // is a standard deviation in grey levels, gamma an exponent on values scaled to 0..1 (above 1
    // darkens), and occlusion the share of the marker's area that is hidden.
    double blur = 0, blurAngle = 0, noise = 0, gamma = 1, occlusion = 0;
    int occlusionSide = 0;  // 0..3 left, top, right, bottom; 4 centre
};

// The vector's direction is the axis and its length the angle in radians.
cv::Matx33d Rotation(const cv::Vec3d& axisAngle) {
    cv::Matx33d r;
    cv::Rodrigues(axisAngle, r);
    return r;
}

// Marker px -> frame px for the view; false when it does not fit the frame.
bool ViewHomography(const cv::Size& marker, const View& v, cv::Matx33d& h) {
    const double s = 1.0 / marker.width;  // scene units per marker px: the marker is 1 wide
    // For widthPx = 200 this is 560 / 200 = 2.8 marker widths away from the camera.
    const double d = kFocal / v.widthPx;
    const double t = v.tilt * M_PI / 180;
    // The tilt, about an axis in the marker's plane, is applied first, then the roll about the
    // optical axis. In this order the roll only turns the picture and leaves the tilt angle as
    // asked.
    const cv::Matx33d r = Rotation({0, 0, v.roll * M_PI / 180}) *
                          Rotation({t * std::cos(v.tiltDir), t * std::sin(v.tiltDir), 0});
    // Marker px (u, v, 1) -> camera: X = r * ((u - w/2) s, (v - h/2) s, 0) + (0, 0, d).
    const cv::Matx33d plane(s, 0, -0.5 * marker.width * s, 0, s, -0.5 * marker.height * s, 0, 0, 1);
    // Marker points have z = 0, so the rotation's third column drops out and the translation takes
    // its place. That makes the camera a 3x3 matrix.
    const cv::Matx33d cam(r(0, 0), r(0, 1), 0, r(1, 0), r(1, 1), 0, r(2, 0), r(2, 1), d);
    // Pixel centres lie at whole numbers, so the middle of a 640 px row is 319.5; hence the half
    // pixel taken off.
    const cv::Matx33d k(kFocal, 0, kWidth / 2.0 - 0.5, 0, kFocal, kHeight / 2.0 - 0.5, 0, 0, 1);
    h = k * cam * plane;
    std::vector<cv::Point2d> corners = {{0, 0},
                                        {double(marker.width), 0},
                                        {double(marker.width), double(marker.height)},
                                        {0, double(marker.height)}};
    // The bounds start inside out, so the first corner replaces all four.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const auto& c : corners) {
        const cv::Vec3d p = h * cv::Vec3d(c.x, c.y, 1);
        // A corner at or behind the camera plane has no image, and dividing by its depth would
        // fold it over to the wrong side. This has to come before the divisions below.
        if (p[2] <= 0) return false;
        x0 = std::min(x0, p[0] / p[2]), x1 = std::max(x1, p[0] / p[2]);
        y0 = std::min(y0, p[1] / p[2]), y1 = std::max(y1, p[1] / p[2]);
    }
    const double margin = 2;
    // Half of the free space on each axis. An outline 200 px wide leaves (640 - 4 - 200) / 2 = 218
    // px either way.
    const double roomX = (kWidth - 2 * margin - (x1 - x0)) / 2,
                 roomY = (kHeight - 2 * margin - (y1 - y0)) / 2;
    // Negative room means the outline is larger than the frame less its margins. Callers answer by
    // lowering widthPx and trying again; h has already been written by then and must not be used.
    if (roomX < 0 || roomY < 0) return false;
    // Moving the picture on screen: centre the outline, then shift it within the room left.
    const double dx = (kWidth - x1 - x0) / 2 + v.shift.x * roomX,
                 dy = (kHeight - y1 - y0) / 2 + v.shift.y * roomY;
    // Multiplied from the left, so the shift is in frame pixels after projection and leaves the
    // perspective unchanged. With x from 100 to 300, centring adds 120 px and a shift of 0.5 adds
    // 109 more; a shift of 1 puts the outline right on the margin.
    h = cv::Matx33d(1, 0, dx, 0, 1, dy, 0, 0, 1) * h;
    return true;
}

// Projects the corners clockwise on the marker from its top left. CornerError compares quads index
// by index, so this order has to match that of the reported corners.
Quad Corners(const cv::Matx33d& h, const cv::Size& size) {
    Quad q;
    const double xs[] = {0, double(size.width), double(size.width), 0};
    const double ys[] = {0, 0, double(size.height), double(size.height)};
    for (int i = 0; i < 4; ++i) {
        const cv::Vec3d p = h * cv::Vec3d(xs[i], ys[i], 1);
        q[std::size_t(i)] = {float(p[0] / p[2]), float(p[1] / p[2])};
    }
    return q;
}

cv::Mat Background(const std::vector<cv::Mat>& backgrounds, Random& r) {
    // The list must not be empty; main checks that before any frame is drawn.
    const cv::Mat& b = backgrounds[std::size_t(r.Below(int(backgrounds.size())))];
    // The lower bound is the scale at which the picture just covers the frame, plus 1%. For 1400 x
    // 933 that is 480 / 933 * 1.01, about 0.52, so scales run from 0.52 to 1.2.
    const double s = r.Uniform(std::max(double(kWidth) / b.cols, double(kHeight) / b.rows) * 1.01, 1.2);
    cv::Mat scaled;
    // A very small picture can have a lower bound above 1.2, and the draw may then fall short of
    // covering the frame. Each axis is therefore raised to its own minimum, or the crop below
    // would reach outside the picture.
    cv::resize(b, scaled, cv::Size(), std::max(s, 1.0 * kWidth / b.cols + 0.01),
               std::max(s, 1.0 * kHeight / b.rows + 0.01), s < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    // With no spare pixels on an axis, max(1, ...) keeps Below from dividing by zero and the
    // offset is 0.
    const int x = r.Below(std::max(1, scaled.cols - kWidth)), y = r.Below(std::max(1, scaled.rows - kHeight));
    return scaled(cv::Rect(x, y, kWidth, kHeight)).clone();
}

// The camera's picture: the marker warped onto the background (anti-aliased through a warped mask, drawn
// from a pyramid level near its size on screen), then exposure, motion blur and noise.
cv::Mat Render(const cv::Mat& background, const Marker* marker, const cv::Matx33d& h, const View& v,
               Random& r) {
    cv::Mat frame;
    // Work goes on in floating point so that the steps add no rounding and values aren't clipped
    // before the final conversion.
    background.convertTo(frame, CV_32F);
    // Without a marker the background still gets the same exposure, blur and noise, so the frames
    // with none in view look like the others.
    if (marker) {
        cv::Mat image = marker->gray;
        cv::Matx33d toFrame = h;
        const double onScreen = v.widthPx / image.cols;
        // The left side works out to widthPx / image.cols. A 640 px marker shown 100 px wide goes
        // to 320 and then 160, where 100 / 160 = 0.63 ends the loop. Bilinear sampling alone would
        // skip pixels and alias at stronger reductions. Images of 16 px or less aren't halved
        // again.
        while (onScreen * double(marker->gray.cols) / image.cols < 0.5 && image.cols > 16) {
            cv::Mat down;
            cv::pyrDown(image, down);
            // The true ratio is taken because pyrDown rounds odd sizes up: 161 px becomes 81, a
            // ratio of 1.99 rather than 2.
            const double sx = double(image.cols) / down.cols, sy = double(image.rows) / down.rows;
            toFrame = toFrame * cv::Matx33d(sx, 0, 0.5 * sx - 0.5, 0, sy, 0.5 * sy - 0.5, 0, 0, 1);
            image = down;
        }
        // One weight per marker pixel: 1 shows the marker, 0 lets the background through.
        cv::Mat mask(image.size(), CV_32F, cv::Scalar(1));
        // The cut is made in marker pixels before the warp, so the hidden part tilts and turns
        // with the marker. All five choices hide about the share f of its area.
        if (v.occlusion > 0) {
            const int w = image.cols, hh = image.rows;
            const double f = v.occlusion;
            cv::Rect cut;
            switch (v.occlusionSide) {
                case 0:
                    cut = cv::Rect(0, 0, int(w * f), hh);
                    break;
                case 1:
                    cut = cv::Rect(0, 0, w, int(hh * f));
                    break;
                case 2:
                    cut = cv::Rect(w - int(w * f), 0, int(w * f), hh);
                    break;
                case 3:
                    cut = cv::Rect(0, hh - int(hh * f), w, int(hh * f));
                    break;
                default: {
                    // The root makes the area come out right: for f = 0.25 the centre block is
                    // half the width and half the height.
                    const double side = std::sqrt(f);
                    cut = cv::Rect(int(w * (1 - side) / 2), int(hh * (1 - side) / 2), int(w * side),
                                   int(hh * side));
                }
            }
            mask(cut & cv::Rect(0, 0, w, hh)).setTo(0);
        }
        cv::Mat warped, alpha, imageF;
        image.convertTo(imageF, CV_32F);
        // The border repeats the marker's edge pixels, so the outline, where the weight is between
        // 0 and 1, mixes marker and background and picks up no black.
        cv::warpPerspective(imageF, warped, cv::Mat(toFrame), frame.size(), cv::INTER_LINEAR,
                            cv::BORDER_REPLICATE);
        // Here the border must be 0: outside the marker the weight vanishes and the background
        // stays as it was.
        cv::warpPerspective(mask, alpha, cv::Mat(toFrame), frame.size(), cv::INTER_LINEAR,
                            cv::BORDER_CONSTANT, 0);
        frame = frame.mul(1 - alpha) + warped.mul(alpha);
    }
    // The power is taken on values scaled to 0..1, so black and white stay put while the middle
    // moves: with gamma 2, grey 128 becomes about 64.
    if (v.gamma != 1) {
        frame /= 255.0;
        cv::pow(frame, v.gamma, frame);
        frame *= 255.0;
    }
    if (v.blur >= 1) {
        // Setting the lowest bit makes the size odd, so that the kernel has a centre pixel: 15
        // stays 15, 5.2 rounds up to 6 and becomes 7.
        const int size = int(std::ceil(v.blur)) | 1;
        cv::Mat kernel = cv::Mat::zeros(size, size, CV_32F);
        const double a = v.blurAngle * M_PI / 180, c = (size - 1) / 2.0;
        const cv::Point2d dir(std::cos(a), std::sin(a));
        // The ends are blur - 1 apart because a line covers both end pixels. For a blur of 15 at
        // angle 0 it runs from 0 to 14 round the centre at 7.
        cv::line(kernel,
                 cv::Point(int(std::lround(c - dir.x * (v.blur - 1) / 2)),
                           int(std::lround(c - dir.y * (v.blur - 1) / 2))),
                 cv::Point(int(std::lround(c + dir.x * (v.blur - 1) / 2)),
                           int(std::lround(c + dir.y * (v.blur - 1) / 2))),
                 cv::Scalar(1), 1, cv::LINE_AA);
        // The weights are made to sum to 1, or the blur would also change the brightness.
        kernel /= cv::sum(kernel)[0];
        cv::filter2D(frame, frame, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT);
    }
    // Noise comes after the blur so that it stays independent from pixel to pixel, as it is in a
    // sensor; the blur would smooth it away.
    if (v.noise > 0) {
        cv::Mat noise(frame.size(), CV_32F);
        // A single draw seeds OpenCV's generator, so the cost to r doesn't depend on the frame
        // size.
        cv::RNG rng(r.Next());
        rng.fill(noise, cv::RNG::NORMAL, 0, v.noise);
        frame += noise;
    }
    cv::Mat out;
    // The conversion rounds and clips to 0..255, which catches what noise has pushed out of range.
    frame.convertTo(out, CV_8U);
    return out;
}

// --- the test set ---

struct Case {
    // The name decides which row of the recall table the case goes to, so a set added in MakeCases
    // also needs a branch there.
    std::string set;
    int marker = -1;  // -1: no marker in view
    View view;
    // With its own seed a frame comes out the same whichever thread renders it, and when.
    std::uint64_t seed = 0;  // of the background and the noise
};

// The easy baseline. Each sweep starts from it and overrides what it tests, so a drop in recall
// can be put down to that condition.
View Mild(Random& r) {
    View v;
    v.widthPx = r.LogUniform(150, 350);
    v.tilt = r.Uniform(0, 15);
    v.noise = r.Uniform(0, 2);
    v.gamma = r.LogUniform(0.9, 1.1);
    return v;
}

// k divides the number of frames. With 150 markers, k = 1 gives 3700 cases and k = 4 gives 1112.
// All draws come from one generator in sequence, so a change to one set also alters the sets after
// it.
std::vector<Case> MakeCases(int markers, Random& r, int k) {
    std::vector<Case> cases;
    auto add = [&](const std::string& name, int count, auto&& make) {
        // Markers are taken in turn from a random start, which spreads each set evenly over them.
        // A set of as many frames as markers shows each one exactly once.
        const int offset = r.Below(markers);
        for (int i = 0; i < count; ++i) {
            Case c;
            c.set = name;
            c.marker = (offset + i) % markers;
            c.view = Mild(r);
            // Runs after Mild so that its values win. The values drawn below it, such as roll and
            // tilt direction, can't be set from here, as they are overwritten.
            make(c.view);
            c.view.tiltDir = r.Uniform(0, 2 * M_PI);
            c.view.roll = r.Uniform(-15, 15);
            c.view.blurAngle = r.Uniform(0, 180);
            // Steep views are kept nearer the middle of the frame: their centre moves by at most
            // 30% of the room instead of 60%.
            const double share = c.view.tilt > 30 ? 0.3 : 0.6;
            c.view.shift = {r.Uniform(-1, 1) * share, r.Uniform(-1, 1) * share};
            c.view.occlusionSide = r.Below(5);
            c.seed = r.Next();
            cases.push_back(c);
        }
    };
    // The fixed sets show every marker once in a full run and half of them when k is 2 or more:
    // 150 or 75 frames.
    const int fixed = markers / std::min(k, 2);
    add("tilt", 600 / k, [&](View& v) { v.tilt = r.Uniform(0, 70); });
    add("tilt 60", fixed, [&](View& v) { v.tilt = 60; });
    add("tilt 70", fixed, [&](View& v) { v.tilt = 70; });
    // One frame in five is set to no blur at all. Draws below 1 px also come out sharp, because
    // Render ignores them.
    add("blur", 400 / k, [&](View& v) { v.blur = r.Chance(0.2) ? 0.0 : r.Uniform(0, 15); });
    add("blur 15", fixed, [&](View& v) { v.blur = 15; });
    // Logarithmic from 48 to 512 px, so that small widths, where a step in size matters more, get
    // their share of frames.
    add("size", 400 / k, [&](View& v) { v.widthPx = r.LogUniform(48, 0.8 * kWidth); });
    add("size 64", fixed, [&](View& v) { v.widthPx = 64; });
    add("size 48", fixed, [&](View& v) { v.widthPx = 48; });
    add("noise", 200 / k, [&](View& v) { v.noise = r.Uniform(0, 8); });
    add("gamma", 250 / k, [&](View& v) { v.gamma = r.LogUniform(0.5, 2); });
    add("occlusion", 300 / k, [&](View& v) { v.occlusion = r.Uniform(0, 0.4); });
    add("joint", 400 / k, [&](View& v) {
        v.tilt = r.Uniform(0, 70);
        v.widthPx = r.LogUniform(64, 0.8 * kWidth);
        v.blur = r.Uniform(0, 15);
        v.noise = r.Uniform(0, 8);
        v.gamma = r.LogUniform(0.5, 2);
        v.occlusion = r.Chance(0.5) ? r.Uniform(0, 0.4) : 0.0;
    });
    // Frames to catch false reports. marker stays -1, so only the blur, noise, gamma and seed of
    // the view are used.
    for (int i = 0; i < 400 / k; ++i) {
        Case c;
        c.set = "none";
        c.view.blur = r.Chance(0.3) ? 0.0 : r.Uniform(0, 15);
        c.view.blurAngle = r.Uniform(0, 180);
        c.view.noise = r.Uniform(0, 8);
        c.view.gamma = r.LogUniform(0.5, 2);
        c.seed = r.Next();
        cases.push_back(c);
    }
    return cases;
}

// --- scoring ---

double CornerError(const Quad& a, const Quad& b) {
    // The largest of the four distances, so one bad corner is enough to spoil a report. Corners
    // are paired by index, so the right outline reported a quarter turn round counts as far off.
    double worst = 0;
    for (std::size_t i = 0; i < 4; ++i)
        worst = std::max(worst, double(std::hypot(a[i].x - b[i].x, a[i].y - b[i].y)));
    return worst;
}

// The result of one case, at the same index. The defaults stand for "not reported": a huge error
// that fails every limit and negative shares that the calibration tables leave out.
struct Outcome {
    bool right = false;
    double error = 1e9;          // of the right marker's report
    bool falsePositive = false;  // another marker reported
    // Negative until there is such a report. With several false reports in a frame the last one's
    // value stays.
    float agreement = -1, falseAgreement = -1;
    float coverage = -1;
    Quad corners{};   // of the right report
    std::string why;  // the shown marker not reported: the step that rejected it  // photometric agreement of
                      // the right report, a false one
    double ms = 0;
    double truthTilt = 0, truthWidth = 0;
};

// Counts for one row of the recall table. A right report 7 px off adds to right alone: it is too
// far for within5 and not far enough for wrong.
struct Tally {
    int frames = 0, right = 0, within5 = 0, wrong = 0;
    void Add(const Outcome& o) {
        ++frames;
        right += o.right;
        within5 += o.right && o.error <= 5;
        wrong += o.right && o.error > 10;
    }
};

std::string Percent(int n, int of) {
    // A row without frames prints 0.0% and doesn't divide by zero.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", of > 0 ? 100.0 * n / of : 0.0);
    return text;
}

struct Options {
    std::uint64_t seed = kDefaultSeed;
    // Divides the frame counts of MakeCases and the number of hand-shake sequences; --quick sets
    // it to 4.
    int scale = 1;
    int threads = 4;
    // The folder for pictures of missed or badly placed markers; empty writes none. It isn't
    // created here.
    std::string dump;
    std::vector<std::pair<std::string, double>> settings;  // --set=NAME=VALUE, tracker options to try
    bool calibrate =
        false;  // every find passes the photometric check; its agreement is tabled by corner error
    fs::path photos = "/usr/share/doc/opencv-doc/examples/data";
    fs::path backgrounds = "/usr/share/backgrounds/mate/nature";
};

cv::Matx33d ReadH1to3(const fs::path& file) {
    // The identity is what callers get when the file can't be opened.
    cv::Matx33d h = cv::Matx33d::eye();
    cv::FileStorage fsr(file.string(), cv::FileStorage::READ);
    cv::Mat m;
    // The OpenCV matrix node is tried first. If it isn't there, m stays empty and the text is read
    // by hand below.
    if (fsr.isOpened()) fsr["H13"] >> m;
    if (m.empty()) {  // a plain 3x3 text matrix
        std::FILE* f = std::fopen(file.string().c_str(), "r");
        if (!f) return h;
        // Zeroed, and one byte is kept back at the read, so the text stays terminated for strstr
        // and strtod.
        char buffer[4096] = {};
        const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
        std::fclose(f);
        buffer[n] = 0;
        const char* p = std::strstr(buffer, "<data>");
        // Starts behind the tag, whose length is 6, or at the very beginning when the file is bare
        // numbers.
        p = p ? p + 6 : buffer;
        // Row by row; strtod skips spaces and line breaks itself. Where no number follows, it
        // returns 0 and doesn't advance, so the remaining elements become 0.
        for (int i = 0; i < 9; ++i) {
            char* end = nullptr;
            h(i / 3, i % 3) = std::strtod(p, &end);
            p = end;
        }
        return h;
    }
    // The stored type may be float, and the line below reads nine doubles straight from memory.
    m.convertTo(m, CV_64F);
    return cv::Matx33d(m.ptr<double>());
}

// The reference for box in box_in_scene: SIFT, ratio-tested nearest neighbours, RANSAC.
std::optional<cv::Matx33d> SiftReference(const cv::Mat& object, const cv::Mat& scene, int* inliers) {
    auto sift = cv::SIFT::create();
    std::vector<cv::KeyPoint> ka, kb;
    cv::Mat da, db;
    sift->detectAndCompute(object, cv::noArray(), ka, da);
    sift->detectAndCompute(scene, cv::noArray(), kb, db);
    cv::BFMatcher matcher(cv::NORM_L2);
    std::vector<std::vector<cv::DMatch>> knn;
    // Two neighbours for each object feature, since the test below compares the best with the
    // second best.
    matcher.knnMatch(da, db, knn, 2);
    std::vector<cv::Point2f> from, to;
    for (const auto& m : knn) {
        // Keeps a match only if it is clearly better than the runner-up: distances 60 and 100 pass
        // (60 < 75), 80 and 100 don't. Repeated texture gives two similar distances and drops out
        // here.
        if (m.size() == 2 && m[0].distance < 0.75f * m[1].distance) {
            from.push_back(ka[std::size_t(m[0].queryIdx)].pt);
            to.push_back(kb[std::size_t(m[0].trainIdx)].pt);
        }
    }
    // Four pairs already define a homography, but any four fit one perfectly. Asking for eight
    // leaves some to confirm it.
    if (from.size() < 8) return std::nullopt;
    std::vector<unsigned char> mask;
    // A pair counts as an inlier within 2 px. The result is empty when no model is found.
    cv::Mat h = cv::findHomography(from, to, cv::RANSAC, 2.0, mask, 5000, 0.999);
    if (h.empty()) return std::nullopt;
    // The mask holds 1 for each pair that agrees with the homography.
    if (inliers) *inliers = int(std::count(mask.begin(), mask.end(), 1));
    return cv::Matx33d(h.ptr<double>());
}

// A fresh tracker's first frame: the named marker's report, if any.
std::optional<TrackedTarget> FirstReport(const TargetDatabase& db, const cv::Mat& frame, int id) {
    // Built anew on each call, so nothing from an earlier frame can help or hinder the search.
    Tracker tracker(db);
    for (const auto& t : tracker.Update(ToGray(frame)))
        if (t.targetId == id) return t;
    return std::nullopt;
}

// Looks for the marker twice, first among all the targets and then as the only one. Found alone
// but not among all means that the other targets got in the way; missing both times points to the
// picture itself.
void RealPair(const std::string& label, const TargetDatabase& all, const Marker& marker, const cv::Mat& scene,
              const cv::Matx33d& truth, double goalPx) {
    const Quad want = Corners(truth, marker.gray.size());
    TargetDatabase alone;
    // The second database hands out its own id, so marker.id can't be used to find reports from
    // it.
    const auto id = alone.Add(marker.name, ToGray(marker.gray), 1.0f);
    for (int pass = 0; pass < 2; ++pass) {
        const auto report = pass == 0 ? FirstReport(all, scene, marker.id)
                                      : (id ? FirstReport(alone, scene, *id) : std::nullopt);
        const char* among = pass == 0 ? "among 150" : "alone    ";
        if (!report) {
            std::printf("   %-26s %s: not found   within %.0f px  NOT MET\n", label.c_str(), among, goalPx);
        } else {
            const double e = CornerError(report->corners, want);
            std::printf("   %-26s %s: found, corners %.2f px off (%d points)   within %.0f px  %s\n",
                        label.c_str(), among, e, report->points, goalPx, e <= goalPx ? "met" : "NOT MET");
        }
    }
}

}  // namespace

// Reads the options, builds the database, scores single frames on worker threads, prints the
// tables, then runs the real pairs and the hand-shake sequences on this thread. It returns 2 for a
// bad argument and 1 for missing pictures. A goal that isn't met is only printed and doesn't
// change the exit code.
int main(int argc, char** argv) {
    Options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        if (a.rfind("--seed=", 0) == 0) {
            opt.seed = std::strtoull(a.c_str() + 7, nullptr, 10);
        } else if (a == "--quick") {
            opt.scale = 4;
        } else if (a.rfind("--threads=", 0) == 0) {
            // Text that isn't a number reads as 0 and becomes one thread; with none, no case would
            // be worked on.
            opt.threads = std::max(1, std::atoi(a.c_str() + 10));
        } else if (a.rfind("--set=", 0) == 0 && a.find('=', 6) != std::string::npos) {
            // The search starts behind "--set=" to find the second equals sign. In --set=ratio=0.8
            // it is at 11, which leaves "ratio" as the name and 0.8 as the value.
            const std::size_t eq = a.find('=', 6);
            opt.settings.emplace_back(a.substr(6, eq - 6), std::atof(a.c_str() + eq + 1));
        } else if (a == "--calibrate") {
            opt.calibrate = true;
        } else if (a.rfind("--dump=", 0) == 0) {
            opt.dump = a.substr(7);
        } else if (a.rfind("--photos=", 0) == 0) {
            opt.photos = a.substr(9);
        } else if (a.rfind("--backgrounds=", 0) == 0) {
            opt.backgrounds = a.substr(14);
        } else {
            std::fprintf(stderr,
                         "usage: %s [--seed=N] [--quick] [--threads=N] [--dump=DIR] [--calibrate] "
                         "[--set=OPTION=VALUE]... [--photos=DIR] [--backgrounds=DIR]\n",
                         argv[0]);
            return 2;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    // OpenCV would otherwise use threads of its own, which would compete with the workers and
    // spoil the times given for one core.
    cv::setNumThreads(1);
    TrackingOptions options;
    // Comes before the --set values, so those can still override what calibration switches.
    if (opt.calibrate) {
        options.checkMinAgreeing = 0;
        options.trackMinAgreeing = 0;
        options.denseRefine = false;
    }
    for (const auto& [name, value] : opt.settings) {
        // The tables point at the members of options, so a value found by name is written straight
        // into it. An option is open to --set only if it is listed in one of the three tables.
        const std::map<std::string, float*> floats = {{"checkMinCellNcc", &options.checkMinCellNcc},
                                                      {"checkMinAgreeing", &options.checkMinAgreeing},
                                                      {"trackMinAgreeing", &options.trackMinAgreeing},
                                                      {"minInlierCoverage", &options.minInlierCoverage},
                                                      {"ratio", &options.ratio},
                                                      {"minInlierRatio", &options.minInlierRatio},
                                                      {"denseBelowNcc", &options.denseBelowNcc},
                                                      {"upscaleFactor", &options.upscaleFactor},
                                                      {"simulatedTilt", &options.simulatedTilt},
                                                      {"lshMaxBucketShare", &options.lshMaxBucketShare}};
        // Values arrive as double and lose their fraction here.
        const std::map<std::string, int*> ints = {{"frameFeatures", &options.frameFeatures},
                                                  {"maxCandidates", &options.maxCandidates},
                                                  {"minInliers", &options.minInliers},
                                                  {"minVotes", &options.minVotes},
                                                  {"denseMaxSide", &options.denseMaxSide},
                                                  {"checkGrid", &options.checkGrid},
                                                  {"frameGrid", &options.frameGrid},
                                                  {"frameLevels", &options.frameLevels},
                                                  {"voteMaxDistance", &options.voteMaxDistance},
                                                  {"targetLevels", &options.targetLevels},
                                                  {"targetFeatures", &options.targetFeatures},
                                                  {"upscaleFeatures", &options.upscaleFeatures},
                                                  {"upscaleLevels", &options.upscaleLevels},
                                                  {"upscaleOverlap", &options.upscaleOverlap},
                                                  {"simulatedRotations", &options.simulatedRotations},
                                                  {"simulatedFeatures", &options.simulatedFeatures},
                                                  {"lshTables", &options.lshTables},
                                                  {"lshKeyBits", &options.lshKeyBits},
                                                  {"lshMaxBucket", &options.lshMaxBucket}};
        const std::map<std::string, bool*> bools = {{"denseRefine", &options.denseRefine},
                                                    {"photometricCheck", &options.photometricCheck},
                                                    {"lshProbeNeighbours", &options.lshProbeNeighbours}};
        if (auto f = floats.find(name); f != floats.end()) {
            *f->second = float(value);
        } else if (auto i = ints.find(name); i != ints.end()) {
            *i->second = int(value);
        } else if (auto b = bools.find(name); b != bools.end()) {
            *b->second = value != 0;
        } else {
            // A mistyped name ends the run, so that no one compares results from a setting that
            // never took effect.
            std::fprintf(stderr, "unknown option for --set: %s\n", name.c_str());
            return 2;
        }
    }
    // Made only after all the options are set, as it takes them on construction.
    TargetDatabase db(options);
    std::vector<Marker> markers = LoadMarkers(opt.photos, db);
    const std::vector<cv::Mat> backgrounds = LoadBackgrounds(opt.backgrounds);
    // Also protects the code below: an empty list would make Below divide by zero when a marker or
    // background is drawn.
    if (markers.size() < 10 || backgrounds.empty()) {
        std::fprintf(stderr,
                     "need OpenCV's sample photos in %s (Debian opencv-doc) and backgrounds in %s "
                     "(Debian mate-backgrounds)\n",
                     opt.photos.c_str(), opt.backgrounds.c_str());
        return 1;
    }
    Random r(opt.seed);
    // All the cases are drawn here, before any thread starts, so the test set depends on the seed,
    // the scale and the number of markers but not on the number of threads.
    const std::vector<Case> cases = MakeCases(int(markers.size()), r, opt.scale);
    std::fprintf(stderr, "%zu markers, %zu backgrounds, %zu single frames\n", markers.size(),
                 backgrounds.size(), cases.size());

    // Single frames, each on a fresh tracker.
    std::vector<Outcome> outcomes(cases.size());
    // next hands out the cases and done counts the finished ones, which can be fewer while threads
    // are busy.
    std::atomic<std::size_t> next{0}, done{0};
    std::mutex printMutex;
    auto work = [&] {
        // The increment is atomic, so each index goes to exactly one worker, and a slow frame
        // doesn't hold up the others. A worker ends when its index is past the last case.
        for (std::size_t i; (i = next++) < cases.size();) {
            const Case& c = cases[i];
            // Serves the background and then the noise. Changing the order of these two calls
            // would change every picture.
            Random cr(c.seed);
            const cv::Mat bg = Background(backgrounds, cr);
            const Marker* m = c.marker >= 0 ? &markers[std::size_t(c.marker)] : nullptr;
            cv::Matx33d h = cv::Matx33d::eye();
            // A copy, because the fitting below may narrow it. The tables sort by the width asked
            // for, in c.view, not by the width rendered.
            View v = c.view;
            // Steep views at the largest widths may not fit: narrower until they do.
            while (m && !ViewHomography(m->gray.size(), v, h)) v.widthPx *= 0.9;
            const cv::Mat frame = Render(bg, m, h, v, cr);
            // What a fresh tracker does on its first frame, with the reasons for what it rejects.
            Recognizer recognizer(db);
            RecognitionStats stats;
            // Rendering and building the recognizer stay outside the time; the conversion to
            // GrayImage is inside.
            const auto t0 = std::chrono::steady_clock::now();
            const auto reports = recognizer.Recognize(ToGray(frame), {}, &stats);
            // Each worker writes only to the slot of its own case, so the results need no lock.
            Outcome& o = outcomes[i];
            o.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            for (const auto& t : reports) {
                // Anything but the marker shown is a false positive. In a frame without a marker m
                // is null and so every report is one.
                if (m && t.targetId == m->id) {
                    o.right = true;
                    // The truth comes from the same h that drew the frame, after any narrowing.
                    o.error = CornerError(t.corners, Corners(h, m->gray.size()));
                    o.agreement = t.agreement;
                    o.coverage = t.coverage;
                    o.corners = t.corners;
                } else {
                    o.falsePositive = true;
                    o.falseAgreement = t.agreement;
                }
            }
            if (m && !o.right) {
                // Stays if the recognizer gave no reason for this marker, which means it wasn't
                // among the rejections.
                o.why = "not among the candidates";
                for (const auto& r : stats.rejections) {
                    // The colon is part of the comparison, so "board-1" doesn't pick up the reason
                    // given for "board-10".
                    if (r.rfind(m->name + ": ", 0) != 0) continue;
                    o.why = r.substr(m->name.size() + 2);
                    // Cuts the details in brackets so that equal reasons with different numbers
                    // are counted together. If there are several reasons for the marker, the last
                    // one stays.
                    o.why = o.why.substr(0, o.why.find(" ("));
                }
            }
            if (opt.calibrate && o.right && o.error > 10) {
                std::lock_guard lock(printMutex);
                std::fprintf(stderr,
                             "wrong outline: frame %zu %s %s err %.1f agreement %.2f width %.0f tilt %.0f "
                             "blur %.1f occlusion %.2f\n",
                             i, c.set.c_str(), m->name.c_str(), o.error, o.agreement, v.widthPx, v.tilt,
                             v.blur, v.occlusion);
            }
            // Only misses and reports more than 5 px off are drawn. The case index in the name
            // keeps files from different threads apart.
            if (!opt.dump.empty() && m && (!o.right || o.error > 5)) {
                char name[256];
                std::snprintf(name, sizeof name, "%s/%05zu-%s-%s.png", opt.dump.c_str(), i, c.set.c_str(),
                              m->name.c_str());
                cv::Mat shown;
                cv::cvtColor(frame, shown, cv::COLOR_GRAY2BGR);
                const auto draw = [&](const Quad& q, const cv::Scalar& colour) {
                    for (std::size_t k = 0; k < 4; ++k)
                        cv::line(shown, cv::Point2f(q[k].x, q[k].y),
                                 cv::Point2f(q[(k + 1) % 4].x, q[(k + 1) % 4].y), colour, 1, cv::LINE_AA);
                };
                draw(Corners(h, m->gray.size()), cv::Scalar(0, 255, 0));  // truth green, report red
                if (o.right) draw(o.corners, cv::Scalar(0, 0, 255));
                cv::imwrite(name, shown);
            }
            // Each worker gets a different count back, so the final line, with its line break, is
            // printed exactly once.
            const std::size_t d = ++done;
            if (d % 200 == 0 || d == cases.size()) {
                std::lock_guard lock(printMutex);
                std::fprintf(stderr, "\rsingle frames %zu/%zu", d, cases.size());
                if (d == cases.size()) std::fprintf(stderr, "\n");
            }
        }
    };
    {
        // The workers use main's local variables by reference, so they must all be joined before
        // the results are read.
        std::vector<std::thread> pool;
        for (int t = 0; t < opt.threads; ++t) pool.emplace_back(work);
        for (auto& t : pool) t.join();
    }
    if (!opt.dump.empty()) std::fprintf(stderr, "missed frames written to %s\n", opt.dump.c_str());

    // Tables.
    std::map<std::string, Tally> rows;
    // The map sorts its keys by name; this list keeps the order of first use for printing.
    std::vector<std::string> order;
    // Creates a row on first use. The reference stays valid as more rows are added, because map
    // entries don't move.
    auto row = [&](const std::string& name) -> Tally& {
        if (!rows.count(name)) order.push_back(name);
        return rows[name];
    };
    // Fixed order of rows, as in tracker_quality.
    for (const char* name :
         {"tilt 0-30 deg",       "tilt 30-45 deg",         "tilt 45-60 deg",     "tilt 60-70 deg",
          "tilt 60 deg (fixed)", "tilt 70 deg (fixed)",    "blur 0 px",          "blur 1-5 px",
          "blur 5-10 px",        "blur 10-15 px",          "blur 15 px (fixed)", "width 48-64 px",
          "width 64-100 px",     "width 100-200 px",       "width 200+ px",      "width 64 px (fixed)",
          "width 48 px (fixed)", "noise sigma 0-4",        "noise sigma 4-8",    "gamma 0.5-0.6",
          "gamma 0.6-1.7",       "gamma 1.7-2.0",          "occlusion 0-10%",    "occlusion 10-25%",
          "occlusion 25-40%",    "all conditions jointly", "all marker frames"})
        row(name);
    int falsePositives = 0, fpNone = 0, noneFrames = 0, wrong = 0, markerFrames = 0;
    double msSum = 0;
    std::vector<double> ms;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Outcome& o = outcomes[i];
        // The conditions as drawn, which is what the rows are named after.
        const View& v = c.view;
        msSum += o.ms;
        ms.push_back(o.ms);
        // Counts frames, not reports: two false reports in one frame add 1.
        falsePositives += o.falsePositive;
        if (c.marker < 0) {
            ++noneFrames;
            fpNone += o.falsePositive;
            // Frames without a marker have no recall and must stay out of the rows below.
            continue;
        }
        ++markerFrames;
        wrong += o.right && o.error > 10;
        row("all marker frames").Add(o);
        // Limits belong to the upper row: a tilt of exactly 30 goes to 30-45. The fixed sets have
        // rows of their own, so they don't weigh on the sweeps.
        if (c.set == "tilt") {
            row(v.tilt < 30   ? "tilt 0-30 deg"
                : v.tilt < 45 ? "tilt 30-45 deg"
                : v.tilt < 60 ? "tilt 45-60 deg"
                              : "tilt 60-70 deg")
                .Add(o);
        } else if (c.set == "tilt 60") {
            row("tilt 60 deg (fixed)").Add(o);
        } else if (c.set == "tilt 70") {
            row("tilt 70 deg (fixed)").Add(o);
        } else if (c.set == "blur") {
            // Everything below 1 counts as 0 px because Render applies no blur there.
            row(v.blur < 1    ? "blur 0 px"
                : v.blur < 5  ? "blur 1-5 px"
                : v.blur < 10 ? "blur 5-10 px"
                              : "blur 10-15 px")
                .Add(o);
        } else if (c.set == "blur 15") {
            row("blur 15 px (fixed)").Add(o);
        } else if (c.set == "size") {
            row(v.widthPx < 64    ? "width 48-64 px"
                : v.widthPx < 100 ? "width 64-100 px"
                : v.widthPx < 200 ? "width 100-200 px"
                                  : "width 200+ px")
                .Add(o);
        } else if (c.set == "size 64") {
            row("width 64 px (fixed)").Add(o);
        } else if (c.set == "size 48") {
            row("width 48 px (fixed)").Add(o);
        } else if (c.set == "noise") {
            row(v.noise < 4 ? "noise sigma 0-4" : "noise sigma 4-8").Add(o);
        } else if (c.set == "gamma") {
            row(v.gamma < 0.6 ? "gamma 0.5-0.6" : v.gamma < 1.7 ? "gamma 0.6-1.7" : "gamma 1.7-2.0").Add(o);
        } else if (c.set == "occlusion") {
            row(v.occlusion < 0.1    ? "occlusion 0-10%"
                : v.occlusion < 0.25 ? "occlusion 10-25%"
                                     : "occlusion 25-40%")
                .Add(o);
        } else if (c.set == "joint") {
            row("all conditions jointly").Add(o);
        }
    }
    // Rows with a goal. The share is compared with the reports within 5 px, not with plain recall.
    const std::map<std::string, std::pair<double, std::string>> goals = {
        {"tilt 0-30 deg", {0.95, ">= 95%"}},       {"tilt 60 deg (fixed)", {0.90, ">= 90%"}},
        {"tilt 70 deg (fixed)", {0.70, ">= 70%"}}, {"blur 15 px (fixed)", {0.80, ">= 80%"}},
        {"width 64 px (fixed)", {0.90, ">= 90%"}}, {"all marker frames", {0.85, ">= 85%"}},
    };
    // Sorted for the median and the 95th percentile: of 3700 times the latter is entry 3515. The
    // order no longer matches the cases afterwards.
    std::sort(ms.begin(), ms.end());
    const double totalSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "Tracker quality on real photographs: %zu markers (OpenCV sample photos) on %zu photo backgrounds, "
        "640x480, seed %llu, %zu single frames\n",
        markers.size(), backgrounds.size(), static_cast<unsigned long long>(opt.seed), cases.size());
    std::printf(
        "Recognition %.1f ms a frame on one core (median %.1f, 95th %.1f; %d threads side by side), "
        "%zu bytes a target\n\n",
        msSum / double(cases.size()), ms[ms.size() / 2], ms[ms.size() * 95 / 100], opt.threads,
        db.memoryBytes() / std::size_t(std::max(1, db.size())));
    std::printf("1. Recall on single frames (fresh tracker; sweeps vary one condition, others mild)\n");
    std::printf("   %-26s %7s %8s %13s %8s   %s\n", "condition", "frames", "recall", "corners<=5px", ">10px",
                "goal (corners<=5px)");
    for (const auto& name : order) {
        const Tally& t = rows[name];
        std::string goal;
        if (auto g = goals.find(name); g != goals.end()) {
            // Compares counts instead of percentages, so rounding for display plays no part: 90%
            // of 150 frames asks for 135.
            goal =
                g->second.second + (double(t.within5) >= g->second.first * t.frames ? "  met" : "  NOT MET");
        }
        std::printf("   %-26s %7d %8s %13s %8d   %s\n", name.c_str(), t.frames,
                    Percent(t.right, t.frames).c_str(), Percent(t.within5, t.frames).c_str(), t.wrong,
                    goal.c_str());
    }
    std::printf("\n2. Wrong reports\n");
    std::printf(
        "   false positives (a marker reported that is not in view): %d of %zu frames (%d of %d with no "
        "marker)   0  %s\n",
        falsePositives, cases.size(), fpNone, noneFrames, falsePositives == 0 ? "met" : "NOT MET");
    std::printf("   wrong outlines (the right marker, corners > 10 px off): %d of %d marker frames   0  %s\n",
                wrong, markerFrames, wrong == 0 ? "met" : "NOT MET");

    {
        // Why the shown marker was not reported, by condition.
        std::map<std::string, std::map<std::string, int>> why;
        std::vector<std::string> sets;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (cases[i].marker < 0) continue;
            // Has to come before the next line, which creates the entry. A set without any miss is
            // therefore listed too, with no reasons after it.
            if (!why.count(cases[i].set)) sets.push_back(cases[i].set);
            auto& w = why[cases[i].set];
            // An empty reason means that the marker was reported.
            if (!outcomes[i].why.empty()) ++w[outcomes[i].why];
            if (outcomes[i].right && outcomes[i].error > 5) ++w["reported, corners > 5 px off"];
        }
        std::printf("\n   what rejected the shown marker (frames), by set:\n");
        for (const auto& set : sets) {
            std::printf("   %-10s", set.c_str());
            for (const auto& [reason, count] : why[set]) std::printf("  %s %d;", reason.c_str(), count);
            std::printf("\n");
        }
    }
    if (opt.calibrate) {
        // Rows are the three error classes, columns tenths of coverage: 0.37 goes to column 3, and
        // 1.0 or more to column 10.
        int cover[3][11] = {};
        for (const auto& o : outcomes) {
            if (o.coverage >= 0)
                cover[o.error <= 5 ? 0 : o.error <= 10 ? 1 : 2][std::min(10, int(o.coverage * 10))]++;
        }
        std::printf("\n   inlier coverage (hull over target area) of right reports, by corner error:\n");
        const char* coverKinds[] = {"corners <= 5 px", "5-10 px", "> 10 px"};
        for (int k = 0; k < 3; ++k) {
            std::printf("   %-16s", coverKinds[k]);
            for (int b = 0; b <= 10; ++b) std::printf(" %5d", cover[k][b]);
            std::printf("\n");
        }
        // Agreement of every report by how far its corners are: where a threshold separates right from wrong.
        const char* kinds[] = {"corners <= 5 px", "5-10 px", "> 10 px", "false positive"};
        int hist[4][11] = {};
        for (const auto& o : outcomes) {
            if (o.agreement >= 0)
                hist[o.error <= 5 ? 0 : o.error <= 10 ? 1 : 2][std::min(10, int(o.agreement * 10))]++;
            // False reports have no true corners to compare with and go to a row of their own. A
            // frame with a right and a false report appears in both.
            if (o.falseAgreement >= 0) hist[3][std::min(10, int(o.falseAgreement * 10))]++;
        }
        std::printf("\n   photometric agreement (share of cells) of reports, by corner error:\n   %-16s", "");
        for (int b = 0; b <= 10; ++b) std::printf(" %5.1f", b / 10.0);
        std::printf("\n");
        for (int k = 0; k < 4; ++k) {
            std::printf("   %-16s", kinds[k]);
            for (int b = 0; b <= 10; ++b) std::printf(" %5d", hist[k][b]);
            std::printf("\n");
        }
    }

    // Real pairs.
    std::printf("\n3. Real photo pairs (fresh tracker, first frame)\n");
    // Null when the photo was missing or the database refused it; the pair is then left out.
    const auto find = [&](const std::string& name) -> const Marker* {
        for (const auto& m : markers)
            if (m.name == name) return &m;
        return nullptr;
    };
    const cv::Mat boxScene = ReadGray(opt.photos / "box_in_scene.png");
    // Both the marker and the scene must be there. The reference is worked out on this run, so its
    // inlier count is printed to show how far it can be relied on.
    if (const Marker* box = find("box"); box && !boxScene.empty()) {
        int inliers = 0;
        if (const auto ref = SiftReference(box->gray, boxScene, &inliers)) {
            std::printf("   (reference: SIFT + ratio test + RANSAC, %d inliers)\n", inliers);
            RealPair("box in box_in_scene", db, *box, boxScene, *ref, 3);
        } else {
            std::printf("   box: no SIFT reference\n");
        }
    }
    const cv::Mat graf3 = ReadGray(opt.photos / "graf3.png");
    if (const Marker* graf = find("graf1"); graf && !graf3.empty()) {
        RealPair("graf1 in graf3 (H1to3p)", db, *graf, graf3, ReadH1to3(opt.photos / "H1to3p.xml"), 3);
    }

    // Hand shake: a persistent tracker on views that wander by a fraction of a degree and a few px a frame.
    const int sequences = std::max(6, 40 / opt.scale), length = 90;
    int tracked = 0, within2 = 0, frames = 0, losses = 0;
    double trackMs = 0;
    int trackFrames = 0;
    // A separate stream, so that changes to the single-frame cases don't alter the sequences.
    Random sr(opt.seed ^ 0x5eed);
    for (int s = 0; s < sequences; ++s) {
        const Marker& m = markers[std::size_t(sr.Below(int(markers.size())))];
        View base = Mild(sr);
        base.tilt = sr.Uniform(0, 30);
        base.tiltDir = sr.Uniform(0, 2 * M_PI);
        // Leaves room on all sides for the wobble added below.
        base.shift = {sr.Uniform(-0.4, 0.4), sr.Uniform(-0.4, 0.4)};
        base.noise = 2;
        // One background for the whole sequence; only the marker moves over it.
        const cv::Mat bg = Background(backgrounds, sr);
        // Kept for all the frames of a sequence, unlike in the single-frame part, so that tracking
        // from frame to frame is what gets measured.
        Tracker tracker(db);
        bool wasTracked = false;
        cv::Point2d wobble(0, 0);
        double rollWobble = 0, tiltWobble = 0;
        for (int f = 0; f < length; ++f) {
            // Hand shake: a random walk pulled back to the aim, about 2 px and 0.3 degrees a frame.
            wobble = wobble * 0.9 + cv::Point2d(sr.Gauss(), sr.Gauss()) * 0.01;
            // Each step keeps 90% of the old offset. With steps of 0.3 degrees the walk settles at
            // a spread of 0.3 / sqrt(1 - 0.81), about 0.7 degrees, and doesn't drift away.
            rollWobble = rollWobble * 0.9 + sr.Gauss() * 0.3;
            tiltWobble = tiltWobble * 0.9 + sr.Gauss() * 0.3;
            View v = base;
            v.shift += wobble;
            v.roll += rollWobble;
            // Held at 0, so that a wobble can't turn a small tilt into one the opposite way.
            v.tilt = std::max(0.0, v.tilt + tiltWobble);
            // At most 3 px. Results under 1 px mean no blur, which is about half the frames.
            v.blur = std::min(3.0, std::abs(sr.Gauss()) * 1.5);
            cv::Matx33d h;
            while (!ViewHomography(m.gray.size(), v, h)) v.widthPx *= 0.9;
            const cv::Mat frame = Render(bg, &m, h, v, sr);
            const auto t0 = std::chrono::steady_clock::now();
            const auto reports = tracker.Update(ToGray(frame));
            const double spent =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            bool seen = false;
            for (const auto& t : reports) {
                // A report of the lost state counts as a loss and not as a sighting. Reports of
                // other markers are passed over here.
                if (t.targetId != m.id || t.state == TrackingState::Lost) {
                    if (t.targetId == m.id && t.state == TrackingState::Lost) ++losses;
                    continue;
                }
                seen = true;
                // Only frames in the tracking state go into the average, so the cost of finding
                // the marker doesn't blur the cost of following it.
                if (t.state == TrackingState::Tracking) {
                    trackMs += spent;
                    ++trackFrames;
                }
                // The truth is that of this very frame, so a report that lags behind the motion
                // shows up as corner error.
                within2 += CornerError(t.corners, Corners(h, m.gray.size())) <= 2;
            }
            if (seen) ++tracked;
            wasTracked = wasTracked || seen;
            ++frames;
        }
    }
    std::printf(
        "\n4. Hand shake (%d sequences of %d frames, persistent tracker, widths 150-350 px, tilt 0-30 deg)\n",
        sequences, length);
    // The first share is over the reported frames and the second over all of them. The goal uses
    // the second, so a frame without a report counts as a failure: 3600 frames need 3420 within 2
    // px.
    std::printf(
        "   reported on %s of frames, %d losses; corners within 2 px on %s of reported frames, %s of all "
        "frames   >= 95%%  %s\n",
        Percent(tracked, frames).c_str(), losses, Percent(within2, tracked).c_str(),
        Percent(within2, frames).c_str(), within2 >= 0.95 * frames ? "met" : "NOT MET");
    // Without a single tracked frame it prints 0.00 and NOT MET, so the zero can't pass as a fast
    // result.
    std::printf("   tracking %.2f ms a frame for one target (one core)   <= 3 ms  %s\n",
                trackFrames ? trackMs / trackFrames : 0.0,
                trackFrames && trackMs / trackFrames <= 3 ? "met" : "NOT MET");
    std::printf("\nRun time %.0f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    (void)totalSeconds;
    return 0;
}
