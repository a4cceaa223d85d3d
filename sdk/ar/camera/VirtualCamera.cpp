/*
 * Renders what a virtual camera sees of a scene of flat targets, and reports where the targets lie
 * in the picture. Open prepares the textures once: a pyramid of sizes per target, a background
 * tile if the scene wants clutter, and a patch for occluders. Read then looks up pose and effects
 * for the path time, paints background, targets and occluders into the frame's own buffer, and
 * applies blur, exposure and noise last. Truth comes from the same placement as the drawing, so
 * the two agree. Textures and canvas share one pixel type, chosen by the rgb option.
 */
#include "sdk/ar/camera/VirtualCamera.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sdk/ar/camera/detail/Clutter.h"
#include "sdk/ar/camera/detail/SceneView.h"

namespace sdk::ar {
namespace {

constexpr int kMinPyramidSide = 16;
constexpr int kOccluderTile = 256;
constexpr int kBackgroundTile = 1024;

// SplitMix64's step. Each operation in it can be undone, so different inputs never give the same
// output.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// Hashes the bit pattern of the time, so the noise depends on seed and time alone and not on the
// order of reads.
std::uint64_t FrameSeed(std::uint64_t seed, double seconds) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &seconds, sizeof bits);
    return Mix(seed ^ Mix(bits));
}

cv::Matx33d ToMatx(const Homography& h) {
    return {h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8]};
}

// A cv::Mat built on a pointer does not own the pixels, and the callers pass temporaries, hence
// the clone.
cv::Mat ToMat(const detail::DecodedImage& image, bool rgb) {
    if (rgb) {
        return cv::Mat(image.gray.height, image.gray.width, CV_8UC3,
                       const_cast<std::uint8_t*>(image.rgb.data()))
            .clone();
    }
    return cv::Mat(image.gray.height, image.gray.width, CV_8UC1,
                   const_cast<std::uint8_t*>(image.gray.bytes.data()))
        .clone();
}

// Shoelace formula; the absolute value makes either winding order work. The corners (0,0), (4,0),
// (4,3), (0,3) sum to 24, an area of 12.
double PolygonArea(const std::vector<engine::Vector2>& polygon) {
    double twice = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % polygon.size()];
        twice += double(a.x) * b.y - double(b.x) * a.y;
    }
    return std::abs(twice) / 2;
}

struct Level {
    cv::Mat pixels;
    double scaleX = 1, scaleY = 1;  // target px per level px
};

}  // namespace

struct VirtualCamera::Impl {
    bool rgb = true;
    std::vector<std::vector<Level>> pyramids;  // per scene target, finest first
    cv::Mat wall;                              // one seamless tile of the background
    int tileWidth = 0, tileHeight = 0;
    int tilesAround = 1;  // tiles in a full turn about the vertical
    cv::Mat occluder;
    std::int64_t reads = 0;
};

// A null scene becomes an empty one, so scene_ can be dereferenced without a check. intrinsics_
// reads options_, so options_ has to be declared before it in the class.
VirtualCamera::VirtualCamera(std::shared_ptr<const VirtualScene> scene, CameraPath path,
                             EffectSchedule effects, VirtualCameraOptions options)
    : scene_(scene ? std::move(scene) : std::make_shared<const VirtualScene>()),
      path_(std::move(path)),
      effects_(std::move(effects)),
      options_(std::move(options)),
      intrinsics_(IntrinsicsForFieldOfView(options_.width, options_.height, options_.fovDegrees)) {}

VirtualCamera::VirtualCamera(VirtualScene scene, CameraPath path, EffectSchedule effects,
                             VirtualCameraOptions options)
    : VirtualCamera(std::make_shared<const VirtualScene>(std::move(scene)), std::move(path),
                    std::move(effects), std::move(options)) {}

VirtualCamera::~VirtualCamera() = default;

Result<CameraInfo> VirtualCamera::Open() {
    using R = Result<CameraInfo>;
    Close();
    if (options_.width < 16 || options_.height < 16 || options_.width > 8192 || options_.height > 8192) {
        return R::Fail("virtual camera size must be 16..8192 px a side");
    }
    if (!(intrinsics_.fx > 0))
        return R::Fail("virtual camera field of view must be between 0 and 180 degrees");
    if (!(options_.fps >= 0) || !std::isfinite(options_.fps) || options_.fps > 1000)
        return R::Fail("virtual camera frame rate must be 0..1000 a second");

    auto impl = std::make_unique<Impl>();
    impl->rgb = options_.rgb;
    for (const VirtualTarget& t : scene_->targets()) {
        std::vector<cv::Mat> levels;
        cv::Mat base(t.image.height, t.image.width, CV_8UC1, const_cast<std::uint8_t*>(t.image.bytes.data()));
        if (!impl->rgb) {
            levels.push_back(base.clone());
        } else if (t.rgb.empty()) {
            levels.emplace_back();
            cv::cvtColor(base, levels.back(), cv::COLOR_GRAY2RGB);
        } else {
            levels.push_back(
                cv::Mat(t.image.height, t.image.width, CV_8UC3, const_cast<std::uint8_t*>(t.rgb.data()))
                    .clone());
        }
        // Each step halves the sides until the shorter is under 32 px: 640x480 goes down to 40x30,
        // five levels in all.
        while (std::min(levels.back().cols, levels.back().rows) >= 2 * kMinPyramidSide) {
            cv::Mat next;
            cv::pyrDown(levels.back(), next);
            levels.push_back(next);
        }
        // One more column and row, repeated: a transparent bilinear warp then covers [0, W] x [0, H], the
        // rectangle the truth corners describe, not just the span of the pixel centres.
        std::vector<Level> padded;
        for (const auto& level : levels) {
            Level l;
            cv::copyMakeBorder(level, l.pixels, 0, 1, 0, 1, cv::BORDER_REPLICATE);
            // Taken from the level before padding, and not assumed to be a power of two: pyrDown
            // rounds up, so 75 px become 38 and the scale is 75/38.
            l.scaleX = double(t.image.width) / level.cols;
            l.scaleY = double(t.image.height) / level.rows;
            padded.push_back(std::move(l));
        }
        impl->pyramids.push_back(std::move(padded));
    }
    if (scene_->background.kind == SceneBackground::Kind::Clutter) {
        // A whole number of tiles around the horizon, so a full turn comes back to the same wall.
        const double around = 2 * M_PI * intrinsics_.fx;
        // At 640 px and 60 degrees fx is about 554 and the full turn 3482 px: 3.4 tiles round to
        // 3, each 1161 px wide.
        const double tiles = std::max(1.0, std::round(around / kBackgroundTile));
        impl->tileWidth = std::max(32, int(std::lround(around / tiles)));
        impl->tilesAround = int(tiles);
        impl->tileHeight = kBackgroundTile;
        impl->wall =
            ToMat(detail::MakeClutter(scene_->background.seed, impl->tileWidth, impl->tileHeight, impl->rgb),
                  impl->rgb);
    }
    const cv::Mat occluder = ToMat(detail::MakeClutter(std::uint32_t(Mix(options_.seed) & 0xffffffffu),
                                                       kOccluderTile, kOccluderTile, impl->rgb),
                                   impl->rgb);
    cv::copyMakeBorder(occluder, impl->occluder, 0, 1, 0, 1, cv::BORDER_REPLICATE);

    impl_ = std::move(impl);
    info_ = {};
    info_.name = options_.name;
    info_.facing = options_.facing;
    info_.width = options_.width;
    info_.height = options_.height;
    info_.intrinsics = intrinsics_;
    info_.fps = options_.fps;
    return R::Ok(info_);
}

void VirtualCamera::Close() {
    impl_.reset();
}

bool VirtualCamera::IsOpen() const {
    return impl_ != nullptr;
}

double VirtualCamera::PathTime(double seconds) const {
    const double duration = path_.duration();
    if (!options_.loop || !(duration > 0)) return seconds;
    const double wrapped = std::fmod(seconds, duration);
    return wrapped < 0 ? wrapped + duration : wrapped;
}

WorldPose VirtualCamera::PoseAt(double seconds) const {
    return path_.PoseAt(PathTime(seconds));
}

// Needs no Open, since it uses only the scene, path, effects and options. It places the targets as
// Read does, so both give the same truth for the same time.
std::vector<TargetTruth> VirtualCamera::TruthAt(double seconds) const {
    const double t = PathTime(seconds);
    const detail::ViewSettings view{options_.width, options_.height, intrinsics_, options_.maxTiltDegrees,
                                    options_.nearPlane};
    return detail::TruthOf(*scene_, detail::PlaceTargets(*scene_, path_.PoseAt(t), view, effects_.At(t)),
                           view);
}

Result<CameraFrame> VirtualCamera::Read(double seconds) {
    using R = Result<CameraFrame>;
    if (!impl_) return R::Fail("virtual camera is not open");
    if (!std::isfinite(seconds)) return R::Fail("time is not a number");
    Impl& v = *impl_;
    const double t = PathTime(seconds);
    const WorldPose pose = path_.PoseAt(t);
    const FrameEffects effects = effects_.At(t);
    const detail::ViewSettings view{options_.width, options_.height, intrinsics_, options_.maxTiltDegrees,
                                    options_.nearPlane};
    const auto placed = detail::PlaceTargets(*scene_, pose, view, effects);

    CameraFrame frame;
    frame.image = GrayImage(options_.width, options_.height);
    if (v.rgb) frame.rgb.resize(frame.image.bytes.size() * 3);
    // The canvas is a view of the frame's own bytes, so the drawing below needs no copy at the
    // end. In colour the grey image stays unpainted until Apply derives it.
    cv::Mat canvas = v.rgb ? cv::Mat(options_.height, options_.width, CV_8UC3, frame.rgb.data())
                           : cv::Mat(options_.height, options_.width, CV_8UC1, frame.image.bytes.data());

    if (v.wall.empty()) {
        canvas.setTo(cv::Scalar::all(scene_->background.grey));
    } else {
        // The wall is at infinity: only the camera's heading and pitch move it.
        const engine::Vector3 forward = pose.rotation * engine::Vector3::forward();
        const double yaw = std::atan2(double(forward.x), double(forward.z));
        const double pitch = std::atan2(-double(forward.y), std::hypot(double(forward.x), double(forward.z)));
        // The clamp catches rounding: a tiny negative remainder plus a period of 1161 can come out
        // as exactly 1161, one past the last column.
        const auto wrap = [](double offset, int period) {
            const double m = std::fmod(offset, double(period));
            return std::clamp(int(std::floor(m < 0 ? m + period : m)), 0, period - 1);
        };
        // Heading in whole turns, so that a full turn gives the same wall despite the tile's rounding.
        const int ox = wrap(yaw / (2 * M_PI) * double(v.tilesAround * v.tileWidth), v.tileWidth);
        const int oy = wrap(pitch * intrinsics_.fy, v.tileHeight);
        // The frame covers the tile from (ox, oy) on, wrapping round at its edges.
        for (int y = 0; y < options_.height;) {
            const int sy = (oy + y) % v.tileHeight, rows = std::min(v.tileHeight - sy, options_.height - y);
            for (int x = 0; x < options_.width;) {
                const int sx = (ox + x) % v.tileWidth, cols = std::min(v.tileWidth - sx, options_.width - x);
                v.wall(cv::Rect(sx, sy, cols, rows)).copyTo(canvas(cv::Rect(x, y, cols, rows)));
                x += cols;
            }
            y += rows;
        }
    }

    const cv::Rect frameRect(0, 0, options_.width, options_.height);
    for (const auto& p : placed) {
        float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
        for (const auto& q : p.outline) {
            minX = std::min(minX, q.x);
            minY = std::min(minY, q.y);
            maxX = std::max(maxX, q.x);
            maxY = std::max(maxY, q.y);
        }
        // A corner near the camera plane can project very far out, and converting a float beyond
        // int's range is undefined, so the value is limited first.
        const auto clampPx = [](float x) { return int(std::clamp(x, -1e6f, 1e6f)); };
        const cv::Rect roi = cv::Rect(cv::Point(clampPx(std::floor(minX)) - 1, clampPx(std::floor(minY)) - 1),
                                      cv::Point(clampPx(std::ceil(maxX)) + 2, clampPx(std::ceil(maxY)) + 2)) &
                             frameRect;
        if (roi.empty()) continue;

        const auto& levels = v.pyramids[std::size_t(p.index)];
        const VirtualTarget& target = scene_->targets()[std::size_t(p.index)];
        // The pyramid level about the size the target has on screen, so that distant targets do not alias.
        int level = 0;
        if (!p.partlyBehind) {
            const double scale = std::sqrt(PolygonArea(p.outline) /
                                           (double(target.image.width) * double(target.image.height)));
            // An 800x600 target shown at 200x150 has scale 0.25, and log2(4) picks level 2, itself
            // 200x150. Enlarged targets give a negative logarithm, clamped to level 0.
            if (scale > 0)
                level = std::clamp(int(std::floor(std::log2(1.0 / scale))), 0, int(levels.size()) - 1);
        }
        const Level& source = levels[std::size_t(level)];
        const cv::Matx33d toRoi(1, 0, -roi.x, 0, 1, -roi.y, 0, 0, 1);
        const cv::Matx33d homography = toRoi * ToMatx(p.homography);
        const cv::Matx33d fromLevel(source.scaleX, 0, 0, 0, source.scaleY, 0, 0, 0, 1);

        cv::Mat region = canvas(roi);
        // The homography can also map points behind the camera into the picture, as a mirrored
        // ghost. Such a target is drawn on a copy, and only the part inside its outline goes back
        // to the frame.
        cv::Mat into = p.partlyBehind ? region.clone() : region;
        // Read right to left, the matrices take level px to target px, frame px and px of the
        // region. into already has the region's size and the texture's type, so OpenCV draws in
        // place, and the transparent border leaves pixels outside the target as they were.
        cv::warpPerspective(source.pixels, into, homography * fromLevel, roi.size(), cv::INTER_LINEAR,
                            cv::BORDER_TRANSPARENT);
        for (const auto& box : p.occluders) {
            // Stretches the 256 px tile over the box, given in target px as left, top, right,
            // bottom: a box from x = 10 to 74 scales by 0.25 and shifts by 10.
            const cv::Matx33d place(double(box[2] - box[0]) / kOccluderTile, 0, box[0], 0,
                                    double(box[3] - box[1]) / kOccluderTile, box[1], 0, 0, 1);
            cv::warpPerspective(v.occluder, into, homography * place, roi.size(), cv::INTER_LINEAR,
                                cv::BORDER_TRANSPARENT);
        }
        if (p.partlyBehind) {
            cv::Mat mask = cv::Mat::zeros(roi.size(), CV_8UC1);
            std::vector<cv::Point> outline;
            for (const auto& q : p.outline) {
                outline.emplace_back(clampPx(std::round(q.x)) - roi.x, clampPx(std::round(q.y)) - roi.y);
            }
            cv::fillConvexPoly(mask, outline, cv::Scalar(255));
            into.copyTo(region, mask);
        }
    }

    // Seeded with the time asked for, not the wrapped path time, so a looping path gets a
    // different noise seed on each lap.
    effects.Apply(frame.image, v.rgb ? &frame.rgb : nullptr, FrameSeed(options_.seed, seconds));
    frame.timestamp = seconds;
    frame.index = v.reads++;
    frame.hasTruth = true;
    frame.truth = detail::TruthOf(*scene_, placed, view);
    return R::Ok(std::move(frame));
}

}  // namespace sdk::ar
