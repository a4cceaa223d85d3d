// Image tracker quality on real photographs: marker photos composited onto photo backgrounds through a
// pinhole camera (OpenCV), the recall table by condition, wrong outlines, the real pairs box/box_in_scene
// (against a SIFT + RANSAC reference computed here) and graf1/graf3 (against the published H1to3p.xml), and
// sequences on a persistent tracker: hand shake, time to first find as a marker enters the view, a slow tilt
// ramp and a zoom-out (drift), a marker partly hidden and one blurred once found. Not a Google Benchmark
// program. --sequences-only skips the single frames; --list-sequences adds a line a frame per sequence.
//
//   build/bench/tracker_photo_quality [--seed=N] [--quick] [--threads=N] [--dump=DIR] [--calibrate]
//                                     [--no-baseline] [--no-sequences] [--sequences-only]
//                                     [--list-sequences] [--set=OPTION=VALUE]... [--photos=DIR]
//                                     [--backgrounds=DIR]
//
// Configured with -DVELLORA_TRACKER_BASELINE=COMMIT, the tracker of that commit runs beside this build's on
// the same frames, in the same run ([1] beside [0] in every table).
//
// Markers are cut from the photographs of OpenCV's sample data (Debian opencv-doc): each photo split into
// non-overlapping cells, 150 markers in all, box.png and graf1.png whole among them. Backgrounds are the
// nature photographs of Debian's mate-backgrounds. Every frame is one seeded draw over fixed ranges, never
// chosen by how the tracker does on it; markers lie anywhere in the frame. As in the app, each tracker keeps
// ONE recogniser over all the single frames (in a seeded mixed order), on one core; --threads only renders
// frames and runs the independent sequences side by side.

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
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "TrackerBaseline.h"
#include "sdk/ar/MarkerQuality.h"
#include "sdk/ar/Recognizer.h"
#include "sdk/ar/Tracker.h"

namespace {

using namespace sdk::ar;
namespace fs = std::filesystem;

// Frame size shared by the projection, the background crop and the test for a marker wholly in
// view. The table heading prints 640x480 as plain text, so it has to be edited along with these.
constexpr int kWidth = 640, kHeight = 480;
constexpr double kFocal = 560;  // px: about 60 degrees across the frame
constexpr std::uint64_t kDefaultSeed = 20261224;
// An upper limit, not a promise: LoadMarkers stops here, and main carries on with fewer as long as
// there are 10.
constexpr int kMarkers = 150;

// Seeded generator behind the random conditions. Each frame or sequence gets its own instance from
// a stored seed, so its pictures don't depend on which thread draws them. Adding, dropping or
// reordering a draw shifts the later ones of the same instance, which gives a different test set
// for the same seed.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {  // splitmix64
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits, as many as a double's significand holds, and scales them by 2^-53.
    // The result lies in [0, 1): 0 can come up, 1 cannot.
    double Unit() { return double(Next() >> 11) * 0x1.0p-53; }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    // Equal ratios are equally likely, so small sizes get as many draws as large ones: over 48 to
    // 512 half the draws fall below sqrt(48 * 512), about 157, where a uniform draw would centre
    // on 280. Both bounds must be above zero.
    double LogUniform(double lo, double hi) { return lo * std::pow(hi / lo, Unit()); }
    // n must be positive, as 0 would be a division by zero. Callers with a range that may shrink
    // to nothing pass max(1, ...).
    int Below(int n) { return int(Next() % std::uint64_t(n)); }
    bool Chance(double p) { return Unit() < p; }
    // Box-Muller from two uniform draws. Unit() can return 0, whose logarithm is infinite, so the
    // draw is floored at 1e-12; that also caps the result at about 7.4 standard deviations.
    double Gauss() { return std::sqrt(-2 * std::log(std::max(1e-12, Unit()))) * std::cos(2 * M_PI * Unit()); }

private:
    std::uint64_t state_;
};

// --- photographs ---

struct Marker {
    // Identifies the marker in every tracker's reports and in the rejection texts, which are
    // matched by this string, so it has to be unique. Cells get the photo's stem and their index
    // for that reason.
    std::string name;
    cv::Mat gray;
    int id = 0;
    int quality = 0;  // AssessMarker's score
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

// cv::imread gives an empty matrix for a missing or undecodable file instead of throwing, so
// callers test empty() and skip the photo.
cv::Mat ReadGray(const fs::path& file) {
    cv::Mat m = cv::imread(file.string(), cv::IMREAD_GRAYSCALE);
    return m;
}

GrayImage ToGray(const cv::Mat& m) {
    GrayImage g(m.cols, m.rows);
    // Copied row by row because a cv::Mat may have gaps between its rows, for example when it is a
    // view into a larger picture, while the bytes written here are indexed as y * cols without
    // padding.
    for (int y = 0; y < m.rows; ++y)
        std::copy_n(m.ptr<std::uint8_t>(y), m.cols, &g.bytes[std::size_t(y) * m.cols]);
    return g;
}

// Markers: box and graf1 whole, the other photos cut into cells of at least 160 px (at most 4 x 4), taken
// round the photos until there are enough.
std::vector<Marker> LoadMarkers(const fs::path& folder, TargetDatabase& db) {
    std::vector<std::vector<Marker>> perPhoto;
    for (const char* name : kMarkerPhotos) {
        const cv::Mat photo = ReadGray(folder / name);
        // A photo that is not installed only makes the pool smaller. Whether enough are left is
        // checked once, in main.
        if (photo.empty()) continue;
        std::vector<Marker> cells;
        const std::string stem = fs::path(name).stem().string();
        if (stem == "box" || stem == "graf1") {
            cells.push_back({stem, photo});
        } else {
            // A photo 512 px wide gives 512 / 160 = 3 columns, one 1000 px wide gives 6 cut to 4,
            // and one narrower than 160 px still gives a single column of its full width.
            const int nx = std::clamp(photo.cols / 160, 1, 4), ny = std::clamp(photo.rows / 160, 1, 4);
            for (int j = 0; j < ny; ++j) {
                for (int i = 0; i < nx; ++i) {
                    // The left edge is rounded down from the exact position and the width from the
                    // exact width, so a cell cannot reach past the photo: 512 px in 3 columns
                    // start at 0, 170 and 341, each 170 wide, and the last ends at 511.
                    const cv::Rect cell(photo.cols * i / nx, photo.rows * j / ny, photo.cols / nx,
                                        photo.rows / ny);
                    // Cloned so that a cell owns its pixels and does not keep the whole photo
                    // alive through a shared buffer.
                    cells.push_back({stem + "-" + std::to_string(j * nx + i), photo(cell).clone()});
                }
            }
        }
        perPhoto.push_back(std::move(cells));
    }
    std::vector<Marker> markers;
    // Round 0 takes the first cell of each photo, round 1 the second, and so on, so the limit is
    // reached with as many different photos as possible instead of many cells of the first few.
    for (std::size_t round = 0; markers.size() < kMarkers; ++round) {
        bool any = false;
        for (auto& cells : perPhoto) {
            if (round >= cells.size() || markers.size() >= kMarkers) continue;
            // Set before the cell is tried, so a round in which each cell is refused still counts
            // as progress and the next one runs. The loop ends early only when no photo has a cell
            // left for this round.
            any = true;
            Marker m = cells[round];
            const auto added = db.Add(m.name, ToGray(m.gray), 1.0f);
            // A refused cell is left out of the markers altogether. The database and this list
            // therefore hold the same pictures, and a miss in the tables is a miss of a registered
            // target.
            if (!added) {
                std::fprintf(stderr, "not trackable, left out: %s: %s\n", m.name.c_str(),
                             added.error.message.c_str());
                continue;
            }
            m.id = *added;
            // Scored with the options the database was built with, so --set values that
            // AssessMarker reads count here too. The score picks the subset of usable markers in
            // the tables.
            m.quality = AssessMarker(ToGray(m.gray), db.options()).score;
            markers.push_back(std::move(m));
        }
        if (!any) break;
    }
    return markers;
}

std::vector<cv::Mat> LoadBackgrounds(const fs::path& folder) {
    std::vector<cv::Mat> out;
    // With an error code the iterator over a missing folder is simply at its end instead of
    // throwing. The list then stays empty and main stops with its own message.
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder, ec)) files.push_back(e.path());
    // Directory order is unspecified, and Background picks by index, so without sorting the same
    // seed could give other pictures on another machine.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        cv::Mat m = ReadGray(f);
        if (m.empty()) continue;
        // Wallpapers are large: a museum wall seen at 640x480 shows a part of them at about this scale.
        const double s = 1400.0 / std::max(m.cols, m.rows);
        // The longer side comes down to 1400 px, so 2560x1600 becomes 1400x875. Smaller pictures
        // are left as they are, and INTER_AREA averages the source pixels so that fine texture
        // does not alias.
        if (s < 1) cv::resize(m, m, cv::Size(), s, s, cv::INTER_AREA);
        out.push_back(m);
    }
    return out;
}

// --- views ---

struct View {
    // Sets the distance of the camera, kFocal / widthPx. Tilt foreshortens the marker further, so
    // the outline of a tilted view can be narrower than this.
    double widthPx = 200;  // marker width on screen when square on
    double tilt = 0;       // degrees between the marker's normal and the optical axis
    double tiltDir = 0;    // radians, the axis the marker turns about
    double roll = 0;       // degrees, in the image plane
    // Relative to the free room, so that a value within -1..1 keeps the outline inside the frame
    // at whatever size and tilt it has.
    cv::Point2d shift;     // share of the room left around the marker, -1..1 each way
    // Not limited by the room: this is the one field that can carry the marker partly or wholly
    // out of the frame.
    cv::Point2d offset;    // px, added after the shift (a marker entering the view)
    // Blur is the streak length in px and has no effect below 1, blurAngle is in degrees, noise is
    // the standard deviation in grey levels, gamma an exponent on the 0..1 picture, and occlusion
    // the hidden share of the marker's area.
    double blur = 0, blurAngle = 0, noise = 0, gamma = 1, occlusion = 0;
    int occlusionSide = 0;  // 0..3 left, top, right, bottom; 4 centre
};

cv::Matx33d Rotation(const cv::Vec3d& axisAngle) {
    cv::Matx33d r;
    cv::Rodrigues(axisAngle, r);
    return r;
}

// Marker px -> frame px for the view; false when it does not fit the frame.
bool ViewHomography(const cv::Size& marker, const View& v, cv::Matx33d& h) {
    const double s = 1.0 / marker.width;  // scene units per marker px: the marker is 1 wide
    // A marker 1 unit wide at distance d covers kFocal / d px: 200 px wide gives d = 2.8, and 560
    // / 2.8 is 200 again.
    const double d = kFocal / v.widthPx;
    const double t = v.tilt * M_PI / 180;
    // The tilt acts first, about an axis in the marker's own plane, and the roll then turns the
    // result in the image plane. The other way round, roll would also change the direction of the
    // tilt.
    const cv::Matx33d r = Rotation({0, 0, v.roll * M_PI / 180}) *
                          Rotation({t * std::cos(v.tiltDir), t * std::sin(v.tiltDir), 0});
    // Marker px (u, v, 1) -> camera: X = r * ((u - w/2) s, (v - h/2) s, 0) + (0, 0, d).
    const cv::Matx33d plane(s, 0, -0.5 * marker.width * s, 0, s, -0.5 * marker.height * s, 0, 0, 1);
    // The marker lies in the plane z = 0, so the third column of the rotation is multiplied by
    // zero and drops out. The translation (0, 0, d) takes its place, which makes the 3x4
    // projection a 3x3 homography.
    const cv::Matx33d cam(r(0, 0), r(0, 1), 0, r(1, 0), r(1, 1), 0, r(2, 0), r(2, 1), d);
    // The principal point is the middle of the pixel grid: with pixel centres at whole numbers, 0
    // to 639 has its middle at 319.5.
    const cv::Matx33d k(kFocal, 0, kWidth / 2.0 - 0.5, 0, kFocal, kHeight / 2.0 - 0.5, 0, 0, 1);
    // h is written here even when the function then returns false, so a caller has to retry with
    // another view and not use what is left in it.
    h = k * cam * plane;
    std::vector<cv::Point2d> corners = {{0, 0},
                                        {double(marker.width), 0},
                                        {double(marker.width), double(marker.height)},
                                        {0, double(marker.height)}};
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const auto& c : corners) {
        const cv::Vec3d p = h * cv::Vec3d(c.x, c.y, 1);
        // A corner at or behind the camera has no image, and dividing by its depth would put it on
        // the wrong side.
        if (p[2] <= 0) return false;
        x0 = std::min(x0, p[0] / p[2]), x1 = std::max(x1, p[0] / p[2]);
        y0 = std::min(y0, p[1] / p[2]), y1 = std::max(y1, p[1] / p[2]);
    }
    const double margin = 2;
    // Half the space left on each axis between the upright box round the outline and a 2 px
    // border. It is the furthest the centred outline may move either way.
    const double roomX = (kWidth - 2 * margin - (x1 - x0)) / 2,
                 roomY = (kHeight - 2 * margin - (y1 - y0)) / 2;
    // Only size and tilt decide this. The offset is not looked at, so a marker that is still
    // entering the view passes although it lies outside the frame.
    if (roomX < 0 || roomY < 0) return false;
    // Moving the picture on screen: centre the outline, then shift it within the room left.
    const double dx = (kWidth - x1 - x0) / 2 + v.shift.x * roomX + v.offset.x,
                 dy = (kHeight - y1 - y0) / 2 + v.shift.y * roomY + v.offset.y;
    // The shift is applied in the picture, after the projection, so position does not alter the
    // perspective. An outline from 200 to 400 is centred by dx = 20 and has 218 px of room; a
    // shift of 1 takes it to 438..638, the border on the right.
    h = cv::Matx33d(1, 0, dx, 0, 1, dy, 0, 0, 1) * h;
    return true;
}

// Projects the corners in the order top left, top right, bottom right, bottom left of the upright
// marker. CornerError pairs corners by index, so this order is what each report is held against.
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
    const cv::Mat& b = backgrounds[std::size_t(r.Below(int(backgrounds.size())))];
    // The lower bound is the scale at which the picture just covers the frame, plus 1%. For
    // 1400x875 that is 480 / 875 * 1.01, about 0.55, so the draw runs from most of the photo to a
    // crop enlarged by 1.2.
    const double s = r.Uniform(std::max(double(kWidth) / b.cols, double(kHeight) / b.rows) * 1.01, 1.2);
    cv::Mat scaled;
    // For a small photo the covering scale may exceed 1.2, and the draw could then fall below it.
    // Taking the larger value per axis guarantees at least 640x480, without which the crop below
    // would be outside the picture.
    cv::resize(b, scaled, cv::Size(), std::max(s, 1.0 * kWidth / b.cols + 0.01),
               std::max(s, 1.0 * kHeight / b.rows + 0.01), s < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    const int x = r.Below(std::max(1, scaled.cols - kWidth)), y = r.Below(std::max(1, scaled.rows - kHeight));
    // Cloned so that the frame keeps its own 640x480 pixels and not the whole scaled photo.
    return scaled(cv::Rect(x, y, kWidth, kHeight)).clone();
}

// The camera's picture: the marker warped onto the background (anti-aliased through a warped mask, drawn
// from a pyramid level near its size on screen), then exposure, motion blur and noise.
cv::Mat Render(const cv::Mat& background, const Marker* marker, const cv::Matx33d& h, const View& v,
               Random& r) {
    cv::Mat frame;
    // Blending, gamma, blur and noise all work in floating point and the picture is rounded once
    // at the end, so the steps do not add up their rounding errors.
    background.convertTo(frame, CV_32F);
    if (marker) {
        cv::Mat image = marker->gray;
        cv::Matx33d toFrame = h;
        const double onScreen = v.widthPx / image.cols;
        // The left side is the width on screen over the width of the current level. A 200 px
        // marker shown 48 px wide gives 0.24, then 0.48 at 100 px, then 0.96 at 50 px, where it
        // stops. Warping the full picture straight down would skip pixels and alias.
        while (onScreen * double(marker->gray.cols) / image.cols < 0.5 && image.cols > 16) {
            cv::Mat down;
            cv::pyrDown(image, down);
            const double sx = double(image.cols) / down.cols, sy = double(image.rows) / down.rows;
            // Multiplied on the right, so toFrame keeps taking pixels of the level in use. The
            // ratios come from the real sizes because pyrDown rounds odd ones up: 75 px becomes
            // 38, a ratio of 1.97 and not 2.
            toFrame = toFrame * cv::Matx33d(sx, 0, 0.5 * sx - 0.5, 0, sy, 0.5 * sy - 0.5, 0, 0, 1);
            image = down;
        }
        // 1 where the marker shows, 0 where it is hidden. It is made at the size of the chosen
        // level so that the same homography warps picture and mask.
        cv::Mat mask(image.size(), CV_32F, cv::Scalar(1));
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
                    // The square root makes the hidden share one of area, as for the side strips:
                    // 0.25 hides the middle half of the width and half of the height.
                    const double side = std::sqrt(f);
                    cut = cv::Rect(int(w * (1 - side) / 2), int(hh * (1 - side) / 2), int(w * side),
                                   int(hh * side));
                }
            }
            // Zero in the mask lets the background through, so a hidden part looks like scenery in
            // front of the marker. The intersection keeps the rectangle within the picture.
            mask(cut & cv::Rect(0, 0, w, hh)).setTo(0);
        }
        cv::Mat warped, alpha, imageF;
        image.convertTo(imageF, CV_32F);
        // The marker's edge pixels are repeated outwards so that the blend along the outline mixes
        // marker and background. A constant border would mix in a dark rim there.
        cv::warpPerspective(imageF, warped, cv::Mat(toFrame), frame.size(), cv::INTER_LINEAR,
                            cv::BORDER_REPLICATE);
        // Here the border is 0, so the weight falls from 1 to 0 across the outline. That gives the
        // soft edge, and outside it the background stays untouched.
        cv::warpPerspective(mask, alpha, cv::Mat(toFrame), frame.size(), cv::INTER_LINEAR,
                            cv::BORDER_CONSTANT, 0);
        frame = frame.mul(1 - alpha) + warped.mul(alpha);
    }
    if (v.gamma != 1) {
        frame /= 255.0;
        // The exponent is applied on a 0..1 scale, which leaves black and white where they are. A
        // gamma of 2 takes 128 down to about 64; values below 1 brighten.
        cv::pow(frame, v.gamma, frame);
        frame *= 255.0;
    }
    if (v.blur >= 1) {
        // An odd size gives the kernel a centre pixel, so the blur does not move the picture: 4.2
        // gives 5, 5.2 gives 7, and 15 stays 15.
        const int size = int(std::ceil(v.blur)) | 1;
        cv::Mat kernel = cv::Mat::zeros(size, size, CV_32F);
        const double a = v.blurAngle * M_PI / 180, c = (size - 1) / 2.0;
        const cv::Point2d dir(std::cos(a), std::sin(a));
        // A line of the blur's length through the centre, along the angle. For 15 px the centre is
        // 7 and a horizontal streak runs from 0 to 14. It is symmetric, so the marker's true
        // corners stay the centre of the smear.
        cv::line(kernel,
                 cv::Point(int(std::lround(c - dir.x * (v.blur - 1) / 2)),
                           int(std::lround(c - dir.y * (v.blur - 1) / 2))),
                 cv::Point(int(std::lround(c + dir.x * (v.blur - 1) / 2)),
                           int(std::lround(c + dir.y * (v.blur - 1) / 2))),
                 cv::Scalar(1), 1, cv::LINE_AA);
        // Weights that sum to 1 keep the brightness as it was, whatever the length and angle.
        kernel /= cv::sum(kernel)[0];
        cv::filter2D(frame, frame, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REFLECT);
    }
    // Added after the blur, as sensor noise is not smeared by motion; before it, the filter would
    // average most of it away.
    if (v.noise > 0) {
        cv::Mat noise(frame.size(), CV_32F);
        // One draw seeds OpenCV's generator for the whole picture. In a sequence the same Random
        // goes on from frame to frame, so each frame gets fresh noise.
        cv::RNG rng(r.Next());
        rng.fill(noise, cv::RNG::NORMAL, 0, v.noise);
        frame += noise;
    }
    cv::Mat out;
    // Rounds and clips to 0..255, so noise on nearly black or white areas is cut off as it is in a
    // camera.
    frame.convertTo(out, CV_8U);
    return out;
}

// --- the test set ---

struct Case {
    // Chooses the table row through rowOf and is the key of the table of reasons, so a new set
    // needs a branch there and a name in rowNames to be shown.
    std::string set;
    int marker = -1;  // -1: no marker in view
    // The conditions as drawn. If the marker does not fit, rendering narrows a copy, and the
    // tables still sort by the width asked for here.
    View view;
    // Background crop and noise both come from a generator started with this, so a case gives the
    // same picture on each run and on each thread.
    std::uint64_t seed = 0;  // of the background and the noise
};

// The easy conditions each set starts from. A sweep then overwrites the one it studies, so a miss
// there can be put down to that condition.
View Mild(Random& r) {
    View v;
    v.widthPx = r.LogUniform(150, 350);
    v.tilt = r.Uniform(0, 15);
    v.noise = r.Uniform(0, 2);
    v.gamma = r.LogUniform(0.9, 1.1);
    return v;
}

// Builds the single frames in a fixed order; main shuffles them. k divides the counts, so k = 4
// gives 150 frames of the tilt sweep instead of 600.
std::vector<Case> MakeCases(int markers, Random& r, int k) {
    std::vector<Case> cases;
    auto add = [&](const std::string& name, int count, auto&& make) {
        // Each set starts at a random marker and goes round the list from there. With 150 markers
        // a set of 600 shows each one four times, and a shorter set does not always use the same
        // first ones.
        const int offset = r.Below(markers);
        for (int i = 0; i < count; ++i) {
            Case c;
            c.set = name;
            c.marker = (offset + i) % markers;
            c.view = Mild(r);
            // Runs after Mild so that its values win, and before the fields below, which it
            // therefore cannot set.
            make(c.view);
            c.view.tiltDir = r.Uniform(0, 2 * M_PI);
            c.view.roll = r.Uniform(-15, 15);
            c.view.blurAngle = r.Uniform(0, 180);
            // Anywhere in the frame, wholly in view: the app sees markers wherever the visitor points.
            c.view.shift = {r.Uniform(-1, 1), r.Uniform(-1, 1)};
            // Drawn for each case, hidden or not. It takes effect only with a share above 0, and
            // unlike in the sequences it may be 4, the centre.
            c.view.occlusionSide = r.Below(5);
            c.seed = r.Next();
            cases.push_back(c);
        }
    };
    // One frame per marker in a full run, so each row of a fixed condition is a count over the
    // markers. A quick run takes half of them and not a quarter, as those rows would get too
    // coarse.
    const int fixed = markers / std::min(k, 2);
    add("tilt", 600 / k, [&](View& v) { v.tilt = r.Uniform(0, 70); });
    add("tilt 60", fixed, [&](View& v) { v.tilt = 60; });
    add("tilt 70", fixed, [&](View& v) { v.tilt = 70; });
    // A fifth of the frames stay exactly sharp, because a uniform draw from 0 to 15 would put only
    // about 1 in 15 below 1 px, too few for a row of their own.
    add("blur", 400 / k, [&](View& v) { v.blur = r.Chance(0.2) ? 0.0 : r.Uniform(0, 15); });
    add("blur 15", fixed, [&](View& v) { v.blur = 15; });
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
    // Frames without a marker, where any report is a false positive. They vary blur, noise and
    // gamma as the joint set does; the remaining view fields go unused because Render skips the
    // marker.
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

// --- the trackers under test ---

// A report, whichever tracker made it.
struct Seen {
    std::string name;
    Quad corners{};
    // -1 stands for a tracker that does not give the value. The histograms leave such reports out
    // and do not count them as 0.
    float agreement = -1, coverage = -1;
    bool lost = false;
    int inliers = 0;
    bool found = false;  // a tracker's report of finding it in this frame (not following it)
};

using Reports = std::vector<Seen>;
using TrackerRun = std::function<Reports(const GrayImage&)>;

// Why a recognition reported what it did: each rejected candidate's reason, and per search the targets
// voted for (name, votes; most first), where the tracker tells.
struct Why {
    std::vector<std::string> rejections;
    // Empty for the baseline, which fills in only the rejections, so its misses are listed without
    // a place in the votes.
    std::vector<std::vector<std::pair<std::string, int>>> votes;
};

// This build's tracker, or the baseline commit's built beside it: one database and ONE recogniser reused
// over the whole run, as the app holds them.
struct Subject {
    std::string label;
    // The second argument may be null, and then no reasons are collected. The recogniser behind it
    // keeps its state from call to call, so these calls belong on one thread.
    std::function<Reports(const GrayImage&, Why*)> recognize;  // the reused recogniser
    std::function<Reports(const GrayImage&)> recognizeFresh;   // a new one, first call
    // Each call makes an independent tracker, which is how the sequence workers avoid sharing
    // tracking state.
    std::function<TrackerRun()> newTracker;                    // a persistent tracker
    std::size_t bytesPerTarget = 0;
};

// Wraps this build's recogniser and tracker. The closures hold a reference to db, so it has to
// outlive the Subject, and its targets have to be complete before this call because their names
// are read once here.
Subject Current(const TargetDatabase& db) {
    Subject s;
    s.label = "this build";
    // std::function needs a copyable closure, and Subjects are copied into a vector. Through the
    // shared pointer the copies all use the same recogniser, as the measurement of a reused one
    // requires.
    auto recognizer = std::make_shared<Recognizer>(db);
    std::map<int, std::string> names;
    for (const auto& t : db.Targets()) names[t.id] = t.name;
    s.recognize = [recognizer, names](const GrayImage& frame, Why* why) {
        RecognitionStats stats;
        Reports out;
        // Statistics are asked for only when the caller wants reasons. The call for the real pairs
        // goes without them.
        for (const auto& d : recognizer->Recognize(frame, {}, why ? &stats : nullptr))
            out.push_back({d.name, d.corners, d.agreement, d.coverage, false, d.inliers});
        if (why) {
            why->rejections = std::move(stats.rejections);
            for (const auto& search : stats.votes) {
                auto& named = why->votes.emplace_back();
                // Votes come by target id and are turned into names for comparison with
                // Marker::name. at() throws for an id that was not in the database when the names
                // were read.
                for (const auto& [id, votes] : search) named.emplace_back(names.at(id), votes);
            }
        }
        return out;
    };
    s.recognizeFresh = [&db](const GrayImage& frame) {
        Recognizer fresh(db);
        Reports out;
        for (const auto& d : fresh.Recognize(frame))
            out.push_back({d.name, d.corners, d.agreement, d.coverage});
        return out;
    };
    s.newTracker = [&db]() -> TrackerRun {
        // Owned by the closure through a shared pointer. Copies of the closure therefore continue
        // the same track, and the tracker goes when the last copy does.
        auto tracker = std::make_shared<Tracker>(db);
        return [tracker](const GrayImage& frame) {
            Reports out;
            // A persistent tracker also reports a target it has just lost, so the state is carried
            // over and the scoring can tell a loss from a sighting. The number of tracked points
            // takes the place of the inliers, and coverage stays unknown.
            for (const auto& t : tracker->Update(frame))
                out.push_back({t.name, t.corners, t.agreement, -1, t.state == TrackingState::Lost, t.points,
                               t.state == TrackingState::Found});
            return out;
        };
    };
    // An average over the whole database, shared structures included. The maximum with 1 covers an
    // empty one.
    s.bytesPerTarget = db.memoryBytes() / std::size_t(std::max(1, db.size()));
    return s;
}

bench_baseline::Frame AsFrame(const GrayImage& g) {
    // Passes a pointer and copies nothing, so the picture has to live until the call that takes
    // the frame returns.
    return {g.width, g.height, g.bytes.data()};
}

Reports FromBaseline(const std::vector<bench_baseline::Found>& found) {
    Reports out;
    for (const auto& f : found) {
        Seen s{f.name, {}, -1, -1, f.lost, 0, f.found};
        // The baseline gives its corners as eight numbers, x and y in turn, so corner 2 is at
        // places 4 and 5.
        for (std::size_t i = 0; i < 4; ++i) s.corners[i] = {f.corners[2 * i], f.corners[2 * i + 1]};
        out.push_back(std::move(s));
    }
    return out;
}

// Wraps the other tracker in the same calls, so the scoring code does not need to know which one
// it is measuring. b is held by reference and has to outlive the Subject.
Subject Baseline(bench_baseline::Baseline& b) {
    Subject s;
    s.label = std::string("baseline ") + bench_baseline::Commit();
    s.recognize = [&b](const GrayImage& frame, Why* why) {
        return FromBaseline(b.Recognize(AsFrame(frame), why ? &why->rejections : nullptr));
    };
    s.recognizeFresh = [&b](const GrayImage& frame) {
        return FromBaseline(b.RecognizeFresh(AsFrame(frame)));
    };
    s.newTracker = [&b]() -> TrackerRun {
        auto tracker = std::make_shared<bench_baseline::Baseline::Tracker>(b);
        return [tracker](const GrayImage& frame) { return FromBaseline(tracker->Update(AsFrame(frame))); };
    };
    s.bytesPerTarget = b.memoryBytes() / std::size_t(std::max(1, b.size()));
    return s;
}

// --- scoring ---

double CornerError(const Quad& a, const Quad& b) {
    // The largest distance over corresponding corners, not the mean: one corner 12 px off makes
    // the outline wrong even if the other three fit. An outline that fits but starts at another
    // corner scores as far off as well.
    double worst = 0;
    for (std::size_t i = 0; i < 4; ++i)
        worst = std::max(worst, double(std::hypot(a[i].x - b[i].x, a[i].y - b[i].y)));
    return worst;
}

struct Outcome {
    bool right = false;
    // The huge default marks a marker that was not reported. It would pass as a wrong outline, so
    // tests on it also ask for a report.
    double error = 1e9;                         // of the right marker's report
    // Can be set together with right, when the shown marker and another one are both reported in
    // the same frame.
    bool falsePositive = false;                 // another marker reported
    float agreement = -1, falseAgreement = -1;  // photometric agreement of the right report, a false one
    float coverage = -1;
    int inliers = 0;
    Quad corners{};   // of the right report
    std::string why;  // the shown marker not reported: the step that rejected it
    double ms = 0;
};

struct Tally {
    int frames = 0, right = 0, within5 = 0, wrong = 0;
    // Between 5 and 10 px an outline is neither good nor wrong: an error of 7 adds to right alone,
    // 3 adds to within5 too, and 12 to wrong.
    void Add(const Outcome& o) {
        ++frames;
        right += o.right;
        within5 += o.right && o.error <= 5;
        wrong += o.right && o.error > 10;
    }
};

std::string Percent(int n, int of) {
    char text[32];
    // A row without frames prints as 0.0% and does not divide by zero.
    std::snprintf(text, sizeof text, "%.1f%%", of > 0 ? 100.0 * n / of : 0.0);
    return text;
}

// Takes a copy, so the caller's values keep their order.
double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Picks an actual value, without interpolating: of 4 values the median is the one at index 2,
    // the upper of the middle pair. The minimum keeps q = 1 inside the array.
    return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
}

struct Options {
    std::uint64_t seed = kDefaultSeed;
    // Divides the number of frames and sequences; --quick sets it to 4.
    int scale = 1;
    int threads = 4;
    std::string dump;
    std::vector<std::pair<std::string, double>> settings;  // --set=NAME=VALUE, tracker options to try
    bool noBaseline = false;     // leave out the baseline tracker even when one is built
    bool noSequences = false;    // single frames and photo pairs only (detection)
    bool sequencesOnly = false;  // only the tracking sequences (and the real pairs)
    bool listSequences = false;  // a line per sequence and tracker: when found, how far off, losses
    bool calibrate =
        false;  // every find passes the photometric check; its agreement is tabled by corner error
    fs::path photos = "/usr/share/doc/opencv-doc/examples/data";
    fs::path backgrounds = "/usr/share/backgrounds/mate/nature";
};

cv::Matx33d ReadH1to3(const fs::path& file) {
    // Identity is what comes back when the file cannot be opened, so a caller cannot tell that
    // from a real matrix by the result alone.
    cv::Matx33d h = cv::Matx33d::eye();
    cv::FileStorage fsr(file.string(), cv::FileStorage::READ);
    cv::Mat m;
    if (fsr.isOpened()) fsr["H13"] >> m;
    if (m.empty()) {  // a plain 3x3 text matrix
        std::FILE* f = std::fopen(file.string().c_str(), "r");
        if (!f) return h;
        char buffer[4096] = {};
        const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
        std::fclose(f);
        buffer[n] = 0;
        const char* p = std::strstr(buffer, "<data>");
        // Skips the six characters of the tag. Without a tag the numbers are taken to start at the
        // top of the text.
        p = p ? p + 6 : buffer;
        for (int i = 0; i < 9; ++i) {
            char* end = nullptr;
            // strtod passes over spaces and line breaks and says where it stopped, so the nine
            // numbers can be laid out in any way. They fill the matrix row by row.
            h(i / 3, i % 3) = std::strtod(p, &end);
            p = end;
        }
        return h;
    }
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
    matcher.knnMatch(da, db, knn, 2);
    std::vector<cv::Point2f> from, to;
    for (const auto& m : knn) {
        // Keeps a match only if it is clearly better than the second best: distances of 150 and
        // 190 fail, as 0.75 * 190 is 142.5. With a single neighbour there is nothing to compare
        // with, so that match is dropped too.
        if (m.size() == 2 && m[0].distance < 0.75f * m[1].distance) {
            from.push_back(ka[std::size_t(m[0].queryIdx)].pt);
            to.push_back(kb[std::size_t(m[0].trainIdx)].pt);
        }
    }
    // Four pairs already define a homography, and RANSAC would find one that fits them whatever
    // they are. Asking for 8 leaves some to confirm it.
    if (from.size() < 8) return std::nullopt;
    std::vector<unsigned char> mask;
    // Up to 5000 samples, with 2 px as the limit for an inlier. This bounds how exact the
    // reference is, which matters for a goal of 3 px.
    cv::Mat h = cv::findHomography(from, to, cv::RANSAC, 2.0, mask, 5000, 0.999);
    if (h.empty()) return std::nullopt;
    if (inliers) *inliers = int(std::count(mask.begin(), mask.end(), 1));
    // Copies the nine values, so the result does not depend on the local matrix.
    return cv::Matx33d(h.ptr<double>());
}

}  // namespace

// Runs in a fixed order: options, markers and backgrounds, single frames, their tables, the real
// pairs, then the sequences. The order counts, because the real pairs test a recogniser that has
// already seen the single frames. Returns 2 for a bad command line and 1 for missing pictures.
int main(int argc, char** argv) {
    Options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--seed=", 0) == 0) {
            opt.seed = std::strtoull(a.c_str() + 7, nullptr, 10);
        } else if (a == "--quick") {
            opt.scale = 4;
        } else if (a.rfind("--threads=", 0) == 0) {
            opt.threads = std::max(1, std::atoi(a.c_str() + 10));
        } else if (a.rfind("--set=", 0) == 0 && a.find('=', 6) != std::string::npos) {
            // For --set=ratio=0.8 the second '=' is at 11, so the name is the 5 characters from 6
            // and the value starts at 12. Without a second '=' the argument falls through to the
            // usage text.
            const std::size_t eq = a.find('=', 6);
            opt.settings.emplace_back(a.substr(6, eq - 6), std::atof(a.c_str() + eq + 1));
        } else if (a == "--no-baseline") {
            opt.noBaseline = true;
        } else if (a == "--no-sequences") {
            opt.noSequences = true;
        } else if (a == "--sequences-only") {
            opt.sequencesOnly = true;
        } else if (a == "--list-sequences") {
            opt.listSequences = true;
        } else if (a == "--calibrate") {
            opt.calibrate = true;
        } else if (a.rfind("--dump=", 0) == 0) {
            opt.dump = a.substr(7);
        } else if (a.rfind("--photos=", 0) == 0) {
            opt.photos = a.substr(9);
        } else if (a.rfind("--backgrounds=", 0) == 0) {
            opt.backgrounds = a.substr(14);
        } else {
            std::fprintf(
                stderr,
                "usage: %s [--seed=N] [--quick] [--threads=N] [--dump=DIR] [--calibrate] [--no-baseline] "
                "[--no-sequences] [--sequences-only] [--list-sequences] [--set=OPTION=VALUE]... "
                "[--photos=DIR] [--backgrounds=DIR]\n",
                argv[0]);
            return 2;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    // Keeps OpenCV from starting threads of its own. The times are then those of one core, and the
    // render workers do not each bring a further pool.
    cv::setNumThreads(1);
    TrackingOptions options;
    // Opens the acceptance limits so that doubtful finds are reported too; the histograms need
    // them to show where a limit would separate good from bad. It comes before the --set values,
    // which can still override it.
    if (opt.calibrate) {
        options.checkMinAgreeing = 0;
        options.trackMinAgreeing = 0;
        options.denseRefine = false;
        options.lowCoverageMinAgreeing = 0;
    }
    for (const auto& [name, value] : opt.settings) {
        // Maps each name to the field it changes, by type. A new tracker option can be tried from
        // the command line once it is listed in the map that fits.
        const std::map<std::string, float*> floats = {
            {"checkMinCellNcc", &options.checkMinCellNcc},
            {"checkMinAgreeing", &options.checkMinAgreeing},
            {"checkMinAgreeingOccluded", &options.checkMinAgreeingOccluded},
            {"trackMinAgreeing", &options.trackMinAgreeing},
            {"minInlierCoverage", &options.minInlierCoverage},
            {"lowInlierCoverage", &options.lowInlierCoverage},
            {"lowCoverageMinAgreeing", &options.lowCoverageMinAgreeing},
            {"ratio", &options.ratio},
            {"minInlierRatio", &options.minInlierRatio},
            {"denseBelowNcc", &options.denseBelowNcc},
            {"upscaleFactor", &options.upscaleFactor},
            {"simulatedTilt", &options.simulatedTilt},
            {"simulatedSteepTilt", &options.simulatedSteepTilt},
            {"lshMaxBucketShare", &options.lshMaxBucketShare},
            {"trackRealignBelowNcc", &options.trackRealignBelowNcc},
            {"checkMaxCornerShift", &options.checkMaxCornerShift}};
        const std::map<std::string, int*> ints = {
            {"frameFeatures", &options.frameFeatures},
            {"maxCandidates", &options.maxCandidates},
            {"minInliers", &options.minInliers},
            {"trackRecheckInterval", &options.trackRecheckInterval},
            {"trackMaxFlowFrames", &options.trackMaxFlowFrames},
            {"redetectInterval", &options.redetectInterval},
            {"maxTrackPoints", &options.maxTrackPoints},
            {"trackRecheckMaxInterval", &options.trackRecheckMaxInterval},
            {"trackDenseSide", &options.trackDenseSide},
            {"lkWindow", &options.lkWindow},
            {"alignLevels", &options.alignLevels},
            {"lowCoverageMinInliers", &options.lowCoverageMinInliers},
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
            {"simulatedRotations", &options.simulatedRotations},
            {"simulatedFeatures", &options.simulatedFeatures},
            {"simulatedSteepFeatures", &options.simulatedSteepFeatures},
            {"lshTables", &options.lshTables},
            {"lshKeyBits", &options.lshKeyBits},
            {"lshMaxBucket", &options.lshMaxBucket},
            {"checkShiftSearch", &options.checkShiftSearch},
            {"upscaleCandidates", &options.upscaleCandidates}};
        const std::map<std::string, bool*> bools = {{"denseRefine", &options.denseRefine},
                                                    {"photometricCheck", &options.photometricCheck},
                                                    {"lshProbeNeighbours", &options.lshProbeNeighbours}};
        // The value arrives as a double: an int option drops the fraction, so 3.9 sets 3, and a
        // bool is true for anything but 0. An unknown name ends the run, so that a typing error is
        // not mistaken for a setting without effect.
        if (auto f = floats.find(name); f != floats.end()) {
            *f->second = float(value);
        } else if (auto i = ints.find(name); i != ints.end()) {
            *i->second = int(value);
        } else if (auto b = bools.find(name); b != bools.end()) {
            *b->second = value != 0;
        } else {
            std::fprintf(stderr, "unknown option for --set: %s\n", name.c_str());
            return 2;
        }
    }
    // The database is built with these options, so each change to them has to come before this
    // line. The baseline is created without them: --set and --calibrate act on this build's
    // tracker alone.
    TargetDatabase db(options);
    std::vector<Marker> markers = LoadMarkers(opt.photos, db);
    const std::vector<cv::Mat> backgrounds = LoadBackgrounds(opt.backgrounds);
    // Also guards the draws that follow, as picking from an empty list of markers or backgrounds
    // would divide by zero.
    if (markers.size() < 10 || backgrounds.empty()) {
        std::fprintf(stderr,
                     "need OpenCV's sample photos in %s (Debian opencv-doc) and backgrounds in %s "
                     "(Debian mate-backgrounds)\n",
                     opt.photos.c_str(), opt.backgrounds.c_str());
        return 1;
    }
    Random r(opt.seed);
    std::vector<Case> cases = MakeCases(int(markers.size()), r, opt.scale);
    // Cleared only after they are drawn. The sequences have a generator of their own, so they are
    // the same with and without the single frames.
    if (opt.sequencesOnly) cases.clear();
    // The app's camera sees conditions in no particular order: the sets are interleaved (seeded), so that
    // what the reused recogniser saw before a frame is a mix.
    for (std::size_t i = cases.size(); i > 1; --i)
        std::swap(cases[i - 1], cases[std::size_t(r.Below(int(i)))]);
    std::fprintf(stderr, "%zu markers, %zu backgrounds, %zu single frames\n", markers.size(),
                 backgrounds.size(), cases.size());

    bench_baseline::Baseline baselineTracker;
    // This build is always number 0. The goals, the printed cases, the dumped pictures and the
    // calibration tables rely on that index.
    std::vector<Subject> subjects{Current(db)};
    if (bench_baseline::Available() && !opt.noBaseline) {
        int added = 0;
        // The temporary picture lives until the end of the full expression, so the pointer inside
        // the frame stays valid while Add runs. The baseline gets just the markers that this build
        // accepted, so both search among the same ones.
        for (const auto& m : markers) added += baselineTracker.Add(m.name, AsFrame(ToGray(m.gray)));
        std::fprintf(stderr, "baseline %s: %d targets\n", bench_baseline::Commit(), added);
        subjects.push_back(Baseline(baselineTracker));
    }
    const std::size_t nSubjects = subjects.size();

    // Single frames: rendered in blocks on --threads workers, then recognised in order by each subject's one
    // recogniser on this thread (so ms per frame is one core's, with nothing else running).
    std::vector<std::vector<Outcome>> outcomes(nSubjects, std::vector<Outcome>(cases.size()));
    struct Rendered {
        cv::Mat frame;
        cv::Matx33d h;
    };
    // Limits how many pictures wait in memory: 120 frames of 640x480 bytes are about 37 MB, where
    // the whole set would take many times that.
    constexpr std::size_t kBlock = 120;
    for (std::size_t begin = 0; begin < cases.size(); begin += kBlock) {
        const std::size_t end = std::min(cases.size(), begin + kBlock);
        std::vector<Rendered> block(end - begin);
        std::atomic<std::size_t> next{begin};
        auto render = [&] {
            // The atomic counter hands each index to one worker, which writes only that slot of
            // the block, so no lock is needed.
            for (std::size_t i; (i = next++) < end;) {
                const Case& c = cases[i];
                // A generator per case and not per worker, so the picture does not depend on the
                // number of threads or on who gets the case.
                Random cr(c.seed);
                const cv::Mat bg = Background(backgrounds, cr);
                const Marker* m = c.marker >= 0 ? &markers[std::size_t(c.marker)] : nullptr;
                cv::Matx33d h = cv::Matx33d::eye();
                View v = c.view;
                // Steep views at the largest widths may not fit: narrower until they do.
                while (m && !ViewHomography(m->gray.size(), v, h)) v.widthPx *= 0.9;
                // Render gets the narrowed view, as it picks the pyramid level from the width, and
                // the homography is kept as the truth for scoring.
                block[i - begin] = {Render(bg, m, h, v, cr), h};
            }
        };
        std::vector<std::thread> pool;
        for (int t = 0; t < opt.threads; ++t) pool.emplace_back(render);
        // All workers finish before the first recognition of the block, so none of them takes time
        // from the calls being measured.
        for (auto& t : pool) t.join();
        for (std::size_t i = begin; i < end; ++i) {
            const Case& c = cases[i];
            const Marker* m = c.marker >= 0 ? &markers[std::size_t(c.marker)] : nullptr;
            const cv::Mat& frame = block[i - begin].frame;
            const cv::Matx33d& h = block[i - begin].h;
            const GrayImage gray = ToGray(frame);
            // Subjects take turns on the same picture, so a slow spell of the machine affects both
            // and their times can be compared.
            for (std::size_t s = 0; s < nSubjects; ++s) {
                Why why;
                const auto t0 = std::chrono::steady_clock::now();
                // The reasons are collected on each frame, so the time measured includes that
                // work.
                const Reports reports = subjects[s].recognize(gray, &why);
                Outcome& o = outcomes[s][i];
                o.ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                for (const auto& t : reports) {
                    // With no marker in view m is null, and each report goes to the other branch.
                    // Should the shown marker be reported twice, the last report is the one
                    // scored.
                    if (m && t.name == m->name) {
                        o.right = true;
                        o.error = CornerError(t.corners, Corners(h, m->gray.size()));
                        o.agreement = t.agreement;
                        o.coverage = t.coverage;
                        o.inliers = t.inliers;
                        o.corners = t.corners;
                    } else {
                        // A flag and not a count: two wrong names in a frame make one
                        // false-positive frame.
                        o.falsePositive = true;
                        o.falseAgreement = t.agreement;
                        if (s == 0)
                            std::fprintf(
                                stderr,
                                "false positive: frame %zu %s shows %s, %s reported (agreement %.2f, "
                                "coverage %.2f, inliers %d)\n",
                                i, c.set.c_str(), m ? m->name.c_str() : "nothing", t.name.c_str(),
                                t.agreement, t.coverage, t.inliers);
                    }
                }
                if (s == 0 && o.falsePositive)
                    std::fprintf(stderr, "  (the shown marker %s)\n",
                                 o.right ? "was found too" : "was not found");
                if (m && !o.right) {
                    o.why = "not among the candidates";
                    for (const auto& reason : why.rejections) {
                        // The text starts with the target's name. Comparing it together with the
                        // colon and space keeps aloeL-1 from matching a line about aloeL-10.
                        if (reason.rfind(m->name + ": ", 0) != 0) continue;
                        o.why = reason.substr(m->name.size() + 2);
                        // Cuts the details in brackets, which differ from frame to frame, so that
                        // equal reasons add up in the table. Without a bracket find gives npos and
                        // the text stays whole.
                        o.why = o.why.substr(0, o.why.find(" ("));
                    }
                    // Not verified: where it stood in the votes of each search.
                    if (o.why == "not among the candidates" && !why.votes.empty()) {
                        std::string where;
                        for (const auto& search : why.votes) {
                            int rank = -1, votes = 0;
                            for (std::size_t k = 0; k < search.size(); ++k) {
                                if (search[k].first == m->name) rank = int(k), votes = search[k].second;
                            }
                            where += where.empty() ? "" : " / ";
                            where += rank < 0    ? "no votes"
                                     : votes < 8 ? "under 8 votes"
                                     : rank < 8  ? "ranked 5-8"
                                     : rank < 16 ? "ranked 9-16"
                                                 : "ranked below 16";
                        }
                        o.why += " (" + where + ")";
                    }
                }
                // A right report implies a marker in view, so m can be used here without a test.
                if (s == 0 && o.right && o.error > 10) {
                    std::fprintf(
                        stderr,
                        "wrong outline: frame %zu %s %s err %.1f agreement %.2f width %.0f tilt %.0f "
                        "blur %.1f occlusion %.2f coverage %.2f inliers %d\n",
                        i, c.set.c_str(), m->name.c_str(), o.error, o.agreement, c.view.widthPx, c.view.tilt,
                        c.view.blur, c.view.occlusion, o.coverage, o.inliers);
                }
                // Writes misses and outlines more than 5 px off, for this build only. Nothing here
                // creates the folder, so it has to exist beforehand.
                if (s == 0 && !opt.dump.empty() && m && (!o.right || o.error > 5)) {
                    char name[256];
                    std::snprintf(name, sizeof name, "%s/%05zu-%s-%s.png", opt.dump.c_str(), i, c.set.c_str(),
                                  m->name.c_str());
                    cv::Mat shown;
                    cv::cvtColor(frame, shown, cv::COLOR_GRAY2BGR);
                    const auto draw = [&](const Quad& q, const cv::Scalar& colour) {
                        // The index wraps at 4, so the last line runs from the fourth corner back
                        // to the first and closes the outline.
                        for (std::size_t k = 0; k < 4; ++k)
                            cv::line(shown, cv::Point2f(q[k].x, q[k].y),
                                     cv::Point2f(q[(k + 1) % 4].x, q[(k + 1) % 4].y), colour, 1, cv::LINE_AA);
                    };
                    draw(Corners(h, m->gray.size()), cv::Scalar(0, 255, 0));  // truth green, report red
                    if (o.right) draw(o.corners, cv::Scalar(0, 0, 255));
                    cv::imwrite(name, shown);
                }
            }
        }
        std::fprintf(stderr, "\rsingle frames %zu/%zu", end, cases.size());
    }
    std::fprintf(stderr, "\n");
    if (!opt.dump.empty()) std::fprintf(stderr, "missed frames written to %s\n", opt.dump.c_str());

    // Tables.
    if (opt.sequencesOnly)
        std::printf("(--sequences-only: no single frames, the tables up to the sequences are empty)\n");
    // These texts are keys: rowOf, the goals and this list have to spell them alike. A name that
    // rowOf does not return shows up as a row with 0 frames.
    const char* const rowNames[] = {
        "tilt 0-30 deg",       "tilt 30-45 deg",         "tilt 45-60 deg",     "tilt 60-70 deg",
        "tilt 60 deg (fixed)", "tilt 70 deg (fixed)",    "blur 0 px",          "blur 1-5 px",
        "blur 5-10 px",        "blur 10-15 px",          "blur 15 px (fixed)", "width 48-64 px",
        "width 64-100 px",     "width 100-200 px",       "width 200+ px",      "width 64 px (fixed)",
        "width 48 px (fixed)", "noise sigma 0-4",        "noise sigma 4-8",    "gamma 0.5-0.6",
        "gamma 0.6-1.7",       "gamma 1.7-2.0",          "occlusion 0-10%",    "occlusion 10-25%",
        "occlusion 25-40%",    "all conditions jointly", "all marker frames"};
    // Sorts a case by the value its set varies. The empty string, for frames without a marker,
    // means no row of its own.
    const auto rowOf = [](const Case& c) -> std::string {
        const View& v = c.view;
        if (c.set == "tilt")
            return v.tilt < 30   ? "tilt 0-30 deg"
                   : v.tilt < 45 ? "tilt 30-45 deg"
                   : v.tilt < 60 ? "tilt 45-60 deg"
                                 : "tilt 60-70 deg";
        if (c.set == "tilt 60") return "tilt 60 deg (fixed)";
        if (c.set == "tilt 70") return "tilt 70 deg (fixed)";
        if (c.set == "blur")
            return v.blur < 1    ? "blur 0 px"
                   : v.blur < 5  ? "blur 1-5 px"
                   : v.blur < 10 ? "blur 5-10 px"
                                 : "blur 10-15 px";
        if (c.set == "blur 15") return "blur 15 px (fixed)";
        if (c.set == "size")
            return v.widthPx < 64    ? "width 48-64 px"
                   : v.widthPx < 100 ? "width 64-100 px"
                   : v.widthPx < 200 ? "width 100-200 px"
                                     : "width 200+ px";
        if (c.set == "size 64") return "width 64 px (fixed)";
        if (c.set == "size 48") return "width 48 px (fixed)";
        if (c.set == "noise") return v.noise < 4 ? "noise sigma 0-4" : "noise sigma 4-8";
        if (c.set == "gamma")
            return v.gamma < 0.6 ? "gamma 0.5-0.6" : v.gamma < 1.7 ? "gamma 0.6-1.7" : "gamma 1.7-2.0";
        if (c.set == "occlusion")
            return v.occlusion < 0.1    ? "occlusion 0-10%"
                   : v.occlusion < 0.25 ? "occlusion 10-25%"
                                        : "occlusion 25-40%";
        if (c.set == "joint") return "all conditions jointly";
        return "";
    };
    std::vector<std::map<std::string, Tally>> rows(nSubjects);
    std::vector<int> falsePositives(nSubjects, 0), fpNone(nSubjects, 0), wrong(nSubjects, 0);
    std::vector<std::vector<double>> ms(nSubjects);
    int noneFrames = 0, markerFrames = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        noneFrames += c.marker < 0;
        markerFrames += c.marker >= 0;
        for (std::size_t s = 0; s < nSubjects; ++s) {
            const Outcome& o = outcomes[s][i];
            ms[s].push_back(o.ms);
            falsePositives[s] += o.falsePositive;
            // Such a frame cannot be missed or outlined wrongly, so it counts for false positives
            // and time and stays out of the recall.
            if (c.marker < 0) {
                fpNone[s] += o.falsePositive;
                continue;
            }
            wrong[s] += o.right && o.error > 10;
            rows[s]["all marker frames"].Add(o);
            if (const std::string row = rowOf(c); !row.empty()) rows[s][row].Add(o);
        }
    }
    // The targets (corners within 5 px).
    const std::map<std::string, std::pair<double, std::string>> goals = {
        {"tilt 0-30 deg", {0.97, ">= 97%"}},       {"tilt 70 deg (fixed)", {0.40, ">= 40%"}},
        {"blur 15 px (fixed)", {0.80, ">= 80%"}},  {"width 64 px (fixed)", {0.60, ">= 60%"}},
        {"width 48 px (fixed)", {0.40, ">= 40%"}}, {"occlusion 25-40%", {0.85, ">= 85%"}},
        {"all marker frames", {0.80, ">= 80%"}},
    };
    std::printf(
        "Tracker quality on real photographs: %zu markers (OpenCV sample photos) on %zu photo backgrounds, "
        "640x480, seed %llu, %zu single frames (markers anywhere in the frame, sets interleaved)\n",
        markers.size(), backgrounds.size(), static_cast<unsigned long long>(opt.seed), cases.size());
    std::printf("Each tracker: one recogniser reused over every single frame, one core.\n");
    for (std::size_t s = 0; s < nSubjects; ++s) {
        std::printf(
            "  [%zu] %-28s recognition %.1f ms a frame (median %.1f, 95th %.1f), %zu bytes a target\n", s,
            subjects[s].label.c_str(),
            std::accumulate(ms[s].begin(), ms[s].end(), 0.0) / double(std::max<std::size_t>(1, ms[s].size())),
            Quantile(ms[s], 0.5), Quantile(ms[s], 0.95), subjects[s].bytesPerTarget);
    }
    std::printf(
        "\n1. Recall on single frames (sweeps vary one condition, others mild): recall / corners<=5px / "
        ">10px\n");
    std::printf("   %-26s %7s", "condition", "frames");
    for (std::size_t s = 0; s < nSubjects; ++s)
        std::printf("   %-24s", ("[" + std::to_string(s) + "]").c_str());
    std::printf("  goal (corners<=5px, [0])\n");
    for (const char* name : rowNames) {
        // Looking up a missing row creates an empty one, which prints as zeros. The number of
        // frames is the same for each subject, so it is taken from the first.
        std::printf("   %-26s %7d", name, rows[0][name].frames);
        for (std::size_t s = 0; s < nSubjects; ++s) {
            const Tally& t = rows[s][name];
            char cell[64];
            std::snprintf(cell, sizeof cell, "%6s %6s %4d", Percent(t.right, t.frames).c_str(),
                          Percent(t.within5, t.frames).c_str(), t.wrong);
            std::printf("   %-24s", cell);
        }
        if (auto g = goals.find(name); g != goals.end()) {
            const Tally& t = rows[0][name];
            // Compares counts and not printed percentages: at 40% of 150 frames, 60 with corners
            // within 5 px are enough and 59 are not, whatever the rounding shows.
            std::printf("  %s  %s", g->second.second.c_str(),
                        double(t.within5) >= g->second.first * t.frames ? "met" : "NOT MET");
        }
        std::printf("\n");
    }
    {
        // The same on the markers the marker check calls usable: how much of the shortfall is pictures no
        // one would pick as a marker.
        constexpr int kUsable = 50;
        // The sequence tables write the same limit as a plain 50, so a change here has to be made
        // there too.
        const int usable = int(std::count_if(markers.begin(), markers.end(),
                                             [](const Marker& m) { return m.quality >= kUsable; }));
        std::printf("   on the %d markers scoring %d or more in MarkerQuality (corners<=5px):", usable,
                    kUsable);
        for (std::size_t s = 0; s < nSubjects; ++s) {
            Tally frontal, all;
            for (std::size_t i = 0; i < cases.size(); ++i) {
                const Case& c = cases[i];
                if (c.marker < 0 || markers[std::size_t(c.marker)].quality < kUsable) continue;
                all.Add(outcomes[s][i]);
                if (rowOf(c) == "tilt 0-30 deg") frontal.Add(outcomes[s][i]);
            }
            std::printf("  [%zu] tilt 0-30 %s of %d, all marker frames %s of %d;", s,
                        Percent(frontal.within5, frontal.frames).c_str(), frontal.frames,
                        Percent(all.within5, all.frames).c_str(), all.frames);
        }
        std::printf("\n");
    }
    std::printf("\n2. Wrong reports\n");
    for (std::size_t s = 0; s < nSubjects; ++s) {
        std::printf(
            "   [%zu] false positives (a marker reported that is not in view): %d of %zu frames (%d of %d "
            "with "
            "no marker)   0  %s\n",
            s, falsePositives[s], cases.size(), fpNone[s], noneFrames,
            falsePositives[s] == 0 ? "met" : "NOT MET");
        std::printf(
            "   [%zu] wrong outlines (the right marker, corners > 10 px off): %d of %d marker frames   0  "
            "%s\n",
            s, wrong[s], markerFrames, wrong[s] == 0 ? "met" : "NOT MET");
    }
    for (std::size_t s = 0; s < nSubjects; ++s) {
        // Why the shown marker was not reported, by condition.
        std::map<std::string, std::map<std::string, int>> why;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (cases[i].marker < 0) continue;
            // Creates the entry even if nothing is counted, so a set without a miss still gets its
            // line.
            auto& w = why[cases[i].set];
            const Outcome& o = outcomes[s][i];
            if (!o.why.empty()) ++w[o.why];
            // These were reported, so they have no rejection reason. They are added as one of
            // their own, because they fall short of the 5 px goals just as misses do.
            if (o.right && o.error > 5) ++w["reported, corners > 5 px off"];
        }
        std::printf("\n   [%zu] what rejected the shown marker (frames), by set:\n", s);
        for (const auto& [set, reasons] : why) {
            std::printf("   %-10s", set.c_str());
            for (const auto& [reason, count] : reasons) std::printf("  %s %d;", reason.c_str(), count);
            std::printf("\n");
        }
    }
    if (opt.calibrate) {
        // Rows by corner error, columns by tenths: 0.73 goes into column 7, and the eleventh
        // column takes 1.0 and above. Only this build is used, as the baseline gives no coverage.
        int cover[3][11] = {};
        for (const auto& o : outcomes[0]) {
            // Coverage is still -1 when the marker was missed, so such frames stay out and their
            // huge default error does not fill the last row.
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
        // The two together, for the reports whose inliers cover little of the target.
        int joint[3][11] = {};
        for (const auto& o : outcomes[0]) {
            if (o.coverage >= 0 && o.coverage < 0.2f && o.agreement >= 0)
                joint[o.error <= 5 ? 0 : o.error <= 10 ? 1 : 2][std::min(10, int(o.agreement * 10))]++;
        }
        int byInliers[3][6] = {};
        for (const auto& o : outcomes[0]) {
            // Ten inliers to a column, so 37 goes into column 3, and 50 or more share the last
            // one.
            if (o.coverage >= 0 && o.coverage < 0.2f)
                byInliers[o.error <= 5 ? 0 : o.error <= 10 ? 1 : 2][std::min(5, o.inliers / 10)]++;
        }
        std::printf(
            "\n   inliers (0-9, 10-19, ..., 50+) of right reports whose inliers cover under 20%%, by "
            "error:\n");
        for (int k = 0; k < 3; ++k) {
            std::printf("   %-16s", coverKinds[k]);
            for (int b = 0; b < 6; ++b) std::printf(" %5d", byInliers[k][b]);
            std::printf("\n");
        }
        std::printf(
            "\n   photometric agreement of right reports whose inliers cover under 20%%, by corner error:\n");
        for (int k = 0; k < 3; ++k) {
            std::printf("   %-16s", coverKinds[k]);
            for (int b = 0; b <= 10; ++b) std::printf(" %5d", joint[k][b]);
            std::printf("\n");
        }
        // Agreement of every report by how far its corners are: where a threshold separates right from wrong.
        const char* kinds[] = {"corners <= 5 px", "5-10 px", "> 10 px", "false positive"};
        int hist[4][11] = {};
        for (const auto& o : outcomes[0]) {
            if (o.agreement >= 0)
                hist[o.error <= 5 ? 0 : o.error <= 10 ? 1 : 2][std::min(10, int(o.agreement * 10))]++;
            // A frame can count twice, once for the right report and once for a false one. Row 3
            // is kept for the false ones, so both can be read against the same scale.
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

    // Real pairs: a fresh recogniser, and the one reused over all the frames above (five calls in a row).
    std::printf(
        "\n3. Real photo pairs: a fresh recogniser; the reused one after %zu frames, 5 calls in a row\n",
        cases.size());
    // Null when the photo was not installed or the database refused it; the pair is then left out.
    const auto find = [&](const std::string& name) -> const Marker* {
        for (const auto& m : markers)
            if (m.name == name) return &m;
        return nullptr;
    };
    const auto realPair = [&](const std::string& label, const Marker& marker, const cv::Mat& scene,
                              const cv::Matx33d& truth, double goalPx) {
        const Quad want = Corners(truth, marker.gray.size());
        const GrayImage gray = ToGray(scene);
        // The first report of the marker that is not a loss decides. Otherwise the result is 1e9,
        // which is beyond any goal and is printed as not found.
        const auto errorOf = [&](const Reports& reports) {
            for (const auto& t : reports)
                if (t.name == marker.name && !t.lost) return CornerError(t.corners, want);
            return 1e9;
        };
        // The fresh recogniser shows what the picture itself allows, the reused one what is left
        // of that after a long run. Five calls in a row show whether the answer changes on the
        // same picture.
        for (std::size_t s = 0; s < nSubjects; ++s) {
            const double fresh = errorOf(subjects[s].recognizeFresh(gray));
            double worst = 0;
            int within = 0;
            for (int k = 0; k < 5; ++k) {
                const double e = errorOf(subjects[s].recognize(gray, nullptr));
                worst = std::max(worst, e);
                // The worst of the five is printed too: if one call finds nothing it reads not
                // found, even when the other four are exact.
                within += e <= goalPx;
            }
            const auto text = [](double e) {
                char t[32];
                std::snprintf(t, sizeof t, e < 1e8 ? "%.2f px" : "not found", e);
                return std::string(t);
            };
            std::printf("   [%zu] %-24s fresh: %-10s reused: within %.0f px on %d of 5 (worst %s)   %s\n", s,
                        label.c_str(), text(fresh).c_str(), goalPx, within, text(worst).c_str(),
                        fresh <= goalPx && within == 5 ? "met" : "NOT MET");
        }
    };
    const cv::Mat boxScene = ReadGray(opt.photos / "box_in_scene.png");
    if (const Marker* box = find("box"); box && !boxScene.empty()) {
        int inliers = 0;
        if (const auto ref = SiftReference(box->gray, boxScene, &inliers)) {
            std::printf("   (box reference: SIFT + ratio test + RANSAC, %d inliers)\n", inliers);
            // The reference maps the marker's pixels to the scene, the same direction as the
            // homographies of rendered frames, so Corners works for it unchanged.
            realPair("box in box_in_scene", *box, boxScene, *ref, 3);
        } else {
            std::printf("   box: no SIFT reference\n");
        }
    }
    const cv::Mat graf3 = ReadGray(opt.photos / "graf3.png");
    if (const Marker* graf = find("graf1"); graf && !graf3.empty())
        realPair("graf1 in graf3 (H1to3p)", *graf, graf3, ReadH1to3(opt.photos / "H1to3p.xml"), 3);

    if (opt.noSequences) {
        std::printf("\nRun time %.0f s\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return 0;
    }
    // Sequences on persistent trackers, each run by every subject on the same frames; sequences side by side
    // on --threads workers.
    enum class Kind { Shake, Enter, TiltRamp, ZoomOut, Occlude, Blur };
    struct Sequence {
        Kind kind;
        int marker;
        View base;
        std::uint64_t seed;
        int length;
        cv::Point2d entry;  // Enter: px offset at the start
        double peak = 0;    // Occlude: share hidden at the most; Blur: px
    };
    std::vector<Sequence> sequences;
    // Separate from the generator of the single frames, so the number of draws there has no
    // influence here. Within the sequences a changed count does shift the kinds that follow.
    Random sr(opt.seed ^ 0x5eed);
    const auto addSequences = [&](Kind kind, int count, int length) {
        for (int i = 0; i < count; ++i) {
            // Members in braces are evaluated from left to right, so the draws for marker, view
            // and seed come in a defined order and repeat for the same seed.
            Sequence q{kind, sr.Below(int(markers.size())), Mild(sr), sr.Next(), length, {}};
            View& v = q.base;
            v.tiltDir = sr.Uniform(0, 2 * M_PI);
            v.roll = sr.Uniform(-15, 15);
            v.noise = 2;
            switch (kind) {
                case Kind::Shake:
                    v.tilt = sr.Uniform(0, 30);
                    // Stays well inside -1..1 because the shake is added to it: a larger start
                    // could carry the marker over the border.
                    v.shift = {sr.Uniform(-0.4, 0.4), sr.Uniform(-0.4, 0.4)};
                    break;
                case Kind::Enter: {
                    v.widthPx = sr.LogUniform(96, 350);
                    v.tilt = sr.Uniform(0, 30);
                    v.shift = {sr.Uniform(-1, 1), sr.Uniform(-1, 1)};
                    const double a = sr.Uniform(0, 2 * M_PI);
                    // Dividing by the larger part puts the start on the edge of a square, not on a
                    // circle: 30 degrees gives (640, 277). One axis thus moves by a full frame
                    // size, which takes a marker that lies inside wholly out of view.
                    const double c = std::cos(a), s = std::sin(a), big = std::max(std::abs(c), std::abs(s));
                    q.entry = {c / big * kWidth, s / big * kHeight};
                    break;
                }
                case Kind::TiltRamp:
                    v.widthPx = sr.LogUniform(180, 320);
                    v.shift = {sr.Uniform(-0.3, 0.3), sr.Uniform(-0.3, 0.3)};
                    break;
                case Kind::ZoomOut:
                    v.widthPx = sr.LogUniform(260, 340);
                    v.tilt = sr.Uniform(0, 30);
                    v.shift = {sr.Uniform(-0.5, 0.5), sr.Uniform(-0.5, 0.5)};
                    break;
                case Kind::Occlude:
                case Kind::Blur:
                    v.widthPx = sr.LogUniform(150, 300);
                    v.tilt = sr.Uniform(0, 30);
                    v.shift = {sr.Uniform(-0.4, 0.4), sr.Uniform(-0.4, 0.4)};
                    // Sides only, no centre. Both kinds make both draws, although hiding has no
                    // use for the angle and blurring none for the side.
                    v.occlusionSide = sr.Below(4);
                    v.blurAngle = sr.Uniform(0, 180);
                    q.peak = kind == Kind::Occlude ? sr.Uniform(0.25, 0.4) : 15;
                    break;
            }
            sequences.push_back(q);
        }
    };
    constexpr int kEntryFrames = 20;
    // The minimum keeps a quick run meaningful: with a scale of 4 there are 10 shakes and 12
    // entries, but only 4 of each remaining kind.
    addSequences(Kind::Shake, std::max(6, 40 / opt.scale), 90);
    addSequences(Kind::Enter, std::max(8, 48 / opt.scale), 60);
    addSequences(Kind::TiltRamp, std::max(4, 16 / opt.scale), 150);
    addSequences(Kind::ZoomOut, std::max(4, 16 / opt.scale), 150);
    addSequences(Kind::Occlude, std::max(4, 16 / opt.scale), 90);
    addSequences(Kind::Blur, std::max(4, 16 / opt.scale), 90);
    struct Run {
        int frames = 0, reported = 0, within2 = 0, within5 = 0, losses = 0, falsePositives = 0;
        int firstFull = -1, found = -1;         // Enter: frames
        int longestWrong = 0;                   // frames in a row with the right marker's outline > 10 px off
        int wrongFrom = -1;                     // where that run began
        double wrongError = 0, wrongWidth = 0;  // its first frame's corner error and marker width on screen
        double trackMs = 0;
        int trackFrames = 0;
        int afterFound = 0,
            heldAfterFound = 0;              // frames after the first find, and of those reported within 5 px
        int peakFrames = 0, heldAtPeak = 0;  // Occlude, Blur: the frames at the peak
        // A character a frame, for --list-sequences: '-' not reported, 'L' lost, and by corner error
        // 'o' within 2 px, '+' within 5, 'x' within 10, 'X' more; in upper case when Found in that frame.
        std::string trace;
        std::string agreement;  // and the reported agreement, a digit a frame (tenths; '-' none)
        std::string why;        // never found: what a fresh recogniser of this build says on the last frame
    };
    // Indexed by sequence and then by subject. A worker writes only the runs of the sequence it
    // has claimed, so no lock is needed.
    std::vector<std::vector<Run>> runs(sequences.size(), std::vector<Run>(nSubjects));
    {
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            for (std::size_t k; (k = next++) < sequences.size();) {
                const Sequence& q = sequences[k];
                const Marker& m = markers[std::size_t(q.marker)];
                Random fr(q.seed);
                // Drawn once per sequence: the background stands still and only the marker moves.
                const cv::Mat bg = Background(backgrounds, fr);
                std::vector<TrackerRun> trackers;
                // New trackers for each sequence, so nothing carries over, and all subjects then
                // see the same frames one after the other.
                for (const auto& s : subjects) trackers.push_back(s.newTracker());
                std::vector<int> wrongRun(nSubjects, 0);
                std::vector<std::tuple<int, double, double>> wrongStart(nSubjects);
                cv::Point2d wobble(0, 0);
                double rollWobble = 0, tiltWobble = 0;
                for (int f = 0; f < q.length; ++f) {
                    View v = q.base;
                    // Runs from 0 on the first frame to exactly 1 on the last, so the ramps reach
                    // their end values. The length has to be above 1.
                    const double u = double(f) / (q.length - 1);
                    switch (q.kind) {
                        case Kind::Shake:
                            // A random walk pulled back to the aim, about 2 px and 0.3 degrees a frame.
                            wobble = wobble * 0.9 + cv::Point2d(fr.Gauss(), fr.Gauss()) * 0.01;
                            // Keeping 0.9 of the last value bounds the walk: with steps of 0.3
                            // degrees it settles at a spread of about 0.7 degrees and does not
                            // drift away.
                            rollWobble = rollWobble * 0.9 + fr.Gauss() * 0.3;
                            tiltWobble = tiltWobble * 0.9 + fr.Gauss() * 0.3;
                            v.shift += wobble;
                            v.roll += rollWobble;
                            v.tilt = std::max(0.0, v.tilt + tiltWobble);
                            v.blur = std::min(3.0, std::abs(fr.Gauss()) * 1.5);
                            break;
                        case Kind::Enter: {
                            // Falls from 1 to 0 over the entry: 0.05 is left at frame 19 and
                            // nothing from frame 20 on, when the marker rests and is sharp.
                            const double left = std::max(0.0, 1.0 - double(f) / kEntryFrames);
                            v.offset = q.entry * left;
                            if (left > 0) {  // blurred along the motion, over a quarter of a frame's
                                v.blur =
                                    std::min(8.0, 0.25 * std::hypot(q.entry.x, q.entry.y) / kEntryFrames);
                                // Render expects degrees, atan2 gives radians. The streak lies
                                // along the path of the marker.
                                v.blurAngle = std::atan2(q.entry.y, q.entry.x) * 180 / M_PI;
                            }
                            break;
                        }
                        case Kind::TiltRamp:
                            v.tilt = 70 * u;
                            break;
                        case Kind::ZoomOut:
                            // Shrinks by the same factor each frame, as when walking away at a
                            // steady pace relative to the size: from 300 px it is about 130 px at
                            // the halfway point, the geometric mean of 300 and 56.
                            v.widthPx = q.base.widthPx * std::pow(56.0 / q.base.widthPx, u);
                            break;
                        case Kind::Occlude:
                        case Kind::Blur: {
                            // Clear for 20 frames (found), then 15 to the peak, held 30, and 15 back.
                            wobble = wobble * 0.9 + cv::Point2d(fr.Gauss(), fr.Gauss()) * 0.005;
                            v.shift += wobble;
                            // Frame 27 gives 7 / 15, about 0.47. The full value is first reached
                            // at frame 35, and the counts at the peak below use the same limits,
                            // 35 and 65, so both have to be changed together.
                            const double ramp = f < 20   ? 0
                                                : f < 35 ? (f - 20) / 15.0
                                                : f < 65 ? 1
                                                : f < 80 ? (80 - f) / 15.0
                                                         : 0;
                            (q.kind == Kind::Occlude ? v.occlusion : v.blur) = q.peak * ramp;
                            break;
                        }
                    }
                    cv::Matx33d h;
                    while (!ViewHomography(m.gray.size(), v, h)) v.widthPx *= 0.95;
                    // Taken from the homography the frame is rendered with, after any narrowing,
                    // so the truth fits the picture exactly.
                    const Quad truth = Corners(h, m.gray.size());
                    const cv::Mat frame = Render(bg, &m, h, v, fr);
                    const GrayImage gray = ToGray(frame);
                    // Starts true and turns false at the first corner outside the frame. It
                    // matters for the entries, where the delay is counted from the first frame
                    // that passes.
                    bool full = true;
                    for (const auto& c : truth)
                        full = full && c.x >= 0 && c.y >= 0 && c.x <= kWidth - 1 && c.y <= kHeight - 1;
                    for (std::size_t s = 0; s < nSubjects; ++s) {
                        Run& run = runs[k][s];
                        const auto t0 = std::chrono::steady_clock::now();
                        const Reports reports = trackers[s](gray);
                        const double spent =
                            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                                .count();
                        ++run.frames;
                        // Not used.
                        if (full && run.firstFull < 0) run.firstFull = f;
                        // error stays 0 when the marker is not reported, so the counts below test
                        // seen as well; without that a missed frame would pass as a perfect one.
                        bool seen = false, off = false;
                        double error = 0;
                        char mark = '-', agreement = '-';
                        for (const auto& t : reports) {
                            if (t.name != m.name) {
                                // Losing a wrong target is not a further false report. Counted per
                                // report, not per frame as in the single-frame table.
                                run.falsePositives += !t.lost;
                                continue;
                            }
                            if (t.lost) {
                                // A loss is not a sighting: the frame counts as not reported
                                // unless another report of the marker follows.
                                ++run.losses;
                                mark = 'L';
                                continue;
                            }
                            seen = true;
                            const double e = CornerError(t.corners, truth);
                            mark = e <= 2 ? 'o' : e <= 5 ? '+' : e <= 10 ? 'x' : 'X';
                            agreement =
                                t.agreement < 0 ? '-' : char('0' + std::clamp(int(t.agreement * 10), 0, 9));
                            if (t.found) mark = char(std::toupper(mark));
                            error = e;
                            run.within2 += e <= 2;
                            run.within5 += e <= 5;
                            off = e > 10;
                            // An outline more than 10 px off does not count as the first find, so
                            // a tracker gains nothing in delay by reporting early and wrongly.
                            if (!off && run.found < 0) run.found = f;
                        }
                        // Only frames after the first find with the marker reported, so the search
                        // before it does not raise the cost of tracking.
                        if (seen && run.found >= 0 && f > run.found) {
                            run.trackMs += spent;
                            ++run.trackFrames;
                        }
                        run.trace += mark;
                        if (run.found >= 0 && f > run.found) {
                            ++run.afterFound;
                            // A missed frame adds to afterFound alone, so losing the marker lowers
                            // the share just as a poor outline does.
                            run.heldAfterFound += seen && error <= 5;
                            if (f >= 35 && f < 65 && (q.kind == Kind::Occlude || q.kind == Kind::Blur)) {
                                ++run.peakFrames;
                                run.heldAtPeak += seen && error <= 5;
                            }
                        }
                        // Asked once, on the last frame, of a recogniser without history. This
                        // tells a picture that cannot be recognised from a tracker that did not
                        // get to it.
                        if (opt.listSequences && s == 0 && f == q.length - 1 && run.found < 0) {
                            Recognizer fresh(db);
                            RecognitionStats stats;
                            fresh.Recognize(gray, {}, &stats);
                            const int id = db.Find(m.name) ? db.Find(m.name)->id : -1;
                            for (const auto& reason : stats.rejections)
                                if (reason.rfind(m.name + ": ", 0) == 0) run.why += reason + "; ";
                            for (const auto& search : stats.votes) {
                                int rank = -1, votes = 0;
                                for (std::size_t j = 0; j < search.size(); ++j)
                                    if (search[j].first == id) rank = int(j), votes = search[j].second;
                                run.why += "rank " + std::to_string(rank) + " with " + std::to_string(votes) +
                                           " votes (top " +
                                           std::to_string(search.empty() ? 0 : search[0].second) + "); ";
                            }
                            run.why += std::to_string(stats.frameFeatures) + " features";
                            if (!opt.dump.empty())
                                cv::imwrite((fs::path(opt.dump) /
                                             ("sequence-" + std::to_string(k) + "-" + m.name + ".png"))
                                                .string(),
                                            frame);
                        }
                        run.agreement += agreement;
                        run.reported += seen;
                        // A frame without a report ends the run, as does one with a good outline.
                        // Only an outline that stays wrong on screen adds up.
                        wrongRun[s] = off ? wrongRun[s] + 1 : 0;
                        if (wrongRun[s] == 1)
                            wrongStart[s] = {f, error,
                                             std::hypot(truth[1].x - truth[0].x, truth[1].y - truth[0].y)};
                        // Strictly greater, so of two runs of equal length the earlier one is kept
                        // together with its start.
                        if (wrongRun[s] > run.longestWrong) {
                            run.longestWrong = wrongRun[s];
                            std::tie(run.wrongFrom, run.wrongError, run.wrongWidth) = wrongStart[s];
                        }
                    }
                }
            }
        };
        std::vector<std::thread> pool;
        for (int t = 0; t < opt.threads; ++t) pool.emplace_back(work);
        for (auto& t : pool) t.join();
    }
    // Adds up the runs of one kind and prints them for each subject. The shares are taken over the
    // summed frames, so each frame weighs the same.
    const auto sequenceRows = [&](Kind kind, const char* title) {
        int count = 0;
        for (const auto& q : sequences) count += q.kind == kind;
        std::printf("%s (%d sequences)\n", title, count);
        for (std::size_t s = 0; s < nSubjects; ++s) {
            Run sum;
            int drifting = 0, worstRun = 0, never = 0;
            int sequencesUsable = 0, lateUsable = 0, neverUsable = 0;  // markers AssessMarker scores 50+
            std::vector<double> delays;
            for (std::size_t k = 0; k < sequences.size(); ++k) {
                if (sequences[k].kind != kind) continue;
                const Run& r1 = runs[k][s];
                sum.frames += r1.frames, sum.reported += r1.reported, sum.within2 += r1.within2;
                sum.within5 += r1.within5, sum.losses += r1.losses, sum.falsePositives += r1.falsePositives;
                sum.trackMs += r1.trackMs, sum.trackFrames += r1.trackFrames;
                sum.afterFound += r1.afterFound, sum.heldAfterFound += r1.heldAfterFound;
                sum.peakFrames += r1.peakFrames, sum.heldAtPeak += r1.heldAtPeak;
                // Up to 5 wrong frames in a row, a sixth of a second at 30 fps, are accepted; the
                // sixth makes the sequence count as drifting.
                drifting += r1.longestWrong > 5;
                worstRun = std::max(worstRun, r1.longestWrong);
                const bool usable = markers[std::size_t(sequences[k].marker)].quality >= 50;
                if (r1.found < 0) {
                    ++never;
                    neverUsable += usable;
                } else if (r1.firstFull >= 0) {
                    // In frames, counting the one in which the marker is found: a find in the
                    // first full frame is 1, and so is one made before the marker is wholly in
                    // view. Full at frame 18 and found at 21 gives 4.
                    delays.push_back(r1.found < r1.firstFull ? 1 : r1.found - r1.firstFull + 1);
                    // At 30 fps 0.2 s are 6 frames: a delay of 6 passes and 7 is late.
                    if (usable && delays.back() / 30 > 0.2) ++lateUsable;
                }
                sequencesUsable += usable;
            }
            std::printf(
                "   [%zu] reported on %s of frames, %d losses, %d false-positive reports; corners within 2 "
                "px "
                "on %s, within 5 px on %s of reported frames\n",
                s, Percent(sum.reported, sum.frames).c_str(), sum.losses, sum.falsePositives,
                Percent(sum.within2, sum.reported).c_str(), Percent(sum.within5, sum.reported).c_str());
            std::printf(
                "       outline > 10 px off for more than 5 frames in a row: %d sequences (longest run %d "
                "frames)   0  %s\n",
                drifting, worstRun, drifting == 0 ? "met" : "NOT MET");
            for (std::size_t k = 0; k < sequences.size(); ++k) {
                const Run& r1 = runs[k][s];
                if (sequences[k].kind != kind || r1.longestWrong <= 5) continue;
                std::printf("         %s: %d frames off from frame %d (%.1f px off, %.0f px wide)\n",
                            markers[std::size_t(sequences[k].marker)].name.c_str(), r1.longestWrong,
                            r1.wrongFrom, r1.wrongError, r1.wrongWidth);
            }
            if (kind == Kind::Enter) {
                const double worst = delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end());
                const int late =
                    int(std::count_if(delays.begin(), delays.end(), [](double d) { return d / 30 > 0.2; }));
                // Sequences without any find have no delay and are missing from the quantiles.
                // They are therefore counted separately, and the goal asks for none of them.
                std::printf(
                    "       time to first find from the first frame wholly in view (30 fps): median %.3f s, "
                    "90th %.3f s, worst %.3f s; over 0.2 s %d, never found %d   <= 0.2 s  %s\n",
                    Quantile(delays, 0.5) / 30, Quantile(delays, 0.9) / 30, worst / 30, late, never,
                    late == 0 && never == 0 ? "met" : "NOT MET");
                std::printf(
                    "       of the %d on markers AssessMarker scores 50 or more: over 0.2 s %d, never found "
                    "%d\n",
                    sequencesUsable, lateUsable, neverUsable);
            }
            if (kind == Kind::Occlude || kind == Kind::Blur)
                std::printf(
                    "       after the first find, reported within 5 px on %s of frames (at the peak %s)\n",
                    Percent(sum.heldAfterFound, sum.afterFound).c_str(),
                    Percent(sum.heldAtPeak, sum.peakFrames).c_str());
            // Only the shake is held to a time per frame, since there the marker is in view from
            // the first frame to the last. The workers run side by side, so the figure includes
            // what they cost each other.
            if (kind == Kind::Shake)
                std::printf(
                    "       tracking %.2f ms a frame for one target (one core each)   <= 1.5 ms  %s\n",
                    sum.trackFrames ? sum.trackMs / sum.trackFrames : 0.0,
                    sum.trackFrames && sum.trackMs / sum.trackFrames <= 1.5 ? "met" : "NOT MET");
        }
    };
    std::printf("\n4. Sequences on a persistent tracker (30 fps, noise sigma 2)\n");
    sequenceRows(Kind::Shake, "   hand shake: 90 frames, widths 150-350 px, tilt 0-30 deg");
    sequenceRows(
        Kind::Enter,
        "   entering the view: slides in over 20 frames from off screen (motion blur), held 40; widths "
        "96-350 px");
    sequenceRows(Kind::TiltRamp, "   slow tilt ramp: 0 to 70 deg over 150 frames, widths 180-320 px");
    sequenceRows(Kind::ZoomOut, "   zoom-out: 260-340 px wide down to 56 px over 150 frames, tilt 0-30 deg");
    sequenceRows(
        Kind::Occlude,
        "   hidden from one side: clear 20 frames, then 25-40% hidden over 15, held 30, clear again; widths "
        "150-300 px");
    sequenceRows(
        Kind::Blur,
        "   blurred: sharp 20 frames, then motion blur up to 15 px over 15, held 30, sharp again; widths "
        "150-300 px");
    if (opt.listSequences) {
        // Indexed by the value of Kind, so the order has to follow the enum.
        static const char* const kKinds[] = {"shake", "enter", "tilt", "zoom", "hide", "blur"};
        std::printf("\n5. Every sequence (trace: a character a frame, see Run::trace)\n");
        for (std::size_t k = 0; k < sequences.size(); ++k) {
            const Sequence& q = sequences[k];
            for (std::size_t s = 0; s < nSubjects; ++s) {
                const Run& r1 = runs[k][s];
                std::printf(
                    "   %2zu %-5s %-14s q%-3d %3.0f px [%zu] whole from %d, found %d, worst run %d from %d "
                    "(%.1f px), %d losses\n      %s\n      %s\n",
                    k, kKinds[int(q.kind)], markers[std::size_t(q.marker)].name.c_str(),
                    markers[std::size_t(q.marker)].quality, q.base.widthPx, s, r1.firstFull, r1.found,
                    r1.longestWrong, r1.wrongFrom, r1.wrongError, r1.losses, r1.trace.c_str(),
                    r1.agreement.c_str());
                if (!r1.why.empty()) std::printf("      %s\n", r1.why.c_str());
            }
        }
    }
    std::printf("\nRun time %.0f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
}
