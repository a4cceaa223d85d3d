// Rotations: Euler angles in both directions (Z, then X, then Y; each read back in [0, 360)), rotating
// vectors in the left-handed frame, look and from-to rotations, interpolation and inverses.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/math/Quaternion.h"

namespace {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

// The same rotation: q and -q count as equal, unlike operator==.
testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b) {
    // The limit is in degrees. Angle gives 0 for a quaternion and its negation, which is what lets
    // the two count as equal here.
    if (Quaternion::Angle(a, b) < 1e-3f) return testing::AssertionSuccess();
    return testing::AssertionFailure() << a.ToString(6) << " and " << b.ToString(6) << " differ by "
                                       << Quaternion::Angle(a, b) << " degrees";
}

// Checks the range and the value separately. DeltaAngle wraps around the circle, so 359.999 passes
// as close to 0, but for the same reason it would accept -90 for 270, and only the range check
// catches that.
testing::AssertionResult SameAngles(const Vector3& actual, const Vector3& expected, float tolerance) {
    for (int i = 0; i < 3; ++i) {
        // The condition is written as a negated "in range" so that NaN, which fails both
        // comparisons, is rejected too.
        if (!(actual[i] >= 0.0f && actual[i] < 360.0f)) {
            return testing::AssertionFailure() << actual.ToString(6) << " has an angle outside [0, 360)";
        }
        if (std::abs(Mathf::DeltaAngle(actual[i], expected[i])) > tolerance) {
            return testing::AssertionFailure() << actual.ToString(6) << " is not " << expected.ToString(6);
        }
    }
    return testing::AssertionSuccess();
}

TEST(QuaternionTest, EulerAnglesReadBackInZeroTo360) {
    // Each row holds the angles put in and the angles expected back. They differ when an input
    // lies outside [0, 360) or when x passes a pole: x = 100 goes over the top and reads as 80
    // with y and z both turned by 180.
    const struct {
        Vector3 euler, read;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{30, 45, 60}, {30, 45, 60}},
        {{-10, 370, 725}, {350, 10, 5}},
        {{0, 0, -45}, {0, 0, 315}},
        {{359.5f, 0, 0}, {359.5f, 0, 0}},
        {{-30, -60, -90}, {330, 300, 270}},
        {{180, 0, 0}, {0, 180, 180}},  // x stays within [-90, 90]: the same rotation spelled differently
        {{100, 0, 0}, {80, 180, 180}},
        {{89, 20, 10}, {89, 20, 10}},
        // Gimbal lock: x is exactly 90 (or 270), z is 0 and y carries y - z (or y + z).
        {{90, 0, 0}, {90, 0, 0}},
        {{90, 30, 0}, {90, 30, 0}},
        {{90, 0, 30}, {90, 330, 0}},
        {{90, 50, 20}, {90, 30, 0}},
        {{-90, 0, 30}, {270, 30, 0}},
        {{270, 45, 0}, {270, 45, 0}},
        {{89.9999f, 20, 10}, {90, 10, 0}},
    };
    for (const auto& c : cases) {
        const Quaternion q = Quaternion::Euler(c.euler);
        EXPECT_TRUE(SameAngles(q.eulerAngles(), c.read, 2e-3f)) << "Euler" << c.euler.ToString(4);
        // The angles read back may be spelled differently from the input, so this turns them into
        // a rotation again and compares that with the one they came from.
        EXPECT_TRUE(SameRotation(Quaternion::Euler(q.eulerAngles()), q)) << "Euler" << c.euler.ToString(4);
    }
}

TEST(QuaternionTest, EulerAnglesRoundTripForRandomRotations) {
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 random(20240611u);
    std::uniform_real_distribution<float> angle(-720.0f, 720.0f);
    std::uniform_real_distribution<float> nearPole(-0.01f, 0.01f);
    const float poles[] = {90.0f, -90.0f, 270.0f};
    for (int i = 0; i < 3000; ++i) {
        Vector3 euler(angle(random), angle(random), angle(random));
        // Purely random angles would seldom come near gimbal lock, so one round in ten puts x
        // within 0.01 degrees of a pole. As i runs 0, 10, 20, 30, i % 3 runs 0, 1, 2, 0, so all
        // three poles get their turn.
        if (i % 10 == 0) euler.x = poles[i % 3] + nearPole(random);
        const Quaternion q = Quaternion::Euler(euler);
        const Vector3 read = q.eulerAngles();
        ASSERT_TRUE(read.x >= 0.0f && read.x < 360.0f && read.y >= 0.0f && read.y < 360.0f &&
                    read.z >= 0.0f && read.z < 360.0f)
            << read.ToString(6);
        // ASSERT rather than EXPECT ends the test at the first bad rotation instead of reporting
        // up to 3000 of them. The message prints the input angles, which are enough to rebuild the
        // case.
        ASSERT_TRUE(SameRotation(Quaternion::Euler(read), q)) << "Euler" << euler.ToString(4);
    }
}

TEST(QuaternionTest, EulerRotatesAboutZThenXThenY) {
    const Vector3 cases[] = {{30, 45, 60}, {-10, 370, 725}, {90, 0, 90}, {12.5f, -170, 33}, {0, 0, 0}};
    for (const Vector3& e : cases) {
        // The rightmost factor acts first, so this product spells out the order z, x, y.
        const Quaternion composed = Quaternion::AngleAxis(e.y, Vector3::up()) *
                                    Quaternion::AngleAxis(e.x, Vector3::right()) *
                                    Quaternion::AngleAxis(e.z, Vector3::forward());
        // Quaternion equality tells q from -q, so Euler has to agree with the product in sign as
        // well. The 370 and 725 degree angles matter for this: half of 370 is 185, whose cosine is
        // negative.
        EXPECT_EQ(Quaternion::Euler(e), composed) << e.ToString();
    }
}

TEST(QuaternionTest, RotatingVectorsInTheLeftHandedFrame) {
    const struct {
        Vector3 euler, vector, rotated;
    } cases[] = {
        {{0, 90, 0}, Vector3::forward(), Vector3::right()},
        {{0, 90, 0}, Vector3::right(), Vector3::back()},
        {{90, 0, 0}, Vector3::forward(), Vector3::down()},
        {{90, 0, 0}, Vector3::up(), Vector3::forward()},
        {{0, 0, 90}, Vector3::right(), Vector3::up()},
        {{0, 180, 0}, Vector3(1, 2, 3), Vector3(-1, 2, -3)},
        {{0, 90, 90}, Vector3::up(), Vector3::forward()},     // Z before Y (Y first would give left)
        {{90, 0, 90}, Vector3::right(), Vector3::forward()},  // Z before X (X first would give up)
        {{90, 90, 0}, Vector3::right(), Vector3::back()},     // X before Y (Y first would give up)
    };
    for (const auto& c : cases) {
        // Tracing (0, 90, 90) on up: the z turn takes up to left, then the y turn takes left to
        // forward. The single-axis rows fix the direction of each turn, and the two-axis rows fix
        // their order.
        EXPECT_EQ(Quaternion::Euler(c.euler) * c.vector, c.rotated) << "Euler" << c.euler.ToString();
    }
    EXPECT_EQ(Quaternion() * Vector3(1, 2, 3), Vector3(1, 2, 3));  // default is the identity
}

TEST(QuaternionTest, AngleAxisAndBack) {
    EXPECT_EQ(Quaternion::AngleAxis(90, Vector3::up()), Quaternion::Euler(0, 90, 0));
    // The axis is five units long, yet the rotation is the same: only its direction counts.
    EXPECT_EQ(Quaternion::AngleAxis(90, Vector3::up() * 5.0f), Quaternion::Euler(0, 90, 0));
    // A zero axis has no direction to turn about, so the angle is ignored and the identity comes
    // back.
    EXPECT_EQ(Quaternion::AngleAxis(45, Vector3::zero()), Quaternion::identity());

    // The angles lie strictly between 0 and 360, where angle and axis can come back as given. 270
    // must return as 270 about the same axis, not as 90 about the opposite one.
    const struct {
        float angle;
        Vector3 axis;
    } cases[] = {{90, Vector3::up()},
                 {270, Vector3(1, 1, 0)},
                 {10, Vector3::forward()},
                 {180, Vector3::right()},
                 {359, Vector3(0, -2, 0)}};
    for (const auto& c : cases) {
        float angle = 0;
        Vector3 axis;
        Quaternion::AngleAxis(c.angle, c.axis).ToAngleAxis(angle, axis);
        EXPECT_NEAR(angle, c.angle, 1e-3f);
        EXPECT_EQ(axis, c.axis.normalized());
    }
    // Starting at -1 makes sure that the 0 checked below was really written by the call.
    float angle = -1;
    Vector3 axis;
    Quaternion::identity().ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    // The identity has no axis of its own, so x is the fixed answer.
    EXPECT_EQ(axis, Vector3::right());
}

TEST(QuaternionTest, LookRotationPointsForwardAlongTheViewAndKeepsUpUp) {
    const struct {
        Vector3 forward, up;
        Quaternion expected;
    } cases[] = {
        {Vector3::forward(), Vector3::up(), Quaternion::identity()},
        {Vector3::right(), Vector3::up(), Quaternion::Euler(0, 90, 0)},
        {Vector3::back(), Vector3::up(), Quaternion::Euler(0, 180, 0)},
        {Vector3(1, 0, 1), Vector3::up(), Quaternion::Euler(0, 45, 0)},
        {Vector3::forward(), Vector3::right(), Quaternion::Euler(0, 0, -90)},
        {Vector3(0, -1, 1), Vector3::up(), Quaternion::Euler(45, 0, 0)},
        // Looking along up or down: the turn from forward, as FromToRotation makes it.
        {Vector3::down(), Vector3::up(), Quaternion::Euler(90, 0, 0)},
        {Vector3::up() * 3.0f, Vector3::up(), Quaternion::Euler(-90, 0, 0)},
        {Vector3::zero(), Vector3::up(), Quaternion::identity()},
    };
    for (const auto& c : cases) {
        // The sign of the quaternion is left open here; only the rotation has to match.
        EXPECT_TRUE(SameRotation(Quaternion::LookRotation(c.forward, c.up), c.expected))
            << c.forward.ToString();
    }
    EXPECT_EQ(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0));  // default up

    std::mt19937 random(7u);
    std::uniform_real_distribution<float> component(-1.0f, 1.0f);
    for (int i = 0; i < 200; ++i) {
        const Vector3 f(component(random), component(random), component(random));
        const Vector3 u(component(random), component(random), component(random));
        // When up is nearly parallel to forward it no longer settles the roll. The cross product
        // also shrinks with the lengths, so very short vectors are skipped as well.
        if (Vector3::Cross(u, f).magnitude() < 0.05f) continue;
        const Quaternion q = Quaternion::LookRotation(f, u);
        EXPECT_EQ(q * Vector3::forward(), f.normalized());
        // The hint u need not be perpendicular to the view, so the resulting up is not compared
        // with it directly. It has to be at right angles to f and lean to the same side as u.
        EXPECT_NEAR(Vector3::Dot(q * Vector3::up(), f), 0.0f, 1e-5f);
        EXPECT_GT(Vector3::Dot(q * Vector3::up(), u), 0.0f);
    }
}

TEST(QuaternionTest, FromToRotationTakesTheShortestTurn) {
    // The pairs cover ordinary turns, nearly equal and equal directions, and opposite and nearly
    // opposite ones, where the cross product of from and to vanishes or almost does and gives no
    // dependable axis.
    const struct {
        Vector3 from, to;
    } cases[] = {
        {Vector3::forward(), Vector3::right()}, {Vector3(1, 2, 3), Vector3(-3, 0.5f, 2)},
        {Vector3::up(), Vector3(0, 1, 1e-4f)},  {Vector3::forward(), Vector3::forward() * 4.0f},
        {Vector3::forward(), Vector3::back()},  {Vector3::right(), Vector3::left()},
        {Vector3::up(), Vector3::down()},       {Vector3(1, 1, 1), Vector3(-1, -1, -1.000001f)},
    };
    for (const auto& c : cases) {
        const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_EQ(q * c.from.normalized(), c.to.normalized())
            << c.from.ToString() << " -> " << c.to.ToString();
        // Matching the angle between the vectors rules out any extra twist about them. For up to
        // (0, 1, 0.0001) that angle is only about 0.006 degrees, below this tolerance, so there
        // the vector check above is the one that would notice an identity result.
        EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), q), Vector3::Angle(c.from, c.to), 0.2f);
    }
    // Half turns pick the axis least aligned with from: forward to back turns about x.
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::forward(), Vector3::back()) * Vector3::up(),
              Vector3::down());
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::zero(), Vector3::up()), Quaternion::identity());
}

TEST(QuaternionTest, SlerpAndLerpFollowTheShorterArc) {
    const Quaternion a = Quaternion::identity();
    const Quaternion b = Quaternion::Euler(0, 90, 0);
    EXPECT_EQ(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0));
    EXPECT_EQ(Quaternion::Slerp(a, b, 0.25f), Quaternion::Euler(0, 22.5f, 0));
    EXPECT_EQ(Quaternion::Slerp(a, b, 0.0f), a);
    // Slerp clamps t to 1 and stops at b, while SlerpUnclamped below carries on past it, from 90
    // to 180 degrees.
    EXPECT_EQ(Quaternion::Slerp(a, b, 2.0f), b);
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 180, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, Quaternion::Euler(0, 10, 0), 3.0f),
                             Quaternion::Euler(0, 30, 0)));
    // From 10 to 350 the short way passes through 0, and the long way would give 180. The midpoint
    // may come out as the negated identity, hence SameRotation.
    EXPECT_TRUE(
        SameRotation(Quaternion::Slerp(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 350, 0), 0.5f), a));
    // This is the same rotation as b, but its dot product with a is negative. Blending without
    // flipping one sign would take the long way round, and halfway would then be -135 degrees
    // instead of 45.
    const Quaternion negatedB(-b.x, -b.y, -b.z, -b.w);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, negatedB, 0.5f), Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, negatedB, 0.5f), Quaternion::Euler(0, 45, 0)));
    EXPECT_EQ(Quaternion::Lerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0));
    // Away from the midpoint Lerp and Slerp give different angles, so only the length is checked.
    // The plain blend at 0.3 has a squared length of about 0.88, so this fails unless Lerp
    // normalizes its result.
    const Quaternion lerped = Quaternion::Lerp(a, b, 0.3f);
    EXPECT_FLOAT_EQ(Quaternion::Dot(lerped, lerped), 1.0f);
}

TEST(QuaternionTest, RotateTowardsStepsByAtMostTheGivenDegrees) {
    const Quaternion target = Quaternion::Euler(0, 90, 0);
    EXPECT_EQ(Quaternion::RotateTowards(Quaternion::identity(), target, 30), Quaternion::Euler(0, 30, 0));
    EXPECT_EQ(Quaternion::RotateTowards(Quaternion::identity(), target, 200), target);
    // A negative step turns away from the target.
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(Quaternion::identity(), target, -30),
                             Quaternion::Euler(0, -30, 0)));
    // There is no angle left to cover, so a step worked out as a share of it would divide by zero.
    EXPECT_EQ(Quaternion::RotateTowards(target, target, 5), target);
}

TEST(QuaternionTest, InverseUndoesARotation) {
    const Quaternion q = Quaternion::Euler(30, 45, 60);
    const Quaternion r = Quaternion::Euler(-80, 10, 200);
    const Vector3 v(1, -2, 3);
    EXPECT_EQ(q * Quaternion::Inverse(q), Quaternion::identity());
    EXPECT_EQ(Quaternion::Inverse(q) * (q * v), v);
    // Undoing a product takes the rotations off in reverse order.
    EXPECT_EQ(Quaternion::Inverse(q * r), Quaternion::Inverse(r) * Quaternion::Inverse(q));
    EXPECT_EQ((q * r) * v, q * (r * v));  // r applies first
}

TEST(QuaternionTest, EqualityUsesTheDotProductAndAngleIgnoresTheSign) {
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    const Quaternion negated(-q.x, -q.y, -q.z, -q.w);
    EXPECT_NE(q, negated);
    EXPECT_EQ(Quaternion::Angle(q, negated), 0.0f);
    // A difference of 0.01 degrees lowers the dot product by about 4e-9, too little for a float to
    // show near 1. The half degree below lowers it by about 1e-5, which has to count as different.
    EXPECT_EQ(q, Quaternion::Euler(10, 20, 30.01f));  // within the dot tolerance
    EXPECT_NE(q, Quaternion::Euler(10, 20, 30.5f));
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0, 90, 0)), 90.0f, 1e-3f);
    // The angle is measured the short way through 0, so it is 20 and not 340.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 0, 10), Quaternion::Euler(0, 0, 350)), 20.0f, 1e-2f);
}

TEST(QuaternionTest, NormalizingAZeroQuaternionGivesTheIdentity) {
    // A zero quaternion has no length to divide by, so the identity stands in.
    EXPECT_EQ(Quaternion(0, 0, 0, 0).normalized(), Quaternion::identity());
    EXPECT_EQ(Quaternion(0, 0, 0, 2).normalized(), Quaternion::identity());
    Quaternion q(0, 3, 0, 3);
    q.Normalize();
    EXPECT_EQ(q, Quaternion::Euler(0, 90, 0));
    // The quaternion is read without being normalized first, so eulerAngles must not depend on
    // unit length.
    EXPECT_TRUE(SameAngles(Quaternion(0, 3, 0, 3).eulerAngles(), Vector3(0, 90, 0), 1e-3f));
    Quaternion set;
    set.SetEulerAngles(Vector3(0, -90, 0));
    EXPECT_TRUE(SameAngles(set.eulerAngles(), Vector3(0, 270, 0), 1e-3f));
}

}  // namespace
