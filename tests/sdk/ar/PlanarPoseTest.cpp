// Pose of a flat target from its corners, in the engine's left-handed Y-up camera frame.

#include <gtest/gtest.h>

#include "SyntheticView.h"
#include "sdk/ar/PlanarPose.h"

namespace sdk::ar::testing {
namespace {

const CameraIntrinsics kCam{500, 500, 320, 240};

// Corners of a 400 x 300 px target one unit wide (ViewHomography's units are target widths).
Quad CornersOf(const ViewPose& pose) {
    return ProjectRect(ViewHomography(pose, kCam, 400, 300), 400, 300);
}

TEST(PlanarPose, FaceOnTargetAtAKnownDistance) {
    for (float distance : {1.5f, 2.0f, 4.0f}) {
        const auto pose = EstimatePlanarPose(CornersOf({distance}), kCam, 1.0f, 0.75f);
        ASSERT_TRUE(pose) << pose.error;
        EXPECT_NEAR(pose->position.z, distance, 0.02f * distance);
        EXPECT_NEAR(pose->position.x, 0, 0.01f);
        EXPECT_NEAR(pose->position.y, 0, 0.01f);
        EXPECT_LT(engine::Quaternion::Angle(pose->rotation, engine::Quaternion::identity()), 1.0f);
        EXPECT_LT(pose->reprojectionError, 0.1f);
    }
}

TEST(PlanarPose, DistanceScalesWithThePhysicalWidth) {
    const auto pose = EstimatePlanarPose(CornersOf({2.0f}), kCam, 0.5f, 0.375f);
    ASSERT_TRUE(pose);
    EXPECT_NEAR(pose->position.z, 1.0f, 0.02f);
}

TEST(PlanarPose, AxesFollowTheEngineConvention) {
    // Right of and below the image centre: +X and -Y in the camera frame.
    const auto shifted = EstimatePlanarPose(CornersOf({2.0f, 0, 0, 0.3f, 0.2f}), kCam, 1.0f, 0.75f);
    ASSERT_TRUE(shifted);
    EXPECT_NEAR(shifted->position.x, 0.3f, 0.01f);
    EXPECT_NEAR(shifted->position.y, -0.2f, 0.01f);

    // Turned by 30 degrees so its right edge comes nearer the camera: the target's +X axis gains -Z.
    const auto turned = EstimatePlanarPose(CornersOf({2.0f, 30, 0, 0, 0}), kCam, 1.0f, 0.75f);
    ASSERT_TRUE(turned);
    const engine::Vector3 right = turned->rotation * engine::Vector3(1, 0, 0);
    EXPECT_NEAR(right.z, -0.5f, 0.02f);
    EXPECT_NEAR(right.x, 0.866f, 0.02f);
    EXPECT_NEAR(engine::Quaternion::Angle(turned->rotation, engine::Quaternion::identity()), 30.0f, 1.0f);
}

TEST(PlanarPose, RefusesBadInputWithAReason) {
    const Quad good = CornersOf({2.0f});
    Quad broken = good;
    broken[1].x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(EstimatePlanarPose(good, kCam, 0, 1));
    EXPECT_FALSE(EstimatePlanarPose(good, {0, 0, 320, 240}, 1, 0.75f));
    const auto nan = EstimatePlanarPose(broken, kCam, 1, 0.75f);
    EXPECT_FALSE(nan);
    EXPECT_FALSE(nan.error.message.empty());
}

}  // namespace
}  // namespace sdk::ar::testing
