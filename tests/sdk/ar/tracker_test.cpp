// Frame-to-frame tracking over synthetic camera motion: found, then followed within 2 px, then lost once
// the target leaves the frame, and found again when it comes back.

#include "sdk/ar/Tracker.h"
#include "ArFixture.h"

namespace sdk::ar::testing {
namespace {

class TrackerTest : public ArTest {
protected:
    // The target drifts right and turns slowly, like a hand-held phone.
    static ViewPose PoseAt(int frame) {
        return {2.2f - 0.01f * float(frame), 10.0f + 0.6f * float(frame), 5.0f - 0.3f * float(frame),
                -0.3f + 0.02f * float(frame), 0.05f};
    }
};

TEST_F(TrackerTest, FollowsAMovingTargetWithinTwoPixelsAndReportsItLostWhenItLeaves) {
    Tracker tracker(Database());
    const int k = 14;
    int frame = 0;
    for (; frame < 30; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const View view = ViewOf(k, PoseAt(frame), std::uint32_t(frame + 1));
        const auto result = tracker.Update(view.frame);
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0].name, TargetName(k));
        EXPECT_EQ(result[0].state, frame == 0 ? TrackingState::Found : TrackingState::Tracking);
        EXPECT_LT(MaxCornerError(result[0].corners, view.corners), 2.0f);
    }
    // Now it slides out to the right, 0.1 target widths a frame.
    int lostAt = -1;
    for (int step = 1; step <= 20 && lostAt < 0; ++step) {
        ViewPose pose = PoseAt(frame);
        pose.offsetX += 0.1f * float(step);
        const View view = ViewOf(k, pose, std::uint32_t(200 + step));
        for (const auto& t : tracker.Update(view.frame)) {
            if (t.state == TrackingState::Lost) lostAt = step;
        }
    }
    ASSERT_GT(lostAt, 0) << "never lost";
    EXPECT_EQ(tracker.trackedCount(), 0);
    EXPECT_TRUE(tracker.Update(MakeBackground(9)).empty()) << "lost is reported once";

    const auto back = tracker.Update(ViewOf(k, PoseAt(0), 77).frame);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].state, TrackingState::Found);
}

TEST_F(TrackerTest, AnInvalidFrameLosesEverything) {
    Tracker tracker(Database());
    ASSERT_EQ(tracker.Update(ViewOf(2, {2.0f}).frame).size(), 1u);
    const auto result = tracker.Update(GrayImage{});
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].state, TrackingState::Lost);
    EXPECT_EQ(tracker.trackedCount(), 0);
}

}  // namespace
}  // namespace sdk::ar::testing
