// The easing of a target node towards its tracked pose, frame by frame in simulated time. The node sits
// under a moved and turned group, so that world and local values cannot be confused.

#include <gtest/gtest.h>

#include <cmath>

#include "ar/SmothMoveARContents.h"
#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "support/EngineFixture.h"

namespace {

using engine::Quaternion;
using engine::Vector3;
using vellora::SmothMoveARContents;

// Stands in for the AR session, which puts the node at the tracked pose during the frame's updates.
struct FakeTracking : engine::MonoBehaviour {
    // The pose in world space that Update writes to the node every frame; tests change it through
    // Track.
    Vector3 position;
    Quaternion rotation;
    void Update() override { transform()->SetPositionAndRotation(position, rotation); }
};

const Vector3 kStartPosition{0.0f, 0.0f, 0.0f};
// One unit from the start along x, so the node's x reads directly as the share of the way covered.
// The 90 degree turn below serves the rotation in the same way.
const Vector3 kTrackedPosition{1.0f, 0.0f, 0.0f};
const Quaternion kTrackedRotation = Quaternion::Euler(0.0f, 90.0f, 0.0f);

class SmothMoveARContentsTest : public testing_support::EngineTest {
protected:
    SmothMoveARContentsTest() {
        auto* group = engine::GameObject::Create("Group");
        group->transform()->SetLocalPosition({0.0f, 2.0f, 0.0f});
        group->transform()->SetLocalRotation(Quaternion::Euler(0.0f, 30.0f, 0.0f));
        node_ = engine::GameObject::Create("Target", group->transform());
        // Sets a world pose, so the node starts at the world origin although its group is raised
        // by 2 and turned by 30 degrees. Code that mixed up local and world values would miss the
        // expected positions.
        node_->transform()->SetPositionAndRotation(kStartPosition, Quaternion::identity());
        smooth_ = node_->AddComponent<SmothMoveARContents>();
        tracking_ = node_->AddComponent<FakeTracking>();
        Track(kTrackedPosition, kTrackedRotation);
    }

    void Track(const Vector3& position, const Quaternion& rotation) {
        tracking_->position = position;
        tracking_->rotation = rotation;
    }
    Vector3 Position() const { return node_->transform()->position(); }
    // Degrees the node has turned from the start pose.
    float Turned() const { return Quaternion::Angle(Quaternion::identity(), node_->transform()->rotation()); }

    engine::Ref<engine::GameObject> node_;
    engine::Ref<SmothMoveARContents> smooth_;
    engine::Ref<FakeTracking> tracking_;
};

void ExpectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(SmothMoveARContentsTest, OneFrameMovesTheNodeByTheSmoothingFactorsTimesTheFrameDuration) {
    struct Case {
        const char* name;
        bool isPositionLerp;
        bool isRotationSlerp;
        float smoothingRate;
        float positionSmoothing;
        float rotationSmoothing;
        double frame;
        float positionShare;  // of the way from the start to the tracked position
        float rotationShare;
    };
    const Case cases[] = {
        {"initial values at 60 fps: the position follows, a twelfth of the turn", false, true, 5, 1, 1,
         1.0 / 60, 1.0f, 1.0f / 12},
        {"position smoothing, 0.1 s frame: halfway", true, true, 5, 1, 1, 0.1, 0.5f, 0.5f},
        {"0.5 s frame: clamped, the node jumps to the tracked pose", true, true, 5, 1, 1, 0.5, 1.0f, 1.0f},
        {"0.25 s frame: clamped just past one", true, true, 5, 1, 1, 0.25, 1.0f, 1.0f},
        {"each factor scales its own share", true, true, 4, 2, 0.5f, 0.05, 0.4f, 0.1f},
        {"zero rate holds the node still", true, true, 0, 1, 1, 0.1, 0.0f, 0.0f},
        {"smoothing off: both follow tracking", false, false, 5, 1, 1, 1.0 / 60, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        node_->transform()->SetPositionAndRotation(kStartPosition, Quaternion::identity());
        // Switching the component off and on makes it start afresh, so a case does not ease from
        // the pose the previous one left.
        smooth_->SetEnabled(false);
        smooth_->SetEnabled(true);
        smooth_->isPositionLerp = c.isPositionLerp;
        smooth_->isRotationSlerp = c.isRotationSlerp;
        smooth_->smoothingRate = c.smoothingRate;
        smooth_->PositionSmoothing = c.positionSmoothing;
        smooth_->RotationSmoothing = c.rotationSmoothing;

        player().Tick(c.frame);

        ExpectNear(Position(), kTrackedPosition * c.positionShare);
        EXPECT_NEAR(Turned(), 90.0f * c.rotationShare, 0.1f);
        // Together with the check above this fixes the path: the angle covered and the angle left
        // must add up to 90 degrees, which holds only if the node turns straight towards the
        // target.
        EXPECT_NEAR(Quaternion::Angle(node_->transform()->rotation(), kTrackedRotation),
                    90.0f * (1.0f - c.rotationShare), 0.1f);
    }
}

TEST_F(SmothMoveARContentsTest, EachFrameStartsFromThePoseTheLastFrameLeft) {
    smooth_->isPositionLerp = true;
    float remainingTurn = 90.0f;
    float remainingWay = 1.0f;
    for (int frame = 1; frame <= 4; ++frame) {
        SCOPED_TRACE(frame);
        player().Tick(1.0 / 60);
        // Each frame covers a twelfth of what is left, not of the whole, so 11/12 remains each
        // time. After four frames about 0.706 of the turn is left and the node has turned some
        // 26.5 degrees.
        remainingTurn *= 11.0f / 12.0f;
        remainingWay *= 11.0f / 12.0f;
        EXPECT_NEAR(Turned(), 90.0f - remainingTurn, 0.1f);
        ExpectNear(Position(), kTrackedPosition * (1.0f - remainingWay));
    }
}

TEST_F(SmothMoveARContentsTest, ANodeShownAgainStartsFromWhereTrackingPutsIt) {
    smooth_->isPositionLerp = true;
    // A share of 5 * 1 * 0.1 = 0.5 leaves the node halfway, so there is an old eased pose that
    // could wrongly carry over.
    player().Tick(0.1);
    ExpectNear(Position(), {0.5f, 0.0f, 0.0f});

    // Lost, then found elsewhere: the session places the node before showing it.
    node_->SetActive(false);
    const Vector3 foundAt{5.0f, 0.0f, 3.0f};
    const Quaternion foundRotation = Quaternion::Euler(0.0f, 180.0f, 0.0f);
    node_->transform()->SetPositionAndRotation(foundAt, foundRotation);
    Track(foundAt, foundRotation);
    node_->SetActive(true);
    player().Tick(0.1);

    // Had easing resumed from the old pose at x 0.5, this half-share frame would have ended near x
    // 2.75 and z 1.5 instead of at the new place.
    ExpectNear(Position(), foundAt);
    EXPECT_NEAR(Quaternion::Angle(node_->transform()->rotation(), foundRotation), 0.0f, 0.1f);
}

}  // namespace
