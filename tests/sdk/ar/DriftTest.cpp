// A weakly textured marker from a real photo (a part of OpenCV's pca_test1.jpg: a few objects on a plain
// ground) in a shaking hand. Its own image lines up with the view only loosely, and from a start the shake
// made wrong the alignment settles on an outline well off it, in one frame. Whatever is reported is never
// more than 10 px off for more than 5 frames in a row.

#include <algorithm>
#include <filesystem>
#include <random>

#include "ArFixture.h"
#include "SamplePhotos.h"
#include "sdk/ar/Tracker.h"

namespace sdk::ar::testing {
namespace {

// The middle part of the second row of the photo split 4 x 3.
GrayImage WeakMarker(const GrayImage& photo) {
    const int width = photo.width / 4, height = photo.height / 3, x0 = width, y0 = height;
    GrayImage out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.bytes[std::size_t(y * width + x)] = photo.bytes[std::size_t((y0 + y) * photo.width + x0 + x)];
    return out;
}

struct ShakeRun {
    int longestOff = 0;  // frames in a row reported more than 10 px off
    int reported = 0;
};

// 90 frames of a hand-held view about 150 px wide: about 2 px and 0.3 degrees a frame, pulled back to the
// aim.
ShakeRun Shake(const TrackingOptions& options, const GrayImage& marker, unsigned seed) {
    TargetDatabase db(options);
    EXPECT_TRUE(db.Add("marker", marker, 0.3f));
    Tracker tracker(db);
    std::mt19937 random(seed);
    std::normal_distribution<float> gauss;
    float x = 0, y = 0, yaw = 0, pitch = 0;
    ShakeRun out;
    int run = 0;
    for (int f = 0; f < 90; ++f) {
        x = 0.9f * x + 0.01f * gauss(random), y = 0.9f * y + 0.01f * gauss(random);
        yaw = 0.9f * yaw + 0.3f * gauss(random), pitch = 0.9f * pitch + 0.3f * gauss(random);
        const ViewPose pose{3.3f, 15.0f + yaw, 10.0f + pitch, x, y};
        const View view =
            Render(marker, MakeBackground(std::uint32_t(40 + f)),
                   ViewHomography(pose, kCamera, marker.width, marker.height), std::uint32_t(f + 1));
        bool off = false;
        for (const auto& t : tracker.Update(view.frame)) {
            if (t.state == TrackingState::Lost) continue;
            ++out.reported;
            off = off || MaxCornerError(t.corners, view.corners) > 10.0f;
        }
        run = off ? run + 1 : 0;
        out.longestOff = std::max(out.longestOff, run);
    }
    return out;
}

TEST(DriftTest, AWeakMarkerInAShakingHandIsPutBackOrDroppedWithinFiveFrames) {
    const GrayImage photo = ReadImage(kPhotos / "pca_test1.jpg");
    if (!photo.valid()) GTEST_SKIP() << "needs OpenCV's sample photos (Debian opencv-doc)";
    const GrayImage marker = WeakMarker(photo);
    for (unsigned seed : {1u, 4u, 6u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const ShakeRun run = Shake(TrackingOptions{}, marker, seed);
        EXPECT_LE(run.longestOff, 5);
        EXPECT_GT(run.reported, 60);
    }
    // Aligned once a frame from where the motion says and carried on by frame-to-frame flow for good, as
    // the tracker once was, the outline stays off for many frames: the fixture shows the fault.
    TrackingOptions before;
    before.trackRealignBelowNcc = 0;
    before.trackMaxFlowFrames = 1000;
    before.trackDenseSide = before.denseMaxSide;
    before.trackRecheckMaxInterval = before.trackRecheckInterval;
    EXPECT_GT(Shake(before, marker, 6).longestOff, 5);
}

}  // namespace
}  // namespace sdk::ar::testing
