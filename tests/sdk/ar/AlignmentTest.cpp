// Alignment to the kept target image and the index behind recognition: large frames and large target
// images keep their accuracy, the index survives adds and removals in any order, recognition can be told
// where not to look, and tracking holds through exposure changes and without a kept image.

#include "ArFixture.h"
#include "sdk/ar/Recognizer.h"
#include "sdk/ar/Tracker.h"

#include <algorithm>

namespace sdk::ar::testing {
namespace {

// Renders synthetic targets under known homographies and compares the corners that Recognizer or
// Tracker reports with the corners the renderer returns. Tests on the fixture class share the
// target database built once per suite; the plain ones build their own because they need other
// image sizes, removals or options. Tracker tests feed one Tracker a run of successive frames, so
// order matters: the first frame has to report Found and the later ones Tracking.
class AlignmentTest : public ArTest {};

struct SizeCase {
    const char* what;
    int frameWidth, frameHeight;
    int targetWidth, targetHeight;
};

TEST(Alignment, LargeFramesAndLargeTargetImagesAreFoundWithCornersWithinThreePixels) {
    const SizeCase cases[] = {
        {"1280x720 frame", 1280, 720, 400, 300},
        {"1920x1080 frame, searched scaled down", 1920, 1080, 400, 300},
        {"1200x800 target image, detected scaled down", 640, 480, 1200, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TargetDatabase db;
        // Three targets are registered and only the second is shown, so the name check proves that
        // the right one was picked.
        for (std::uint32_t k = 1; k <= 3; ++k)
            ASSERT_TRUE(
                db.Add("t" + std::to_string(k), MakeTargetImage(k, c.targetWidth, c.targetHeight), 0.4f));
        // The focal length grows with the frame width to keep the field of view: 500 at 640 px,
        // 1000 at 1280 and 1500 at 1920. The target therefore fills the same share of the width in
        // frames of different size.
        const float f = 500.0f * float(c.frameWidth) / 640;
        const CameraIntrinsics camera{f, f, c.frameWidth / 2.0f, c.frameHeight / 2.0f};
        const View view = Render(
            MakeTargetImage(2, c.targetWidth, c.targetHeight), MakeBackground(4, c.frameWidth, c.frameHeight),
            ViewHomography({2.2f, 20, -10, 0.1f, 0}, camera, c.targetWidth, c.targetHeight), 3);
        Recognizer recognizer(db);
        const auto found = recognizer.Recognize(view.frame);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].name, "t2");
        EXPECT_LT(MaxCornerError(found[0].corners, view.corners), 3.0f);
    }
}

TEST(Alignment, TheTargetIndexStaysRightThroughAddsAndRemovalsInAnyOrder) {
    TargetDatabase db;
    const CameraIntrinsics camera{500, 500, 320, 240};
    // Draws the image straight from its seed, whether or not it is registered, so a removed target
    // can still be shown to the recogniser.
    const auto viewOf = [&](std::uint32_t k) {
        return Render(MakeTargetImage(k), MakeBackground(k),
                      ViewHomography({2.0f, 10, 0, 0, 0}, camera, 400, 300), k)
            .frame;
    };
    // Enough targets that the newest sit in the index's small part and the oldest in its main part.
    for (std::uint32_t k = 1; k <= 20; ++k)
        ASSERT_TRUE(db.Add("t" + std::to_string(k), MakeTargetImage(k), 1.0f));
    // Baseline with all twenty targets in. The same two images are added again later, so the total
    // has to return to exactly this value.
    const std::size_t full = db.memoryBytes();
    ASSERT_TRUE(db.Remove("t3"));
    ASSERT_TRUE(db.Remove("t20"));
    EXPECT_LT(db.memoryBytes(), full);
    ASSERT_TRUE(db.Add("t3-again", MakeTargetImage(3), 1.0f));  // takes a freed slot
    ASSERT_TRUE(db.Add("t20-again", MakeTargetImage(20), 1.0f));
    EXPECT_EQ(db.memoryBytes(), full) << "nothing of the removed targets is left behind";
    // Image 20 ends up unregistered after having been added twice, which is the case below that
    // expects nothing.
    ASSERT_TRUE(db.Remove("t20-again"));

    Recognizer recognizer(db);
    // Covers a target that came back under a new name (3), one that is gone (20), and three that
    // were never touched (12, 1, 19), which must still map to their own names after the changes
    // around them.
    const struct {
        std::uint32_t shown;
        const char* expected;  // nullptr: nothing
    } cases[] = {{3, "t3-again"}, {20, nullptr}, {12, "t12"}, {1, "t1"}, {19, "t19"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("target " + std::to_string(c.shown));
        const auto found = recognizer.Recognize(viewOf(c.shown));
        if (!c.expected) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].name, c.expected);
    }
}

TEST_F(AlignmentTest, RecognitionToldToIgnoreAQuadFindsOnlyWhatIsOutsideIt) {
    const auto [left, both] = TwoTargetsSideBySide();
    Recognizer recognizer(Database());
    // The quad passed in is target 9's outline. The second view was drawn over the first one's
    // frame, so that outline still holds in it, and only 21 may be reported.
    const auto found = recognizer.Recognize(both.frame, {}, std::vector<Quad>{left.corners});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, TargetName(21));
    EXPECT_LT(MaxCornerError(found[0].corners, both.corners), 3.0f);
}

// The same hand-held drift as the tracker suite, seen through a camera whose exposure keeps changing.
TEST_F(AlignmentTest, TrackingHoldsWithinTwoPixelsWhileTheExposureChanges) {
    Tracker tracker(Database());
    const int k = 6;
    for (int frame = 0; frame < 30; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Over the run the pose goes from distance 2.2 to 1.91, the first angle from 10 to 27.4,
        // the second from 5 to -3.7, and the sideways offset from -0.3 to 0.28.
        View view = ViewOf(k,
                           {2.2f - 0.01f * float(frame), 10.0f + 0.6f * float(frame),
                            5.0f - 0.3f * float(frame), -0.3f + 0.02f * float(frame), 0.05f},
                           std::uint32_t(frame + 1));
        // The gain cycles through 1.0, 0.6 and 1.3, so brightness jumps at every frame. With the
        // offset of 10, a grey of 100 becomes 110, 70 or 140.
        const float gain = frame % 3 == 0 ? 1.0f : frame % 3 == 1 ? 0.6f : 1.3f;
        // The clamp is needed because 200 at gain 1.3 gives 270, and converting a float beyond the
        // byte range is undefined.
        for (auto& v : view.frame.bytes) v = std::uint8_t(std::clamp(gain * float(v) + 10.0f, 0.0f, 255.0f));
        const auto result = tracker.Update(view.frame);
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0].state, frame == 0 ? TrackingState::Found : TrackingState::Tracking);
        EXPECT_LT(MaxCornerError(result[0].corners, view.corners), 2.0f);
    }
}

TEST(Alignment, WithoutAKeptImageTargetsAreStillFoundAndFollowedFromFrameToFrame) {
    TrackingOptions options;
    // With no bytes allowed for kept images there is no target picture to align to, hence the
    // wider 4 px limit below instead of the 2 px used above.
    options.keptImageBytes = 0;
    TargetDatabase db(options);
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(db.Add(TargetName(k), MakeTargetImage(std::uint32_t(k + 1)), 0.4f));
    Tracker tracker(db);
    for (int frame = 0; frame < 20; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Seed 2 is the image registered as TargetName(1), since names count from 0 and seeds from
        // 1. The background changes with each frame, so only the target itself can be followed.
        const View view =
            Render(MakeTargetImage(2), MakeBackground(std::uint32_t(frame + 1)),
                   ViewHomography({2.2f, 10.0f + 0.5f * float(frame), 0, 0.01f * float(frame), 0}, kCamera,
                                  kTargetWidth, kTargetHeight),
                   std::uint32_t(frame + 1));
        const auto result = tracker.Update(view.frame);
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0].name, TargetName(1));
        EXPECT_EQ(result[0].state, frame == 0 ? TrackingState::Found : TrackingState::Tracking);
        EXPECT_LT(MaxCornerError(result[0].corners, view.corners), 4.0f);
    }
}

}  // namespace
}  // namespace sdk::ar::testing
