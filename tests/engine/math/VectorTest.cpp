// Vector2/3/4: approximate equality, lengths, the left-handed cross product and the geometric helpers.

#include <gtest/gtest.h>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace {

using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

TEST(VectorTest, EqualityToleratesASquaredDistanceBelowOneTenBillionth) {
    const Vector3 a(1.0f, 2.0f, 3.0f);
    // The gap of 0.000009 squares to 8.1e-11, just under the limit of 1e-10, while 0.000011
    // squares to 1.21e-10, just over it. Because of this tolerance, EXPECT_EQ on vectors in these
    // tests means close, not identical bits.
    EXPECT_EQ(a, Vector3(1.0f, 2.0f, 3.000009f));
    EXPECT_NE(a, Vector3(1.0f, 2.0f, 3.000011f));
    EXPECT_NE(a, Vector3(1.0f, 2.0f, 3.0001f));
    EXPECT_EQ(Vector2(1.0f, 2.0f), Vector2(1.000009f, 2.0f));
    EXPECT_NE(Vector2(1.0f, 2.0f), Vector2(1.000011f, 2.0f));
    EXPECT_EQ(Vector4(1.0f, 2.0f, 3.0f, 4.0f), Vector4(1.0f, 2.0f, 3.0f, 4.000009f));
    EXPECT_NE(Vector4(1.0f, 2.0f, 3.0f, 4.0f), Vector4(1.0f, 2.0f, 3.0f, 4.0001f));
}

TEST(VectorTest, ConstantsDescribeALeftHandedYUpFrame) {
    // The three products follow the cycle right, up, forward. Swapping the operands of any one of
    // them flips the sign, so up x right would give back.
    EXPECT_EQ(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
    EXPECT_EQ(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
    EXPECT_EQ(Vector3::Cross(Vector3::forward(), Vector3::right()), Vector3::up());
    EXPECT_EQ(-Vector3::forward(), Vector3::back());
    EXPECT_EQ(-Vector3::right(), Vector3::left());
    EXPECT_EQ(-Vector3::up(), Vector3::down());
    EXPECT_EQ(Vector3::one() - Vector3::one(), Vector3::zero());
    EXPECT_EQ(Vector2::up() + Vector2::right(), Vector2::one());
    EXPECT_EQ(Vector3(), Vector3::zero());
}

TEST(VectorTest, ArithmeticAndIndexing) {
    Vector3 v(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(v * 2.0f, Vector3(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(2.0f * v, Vector3(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(v / 2.0f, Vector3(0.5f, 1.0f, 1.5f));
    v += Vector3::one();
    v -= Vector3(0.0f, 0.0f, 4.0f);
    v *= 3.0f;
    v /= 2.0f;
    // Step by step: (2, 3, 4), then (2, 3, 0), then (6, 9, 0), then (3, 4.5, 0).
    EXPECT_EQ(v, Vector3(3.0f, 4.5f, 0.0f));
    v[2] = 7.0f;
    EXPECT_EQ(v[0], 3.0f);
    EXPECT_EQ(v.z, 7.0f);
    // Multiplying two vectors works component by component; it is not a dot product.
    EXPECT_EQ(Vector2(1.0f, 2.0f) * Vector2(3.0f, 4.0f), Vector2(3.0f, 8.0f));
    EXPECT_EQ(Vector3(1, 2), Vector3(1.0f, 2.0f, 0.0f));
}

TEST(VectorTest, NormalizingATinyVectorGivesZero) {
    EXPECT_FLOAT_EQ(Vector3(3.0f, 0.0f, 4.0f).magnitude(), 5.0f);
    EXPECT_FLOAT_EQ(Vector3(3.0f, 0.0f, 4.0f).sqrMagnitude(), 25.0f);
    EXPECT_EQ(Vector3(3.0f, 0.0f, 4.0f).normalized(), Vector3(0.6f, 0.0f, 0.8f));
    EXPECT_EQ(Vector3(2e-5f, 0.0f, 0.0f).normalized(), Vector3::right());
    // Below a cut-off length, which lies between 9e-6 and 2e-5, the result is zero, not a unit
    // vector. This keeps a vector that is mostly rounding error from becoming a full-length
    // direction.
    EXPECT_EQ(Vector3(9e-6f, 0.0f, 0.0f).normalized(), Vector3::zero());
    Vector2 flat(0.0f, -8.0f);
    flat.Normalize();
    EXPECT_EQ(flat, Vector2::down());
    EXPECT_EQ(Vector4(1e-6f, 0.0f, 0.0f, 0.0f).normalized(), Vector4::zero());
    // The w component counts towards the length like the others.
    EXPECT_EQ(Vector4(0.0f, 0.0f, 0.0f, 2.0f).normalized(), Vector4(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST(VectorTest, AnglesAreDegreesAndSignedByTheAxis) {
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::right(), Vector3::up()), 90.0f);
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::right(), Vector3(-2.0f, 0.0f, 0.0f)), 180.0f);
    // A zero vector has no direction, and the angle is then 0 rather than NaN.
    EXPECT_FLOAT_EQ(Vector3::Angle(Vector3::zero(), Vector3::up()), 0.0f);
    EXPECT_NEAR(Vector3::Angle(Vector3(1.0f, 1.0f, 0.0f), Vector3::right()), 45.0f, 1e-4f);
    // Turning forward to right about up is positive, as AngleAxis(+90, up) does.
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f);
    // The sign tells on which side of the axis the cross product of from and to falls. Forward x
    // left points down, against the up axis, so the angle is negative.
    EXPECT_FLOAT_EQ(Vector3::SignedAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90.0f);
    // In two dimensions there is no axis to pass, and counter-clockwise, from x towards y, is
    // positive.
    EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90.0f);
    EXPECT_FLOAT_EQ(Vector2::SignedAngle(Vector2::up(), Vector2::right()), -90.0f);
}

TEST(VectorTest, ProjectionsReflectionAndClamping) {
    const Vector3 v(1.0f, 1.0f, 0.0f);
    // The vector projected onto is five units long, and the result does not depend on that length.
    EXPECT_EQ(Vector3::Project(v, Vector3(5.0f, 0.0f, 0.0f)), Vector3::right());
    EXPECT_EQ(Vector3::Project(v, Vector3::zero()), Vector3::zero());
    EXPECT_EQ(Vector3::ProjectOnPlane(v, Vector3::up()), Vector3::right());
    // A zero normal describes no plane, so the vector comes back unchanged. This fits the line for
    // Project above: what is taken away is zero.
    EXPECT_EQ(Vector3::ProjectOnPlane(v, Vector3::zero()), v);
    EXPECT_EQ(Vector3::Reflect(Vector3(1.0f, -1.0f, 0.0f), Vector3::up()), v);
    EXPECT_EQ(Vector2::Reflect(Vector2(1.0f, -1.0f), Vector2::up()), Vector2(1.0f, 1.0f));
    // The length is 5, so clamping to 2.5 halves each component. A limit above the length, as
    // below, leaves the vector alone and does not stretch it.
    EXPECT_EQ(Vector3::ClampMagnitude(Vector3(3.0f, 0.0f, 4.0f), 2.5f), Vector3(1.5f, 0.0f, 2.0f));
    EXPECT_EQ(Vector3::ClampMagnitude(Vector3(3.0f, 0.0f, 4.0f), 6.0f), Vector3(3.0f, 0.0f, 4.0f));
    EXPECT_EQ(Vector2::Perpendicular(Vector2::right()), Vector2::up());
}

TEST(VectorTest, InterpolationAndStepping) {
    const Vector3 a(0.0f, 0.0f, 0.0f), b(10.0f, 0.0f, -10.0f);
    EXPECT_EQ(Vector3::Lerp(a, b, 0.25f), Vector3(2.5f, 0.0f, -2.5f));
    EXPECT_EQ(Vector3::Lerp(a, b, 2.0f), b);
    EXPECT_EQ(Vector3::LerpUnclamped(a, b, 2.0f), Vector3(20.0f, 0.0f, -20.0f));
    // The last argument is a distance, not a fraction as in Lerp. A step longer than the way left,
    // as below, ends on the target.
    EXPECT_EQ(Vector3::MoveTowards(a, Vector3(10.0f, 0.0f, 0.0f), 3.0f), Vector3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(Vector3::MoveTowards(a, b, 100.0f), b);
    EXPECT_EQ(Vector2::MoveTowards(Vector2::zero(), Vector2(0.0f, 4.0f), 1.0f), Vector2::up());
    EXPECT_FLOAT_EQ(Vector3::Distance(Vector3(1.0f, 2.0f, 3.0f), Vector3(4.0f, 6.0f, 3.0f)), 5.0f);
    EXPECT_EQ(Vector3::Scale(Vector3(1.0f, 2.0f, 3.0f), Vector3(2.0f, 0.5f, -1.0f)),
              Vector3(2.0f, 1.0f, -3.0f));
    EXPECT_EQ(Vector3::Min(Vector3(1.0f, 5.0f, -2.0f), Vector3(3.0f, 0.0f, -1.0f)),
              Vector3(1.0f, 0.0f, -2.0f));
    EXPECT_EQ(Vector3::Max(Vector3(1.0f, 5.0f, -2.0f), Vector3(3.0f, 0.0f, -1.0f)),
              Vector3(3.0f, 5.0f, -1.0f));
    EXPECT_FLOAT_EQ(Vector3::Dot(Vector3(1.0f, 2.0f, 3.0f), Vector3(4.0f, -5.0f, 6.0f)), 12.0f);
}

TEST(VectorTest, SmoothDampStopsAtTheTarget) {
    // Velocity is declared outside the loop because it carries the motion from one frame to the
    // next; resetting it each time would restart the movement.
    Vector3 current, velocity;
    const Vector3 target(3.0f, -4.0f, 0.0f);
    // 300 frames of 1/60 s make 5 seconds, 25 times the smoothing time of 0.2, which is ample time
    // to settle.
    for (int frame = 0; frame < 300; ++frame) {
        current = Vector3::SmoothDamp(current, target, velocity, 0.2f, engine::Mathf::Infinity, 1.0f / 60.0f);
        // The target lies 5 units from the start, so a greater distance on any frame would mean
        // that the motion overshot. The small extra allows for rounding.
        ASSERT_LE(Vector3::Distance(Vector3::zero(), current), 5.0f + 1e-4f);
    }
    EXPECT_EQ(current, target);
}

TEST(VectorTest, ConversionsDropOrZeroTheMissingComponents) {
    EXPECT_EQ(Vector3(Vector2(1.0f, 2.0f)), Vector3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(Vector3(Vector2(1.0f, 2.0f), 5.0f), Vector3(1.0f, 2.0f, 5.0f));
    EXPECT_EQ(static_cast<Vector2>(Vector3(1.0f, 2.0f, 3.0f)), Vector2(1.0f, 2.0f));
    // Without an explicit w a Vector3 widens with w = 0, so a matrix would not translate it. A
    // point needs the w = 1 given in the next line.
    EXPECT_EQ(Vector4(Vector3(1.0f, 2.0f, 3.0f)), Vector4(1.0f, 2.0f, 3.0f, 0.0f));
    EXPECT_EQ(Vector4(Vector3(1.0f, 2.0f, 3.0f), 1.0f), Vector4(1.0f, 2.0f, 3.0f, 1.0f));
    // The cast just drops w and does not divide by it, so the 4 leaves x, y and z as they were.
    EXPECT_EQ(static_cast<Vector3>(Vector4(1.0f, 2.0f, 3.0f, 4.0f)), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(static_cast<Vector2>(Vector4(1.0f, 2.0f, 3.0f, 4.0f)), Vector2(1.0f, 2.0f));
    EXPECT_EQ(Vector4(Vector2(1.0f, 2.0f)), Vector4(1.0f, 2.0f, 0.0f, 0.0f));
}

}  // namespace
