// Camera paths: keyframe interpolation, LookAt's conventions and the walk past targets.

#include <gtest/gtest.h>

#include "CameraTestScenes.h"

namespace sdk::ar::testing {
namespace {

using engine::Quaternion;
using engine::Vector3;

// Checks camera motion by geometry alone: poses along a path, the corners a VirtualCamera says a
// target has at a given time, and the scenes both rely on. LookAt turns a target and viewing
// angles into a pose, and PathPastTargets gives a path together with the times of each visit. The
// tests feed those times back to TruthAt to see whether the target is in view, square on or out of
// sight when the visit says so. Broken scenes and walks must be refused with an error.
TEST(CameraPath, InterpolatesBetweenKeyframesAndHoldsOutsideThem) {
    CameraPath path;
    // Added out of order on purpose.
    path.Add(2, At(2, 0, 4, Quaternion::Euler(0, 90, 0)));
    path.Add(0, At(0, 0, 0));
    EXPECT_DOUBLE_EQ(path.duration(), 2);
    ASSERT_EQ(path.keyframes().size(), 2u);
    // Keys are kept in time order, so the one added second comes first.
    EXPECT_EQ(path.keyframes()[0].time, 0);

    const WorldPose mid = path.PoseAt(0.5);
    // 0.5 s is a quarter of the way through 2 s: a quarter of (2, 0, 4) is (0.5, 0, 1), and a
    // quarter of 90 degrees is the 22.5 below.
    EXPECT_LT(Vector3::Distance(mid.position, {0.5f, 0, 1}), 1e-5f);
    EXPECT_NEAR(Quaternion::Angle(mid.rotation, Quaternion::identity()), 22.5f, 0.01f);
    EXPECT_LT(Vector3::Distance(path.PoseAt(-1).position, {0, 0, 0}), 1e-6f);
    EXPECT_LT(Vector3::Distance(path.PoseAt(9).position, {2, 0, 4}), 1e-6f);
    EXPECT_NEAR(Quaternion::Angle(path.PoseAt(9).rotation, Quaternion::Euler(0, 90, 0)), 0, 0.01f);

    // A second key at the same time makes a cut: before it the old pose holds, from it the new one.
    path.Add(2, At(9, 9, 9));
    EXPECT_LT(Vector3::Distance(path.PoseAt(1.999).position, {2, 0, 4}), 0.01f);
    EXPECT_LT(Vector3::Distance(path.PoseAt(2).position, {9, 9, 9}), 1e-6f);
    // A path without keys still gives a pose, at the origin.
    EXPECT_LT(Vector3::Distance(CameraPath{}.PoseAt(3).position, {0, 0, 0}), 1e-6f);
}

TEST(CameraPath, LookAtStandsWhereItsAnglesSay) {
    VirtualScene scene = PlainScene();
    // The target is moved and turned so that a mix-up between world and target axes shows; at the
    // origin both would agree.
    ASSERT_TRUE(scene.Add("t", MakeTargetImage(1), At(1, 2, 3, Quaternion::Euler(0, -40, 0)), 0.5f));
    const VirtualTarget& t = scene.targets()[0];
    // Undoes the target's position and rotation, giving the camera's place in the target's own
    // axes.
    const auto local = [&](const WorldPose& camera) {
        return Quaternion::Inverse(t.pose.rotation) * (camera.position - t.pose.position);
    };
    const Vector3 square = local(LookAt(t, {2.0f}));
    // The target faces along its -Z, so a camera square to it at distance 2 stands at z = -2.
    EXPECT_LT(Vector3::Distance(square, {0, 0, -2}), 1e-4f);
    // Turning by 30 degrees at distance 2 moves the camera 2 * sin(30) = 1 sideways, so x is near
    // -1 and passes the -0.9 bound.
    EXPECT_LT(local(LookAt(t, {2.0f, 30})).x, -0.9f);    // yawed right: off the target's left edge
    EXPECT_GT(local(LookAt(t, {2.0f, 0, 30})).y, 0.9f);  // pitched down: above it
    const Vector3 shifted = local(LookAt(t, {2.0f, 0, 0, 0, {0.3f, 0.1f}}));
    EXPECT_LT(Vector3::Distance(shifted, {0.3f, 0.1f, -2}), 1e-4f);
}

TEST(CameraPath, DistanceToFillSpansThatShareOfTheFrame) {
    VirtualScene scene = PlainScene();
    ASSERT_TRUE(scene.Add("t", MakeTargetImage(1), At(0, 0, 0), 0.4f));
    for (const float fill : {0.25f, 0.5f, 0.8f}) {
        VirtualCamera camera(scene,
                             CameraPath::Still(LookAt(scene.targets()[0], {DistanceToFill(0.4f, fill)})));
        const auto truth = camera.TruthAt(0);
        ASSERT_EQ(truth.size(), 1u);
        // Corners 0 and 1 are the two ends of the top edge, and the frame is 640 px wide: a fill
        // of 0.5 means 320 px between them.
        EXPECT_NEAR((truth[0].corners[1].x - truth[0].corners[0].x) / 640, fill, 0.002f);
    }
}

class WalkPastTargets : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<VirtualTarget> targets;
        for (std::uint32_t k = 1; k <= 4; ++k) {
            // The poses are left empty because Corridor places the targets itself.
            targets.push_back({"t" + std::to_string(k), MakeTargetImage(k), {}, {}, 0.4f});
        }
        auto corridor = VirtualScene::Corridor(std::move(targets), 1.2f);
        ASSERT_TRUE(corridor) << corridor.error;
        scene_ = *corridor;
    }
    VirtualScene scene_;
};

TEST_F(WalkPastTargets, DwellsOnEachTargetInTurnWithNothingInViewBetween) {
    WalkOptions options;
    options.secondsPerTarget = 5;
    options.fill = 0.6f;
    // t4 comes before t3, so the visits must follow this list and not the order along the
    // corridor.
    const std::vector<std::string> names{"t1", "t2", "t4", "t3"};
    auto path = PathPastTargets(scene_, names, options);
    ASSERT_TRUE(path) << path.error;
    EXPECT_DOUBLE_EQ(path->duration(), 20);
    ASSERT_EQ(path->visits.size(), names.size());
    VirtualCamera camera(scene_, *path);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const TargetVisit& visit = path->visits[i];
        SCOPED_TRACE(visit.name);
        EXPECT_EQ(visit.name, names[i]);
        // Each target has a 5 s slot and comes into play 0.5 s into it: the third visit, i = 2,
        // enters at 10.5.
        EXPECT_DOUBLE_EQ(visit.enter, 5.0 * double(i) + 0.5);
        // Start, middle and end are sampled, so a camera that drifts during the dwell is caught.
        for (const double t : {visit.dwellStart, (visit.dwellStart + visit.dwellEnd) / 2, visit.dwellEnd}) {
            const auto truth = camera.TruthAt(t);
            const TargetTruth* seen = TruthFor(truth, visit.name);
            ASSERT_NE(seen, nullptr);
            EXPECT_FLOAT_EQ(seen->visibleFraction, 1.0f);
            EXPECT_LT(seen->tiltDegrees, 0.5f);
            // 0.6 of 640 px is 384 px, with 0.01 allowing about 6 px either way.
            EXPECT_NEAR((seen->corners[1].x - seen->corners[0].x) / 640, 0.6f, 0.01f);
        }
        // On the way in and out it sees the target obliquely.
        const auto approachTruth = camera.TruthAt(visit.enter + 0.15 * 5);  // kept: approach points into it
        const TargetTruth* approach = TruthFor(approachTruth, visit.name);
        ASSERT_NE(approach, nullptr);
        EXPECT_NEAR(approach->tiltDegrees, options.approachYawDegrees, 2.0f);
        // The result is only compared with null within this statement, so the temporary list it
        // points into needs no name here.
        ASSERT_NE(TruthFor(camera.TruthAt(visit.dwellEnd + 0.15 * 5), visit.name), nullptr);
        // Between visits the camera points at the floor.
        for (double t = visit.leave; t <= visit.leave + 1.0 + 1e-9; t += 0.05) {
            EXPECT_TRUE(camera.TruthAt(t).empty()) << "at " << t;
        }
    }
    EXPECT_TRUE(camera.TruthAt(0).empty());
}

TEST_F(WalkPastTargets, RefusesUnknownTargetsAndEmptyWalks) {
    const auto unknown = PathPastTargets(scene_, {"t1", "nowhere"}, 4.0);
    ASSERT_FALSE(unknown);
    // The message must name the target that is unknown, not just report a failure.
    EXPECT_NE(unknown.error.message.find("nowhere"), std::string::npos);
    EXPECT_FALSE(PathPastTargets(scene_, {}, 4.0));
    EXPECT_FALSE(PathPastTargets(scene_, {"t1"}, 0.0));
}

TEST(VirtualScene, CorridorHangsTargetsFacingIntoTheCorridor) {
    std::vector<VirtualTarget> targets;
    for (std::uint32_t k = 1; k <= 3; ++k)
        targets.push_back({"t" + std::to_string(k), MakeTargetImage(k), {}, {}, 0.4f});
    CorridorLayout layout;
    layout.halfWidth = 2;
    auto scene = VirtualScene::Corridor(targets, 1.5f, layout);
    ASSERT_TRUE(scene) << scene.error;
    ASSERT_EQ(scene->size(), 3);
    for (int i = 0; i < 3; ++i) {
        const VirtualTarget& t = scene->targets()[std::size_t(i)];
        // Targets hang one spacing apart, starting one spacing in: 1.5, 3 and 4.5.
        EXPECT_FLOAT_EQ(t.pose.position.z, 1.5f * float(i + 1));
        // Sides alternate at halfWidth from the axis: indexes 0 and 2 at x = -2, index 1 at x = 2.
        EXPECT_FLOAT_EQ(t.pose.position.x, i % 2 == 0 ? -2.0f : 2.0f);
        // Its face (-Z) looks at the corridor's axis.
        const Vector3 face = t.pose.rotation * Vector3::back();
        EXPECT_NEAR(face.x, i % 2 == 0 ? 1.0f : -1.0f, 1e-5f);
    }
    EXPECT_FALSE(VirtualScene::Corridor(targets, 0));
    // The earlier call was given a copy, so the list still holds its three targets and this adds a
    // second "t1".
    targets.push_back(targets[0]);
    const auto repeated = VirtualScene::Corridor(targets, 1.5f);
    ASSERT_FALSE(repeated);
    EXPECT_NE(repeated.error.message.find("t1"), std::string::npos);
}

TEST(VirtualScene, RefusesBrokenTargetsWithAReason) {
    VirtualScene scene;
    EXPECT_FALSE(scene.Add("", GrayImage(10, 10), {}, 1));
    EXPECT_FALSE(scene.Add("t", GrayImage(), {}, 1));
    EXPECT_FALSE(scene.Add("t", GrayImage(10, 10), {}, 0));
    // Seven bytes can't fill a 10 x 10 image in any pixel format of whole bytes.
    EXPECT_FALSE(scene.Add(VirtualTarget{"t", GrayImage(10, 10), std::vector<std::uint8_t>(7), {}, 1}));
    const auto missing = scene.AddImageFile("t", "/nonexistent/marker.png", {}, 1);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error.message.find("/nonexistent/marker.png"), std::string::npos);
    // None of the refused calls may leave a target in the scene.
    EXPECT_EQ(scene.size(), 0);
}

}  // namespace
}  // namespace sdk::ar::testing
