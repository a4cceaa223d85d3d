// Frame-to-frame tracking over synthetic camera motion: found, then followed within 2 px, then lost once
// the target leaves the frame, and found again when it comes back.

#include <algorithm>
#include <cmath>

#include "ArFixture.h"
#include "sdk/ar/Tracker.h"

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

// Slow views that pull an outline off the target (a tilt ramp to 70 degrees, a zoom-out to about 70 px wide):
// whatever is reported while tracking is never more than 10 px off for more than 5 frames in a row.
TEST_F(TrackerTest, AnOutlineThatDriftsIsPutBackOrDroppedWithinAFewFrames) {
    struct Ramp {
        const char* name;
        ViewPose (*at)(float u);
    };
    const Ramp ramps[] = {
        {"tilt ramp",
         [](float u) {
             return ViewPose{2.0f, 70.0f * u, 8.0f, 0.1f, 0.05f};
         }},
        {"zoom-out",
         [](float u) {
             return ViewPose{1.4f * std::pow(5.0f, u), 15.0f, 5.0f, 0.2f, 0.1f};
         }},
    };
    for (const Ramp& ramp : ramps) {
        SCOPED_TRACE(ramp.name);
        Tracker tracker(Database());
        const int k = 7, frames = 60;
        int offRun = 0, longest = 0, reported = 0;
        for (int f = 0; f < frames; ++f) {
            const View view = ViewOf(k, ramp.at(float(f) / (frames - 1)), std::uint32_t(300 + f));
            bool off = false;
            for (const auto& t : tracker.Update(view.frame)) {
                if (t.state == TrackingState::Lost) continue;
                EXPECT_EQ(t.name, TargetName(k));
                ++reported;
                off = off || MaxCornerError(t.corners, view.corners) > 10.0f;
            }
            offRun = off ? offRun + 1 : 0;
            longest = std::max(longest, offRun);
        }
        EXPECT_LE(longest, 5);
        EXPECT_GT(reported, frames / 2);
    }
}

}  // namespace
}  // namespace sdk::ar::testing
