// Scalar helpers: constants, rounding, wrapping of angles and ranges, damping.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/Mathf.h"

namespace {

using engine::Mathf;

// Pins the scalar math helpers to exact values at the places where implementations tend to differ:
// halves, negative input, signed zero, NaN, integer overflow, wrap-around and equal range ends.
// Most tests are tables or single calls on pure functions. SmoothDamp is the exception, because
// the caller carries its velocity from one call to the next, so it is run over many simulated
// frames.
TEST(MathfTest, AngleConstantsAreTheEnginesFloatsBitForBit) {
    // Checked at compile time, so these constants must stay constexpr. The order of operations
    // matters, because a rearranged float expression may round to a neighbouring value.
    static_assert(Mathf::Deg2Rad == Mathf::PI * 2.0f / 360.0f);
    static_assert(Mathf::Rad2Deg == 1.0f / Mathf::Deg2Rad);
    static_assert(Mathf::PI == static_cast<float>(3.14159265358979323846));
    EXPECT_EQ(Mathf::Deg2Rad, 0.0174532924f);
    EXPECT_EQ(Mathf::Rad2Deg, 57.2957802f);
    EXPECT_EQ(Mathf::Epsilon, 1.401298E-45f);
    EXPECT_TRUE(std::isinf(Mathf::Infinity) && Mathf::Infinity > 0.0f);
}

TEST(MathfTest, RoundSendsHalvesToTheEvenNeighbour) {
    // 0.49999997f and 8388609.0f catch rounding done as floor(x + 0.5): in float the sum itself
    // rounds up, giving 1 and 8388610.
    const struct {
        float value;
        float rounded;
    } cases[] = {
        {0.5f, 0.0f},   {1.5f, 2.0f},   {2.5f, 2.0f},        {3.5f, 4.0f},
        {-0.5f, 0.0f},  {-1.5f, -2.0f}, {-2.5f, -2.0f},      {2.4f, 2.0f},
        {2.6f, 3.0f},   {-2.6f, -3.0f}, {0.49999997f, 0.0f}, {8388609.0f, 8388609.0f},
        {1e20f, 1e20f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Mathf::Round(c.value), c.rounded) << c.value;
        // Leaves out 1e20, whose cast to int would be undefined behaviour.
        if (std::abs(c.rounded) < 1e9f) {
            EXPECT_EQ(Mathf::RoundToInt(c.value), static_cast<int>(c.rounded)) << c.value;
        }
    }
}

TEST(MathfTest, ToIntConversionsRoundTheirWayAndNeverOverflow) {
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
    EXPECT_EQ(Mathf::FloorToInt(2.999f), 2);
    EXPECT_EQ(Mathf::CeilToInt(2.001f), 3);
    // One value stands for every unrepresentable result: too large, too small and NaN alike.
    const int sentinel = std::numeric_limits<int>::min();  // what the scripting runtime gives on desktop
    EXPECT_EQ(Mathf::RoundToInt(3e9f), sentinel);
    EXPECT_EQ(Mathf::FloorToInt(-3e9f), sentinel);
    EXPECT_EQ(Mathf::CeilToInt(std::numeric_limits<float>::quiet_NaN()), sentinel);
}

TEST(MathfTest, SignClampAndMinMax) {
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    // Negative zero counts as positive, so Sign cannot simply copy the sign bit.
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-3.0f), -1.0f);
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
    EXPECT_EQ(Mathf::Clamp(-1.5f, -1.0f, 1.0f), -1.0f);
    EXPECT_EQ(Mathf::Clamp(0.25f, 0, 1), 0.25f);  // mixed int/float arguments take the float overload
    EXPECT_EQ(Mathf::Max(0, 0.5f), 0.5f);
    EXPECT_EQ(Mathf::Min(2, -7), -7);
    EXPECT_EQ(Mathf::Clamp01(1.5f), 1.0f);
    EXPECT_EQ(Mathf::Abs(-0.0f), 0.0f);
    // The comparison above cannot tell -0 from 0, so the sign bit is checked on its own.
    EXPECT_FALSE(std::signbit(Mathf::Abs(-0.0f)));
}

TEST(MathfTest, RepeatWrapsIntoZeroToLength) {
    // The result comes from rounding the quotient down, not towards zero: -725 / 360 floors to -3,
    // and -725 + 1080 = 355, where fmod would give -5. Reaching the length exactly wraps to 0.
    const struct {
        float t, length, expected;
    } cases[] = {
        {370.0f, 360.0f, 10.0f}, {-10.0f, 360.0f, 350.0f}, {720.0f, 360.0f, 0.0f}, {3.0f, 3.0f, 0.0f},
        {-0.5f, 2.0f, 1.5f},     {2.5f, 1.0f, 0.5f},       {0.0f, 5.0f, 0.0f},     {-725.0f, 360.0f, 355.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Mathf::Repeat(c.t, c.length), c.expected) << c.t << " " << c.length;
}

TEST(MathfTest, PingPongGoesUpAndBackDown) {
    // The cycle is twice the length. With length 2, t = 3 is on the way down and gives 4 - 3 = 1;
    // t = -1 first wraps to 3 and gives 1 too.
    const struct {
        float t, length, expected;
    } cases[] = {
        {0.0f, 2.0f, 0.0f}, {1.0f, 2.0f, 1.0f}, {2.0f, 2.0f, 2.0f},  {3.0f, 2.0f, 1.0f},
        {4.0f, 2.0f, 0.0f}, {5.0f, 2.0f, 1.0f}, {-1.0f, 2.0f, 1.0f}, {2.5f, 1.0f, 0.5f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Mathf::PingPong(c.t, c.length), c.expected) << c.t;
}

TEST(MathfTest, DeltaAngleIsTheShortestSignedTurn) {
    // Results lie above -180 and up to 180 inclusive, so a half turn is positive whichever way it
    // was asked for. From 0 to 190 the short way is 190 - 360 = -170.
    const struct {
        float current, target, expected;
    } cases[] = {
        {10.0f, 350.0f, -20.0f}, {350.0f, 10.0f, 20.0f},  {1080.0f, 90.0f, 90.0f}, {0.0f, 180.0f, 180.0f},
        {0.0f, -180.0f, 180.0f}, {0.0f, 190.0f, -170.0f}, {-90.0f, 90.0f, 180.0f}, {45.0f, 45.0f, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(Mathf::DeltaAngle(c.current, c.target), c.expected)
            << c.current << " -> " << c.target;
    }
}

TEST(MathfTest, AngleInterpolationTakesTheShortWayWithoutWrapping) {
    // The turn from 350 to 10 is +20, and half of it is added to the start: 360, not 0.
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(10.0f, 350.0f, 0.5f), 0.0f);
    // t = 2 is clamped to 1, so the result stops at the target.
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(0.0f, 90.0f, 2.0f), 90.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f);
    // The step of 50 exceeds the gap of 20, so the target comes back as it was passed in: 10, not
    // 370.
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 50.0f), 10.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    // The step is a magnitude; its direction comes from the target, and an oversized step lands
    // exactly on it.
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, -10.0f, 30.0f), -10.0f);
}

TEST(MathfTest, LerpFamilyClampsWhereTheNameSaysSo) {
    EXPECT_FLOAT_EQ(Mathf::Lerp(2.0f, 4.0f, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(Mathf::Lerp(2.0f, 4.0f, 3.0f), 4.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(2.0f, 4.0f, 3.0f), 8.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 3.5f), 0.75f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 9.0f), 1.0f);
    // An empty range must give 0 and not the NaN of 0 / 0.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(5.0f, 5.0f, 5.0f), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 0.5f), 5.0f);
    // 3t^2 - 2t^3 at t = 0.25 is 0.1875 - 0.03125 = 0.15625, times the range of 10.
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 0.25f), 1.5625f);
}

TEST(MathfTest, ApproximatelyIsRelativeToTheLargerMagnitude) {
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0000001f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
    // A tolerance of about a millionth of the larger value fits these pairs: near 1e6 it is about
    // 1, so a gap of 0.5 passes and 2 does not.
    EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(Mathf::Approximately(1e6f, 1e6f + 2.0f));
    // A relative tolerance alone would shrink to zero here, so a tiny absolute allowance is needed
    // as well.
    EXPECT_TRUE(Mathf::Approximately(0.0f, 1e-45f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-30f));
}

TEST(MathfTest, PowersOfTwoUseTheEnginesBitRules) {
    // Zero counts as a power of two and maps to itself. The closest power is the nearer neighbour:
    // 19 is 3 from 16 and 13 from 32. A tie goes up, as 3 gives 4. 1 << 30 is the largest power an
    // int can hold.
    const struct {
        int value;
        bool isPower;
        int next, closest;
    } cases[] = {
        {0, true, 0, 0},        {1, true, 1, 1},
        {2, true, 2, 2},        {3, false, 4, 4},
        {7, false, 8, 8},       {19, false, 32, 16},
        {139, false, 256, 128}, {256, true, 256, 256},
        {100, false, 128, 128}, {1 << 30, true, 1 << 30, 1 << 30},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Mathf::IsPowerOfTwo(c.value), c.isPower) << c.value;
        EXPECT_EQ(Mathf::NextPowerOfTwo(c.value), c.next) << c.value;
        EXPECT_EQ(Mathf::ClosestPowerOfTwo(c.value), c.closest) << c.value;
    }
}

TEST(MathfTest, SmoothDampReachesTheTargetWithoutOvershootAndHonoursTheSpeedLimit) {
    const float dt = 1.0f / 60.0f;
    float current = 0.0f, velocity = 0.0f, previous = 0.0f;
    for (int frame = 0; frame < 300; ++frame) {
        // Velocity is read and updated by each call, so the same variable has to be passed back
        // every frame.
        current = Mathf::SmoothDamp(current, 10.0f, velocity, 0.3f, Mathf::Infinity, dt);
        // The approach must never step backwards; together with the upper bound this rules out any
        // swing around the target.
        ASSERT_GE(current, previous);
        ASSERT_LE(current, 10.0f);
        previous = current;
    }
    EXPECT_NEAR(current, 10.0f, 1e-3f);
    EXPECT_NEAR(velocity, 0.0f, 1e-2f);

    current = 0.0f, velocity = 0.0f;
    for (int frame = 0; frame < 60; ++frame)
        current = Mathf::SmoothDamp(current, 10.0f, velocity, 0.3f, 2.0f, dt);
    EXPECT_LE(current, 2.0f + 1e-3f);  // one second at 2 units per second at most
    // The lower bound that follows matters too: the limit should cap the speed, not slow the
    // motion far below it.
    EXPECT_GT(current, 1.5f);

    velocity = 0.0f;  // a paused frame changes nothing, even at the target
    // With a time step of zero, a velocity worked out as distance over time would be 0 / 0, so
    // this case must leave both position and velocity untouched.
    EXPECT_EQ(Mathf::SmoothDamp(10.0f, 10.0f, velocity, 0.3f, Mathf::Infinity, 0.0f), 10.0f);
    EXPECT_EQ(velocity, 0.0f);
}

}  // namespace
