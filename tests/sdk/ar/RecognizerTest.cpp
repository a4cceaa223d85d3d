// Recognition among 30 targets: the right target with accurate corners under tilt and scale, nothing on
// frames without a target, and removal taking effect.

#include "ArFixture.h"
#include "sdk/ar/Recognizer.h"

namespace sdk::ar::testing {
namespace {

// Renders known targets through a known camera and checks that recognition returns their names and
// their true corners. Each test builds a Recognizer on the fixture's Database() and passes it
// frames; the corners that come with a rendered view are the ground truth for the outline. Frames
// with nothing to find and ids passed as skipped must both give an empty result, not an error.
class RecognizerTest : public ArTest {};

struct ViewCase {
    const char* what;
    int target;
    ViewPose pose;
};

TEST_F(RecognizerTest, FindsTheShownTargetAmongThirtyWithCornersWithinThreePixels) {
    const ViewCase cases[] = {
        {"face-on", 3, {2.0f, 0, 0, 0, 0}},
        {"yawed 30 degrees", 7, {2.0f, 30, 0, 0.1f, 0}},
        {"yawed -30 degrees", 12, {2.2f, -30, 0, -0.1f, 0.05f}},
        {"pitched 30 degrees", 18, {2.0f, 0, 30, 0, 0}},
        {"tilted both ways, off centre", 24, {2.4f, 20, -20, 0.25f, -0.15f}},
        {"small and far", 29, {3.2f, 15, 0, 0, 0}},
        {"close", 0, {1.4f, -10, 10, 0, 0}},
    };
    Recognizer recognizer(Database());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const View view = ViewOf(c.target, c.pose, std::uint32_t(c.target + 100));
        RecognitionStats stats;
        const auto found = recognizer.Recognize(view.frame, {}, &stats);
        // An extra detection fails here just as a missing one does, and the fatal check keeps
        // found[0] from being read when the list is empty.
        ASSERT_EQ(found.size(), 1u) << "candidates " << stats.candidates << ": "
                                    << ::testing::PrintToString(stats.rejections);
        EXPECT_EQ(found[0].name, TargetName(c.target));
        EXPECT_LT(MaxCornerError(found[0].corners, view.corners), 3.0f);
        EXPECT_GE(found[0].inliers, 15);
    }
}

TEST_F(RecognizerTest, FramesWithoutATargetGiveNoDetection) {
    Recognizer recognizer(Database());
    for (std::uint32_t seed : {5u, 6u, 7u, 8u}) {
        GrayImage frame = MakeBackground(seed);
        EXPECT_TRUE(recognizer.Recognize(frame).empty()) << "background " << seed;
    }
    // A flat grey frame offers no features, and a default image has no pixels at all; both must
    // come back as an empty list.
    EXPECT_TRUE(recognizer.Recognize(GrayImage(640, 480, 128)).empty());
    EXPECT_TRUE(recognizer.Recognize(GrayImage{}).empty());
}

TEST_F(RecognizerTest, SkippedTargetsAreNotReported) {
    Recognizer recognizer(Database());
    const View view = ViewOf(5, {2.0f, 10, 0, 0, 0});
    const int id = Database().Find(TargetName(5))->id;
    // Shows that the view is recognisable, so the empty result on the next call can only come from
    // skipping the id.
    EXPECT_EQ(recognizer.Recognize(view.frame).size(), 1u);
    EXPECT_TRUE(recognizer.Recognize(view.frame, {id}).empty());
}

TEST_F(RecognizerTest, TwoTargetsInOneFrameAreBothFound) {
    const auto [left, both] = TwoTargetsSideBySide();
    Recognizer recognizer(Database());
    const auto found = recognizer.Recognize(both.frame);
    ASSERT_EQ(found.size(), 2u);
    for (const auto& d : found) {
        // Each view carries the corners of one target only: left those of target 9, both those of
        // target 21, though both.frame shows the two.
        const bool isLeft = d.name == TargetName(9);
        EXPECT_TRUE(isLeft || d.name == TargetName(21)) << d.name;
        EXPECT_LT(MaxCornerError(d.corners, isLeft ? left.corners : both.corners), 3.0f) << d.name;
    }
}

}  // namespace
}  // namespace sdk::ar::testing
