// The default text of the math types: the scripting runtime's fixed-point rules (7 significant digits, halves
// away from zero, no "-0"), which differ from printf's.

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "engine/math/Math.h"
#include "engine/math/detail/NumberFormat.h"

namespace {

using namespace engine;

// Pins the exact text that numbers and math types turn into, character by character. A value is
// first cut to seven significant digits and only then rounded to the requested decimals, and this
// double rounding is what separates the results from printf's. The later tests build on that:
// vectors, quaternions, colors and matrices apply the same rules to their float components, and
// streaming gives the same text as ToString().
TEST(MathTextTest, FixedPointFollowsTheRuntimeNotPrintf) {
    // Traced for 2.675f: the stored float is about 2.67499995, seven digits make it 2.675000, and
    // the half then goes up to 2.68; rounding the stored value directly would give 2.67. Likewise
    // 123456789.0f keeps only 1234568 and is filled up with zeros.
    const struct {
        float value;
        int decimals;
        const char* text;
    } cases[] = {
        {1.0f, 2, "1.00"},
        {-0.005f, 2, "-0.01"},  // the float is -0.00499999988, but 7 digits read -0.005000000
        {0.005f, 2, "0.01"},
        {-0.004f, 2, "0.00"},  // rounds to zero: no sign
        {-0.0f, 2, "0.00"},
        {1.005f, 2, "1.01"},
        {2.675f, 2, "2.68"},
        {0.125f, 2, "0.13"},  // halves go away from zero
        {-0.125f, 2, "-0.13"},
        {0.3f, 5, "0.30000"},
        {0.1f, 9, "0.100000000"},  // digits past the seventh are zeros
        {123456789.0f, 2, "123456800.00"},
        {1e10f, 1, "10000000000.0"},
        {999.9995f, 2, "1000.00"},
        {9999999.0f, 0, "9999999"},
        {0.5f, 0, "1"},
        {-1234.5678f, 3, "-1234.568"},
        {1e-7f, 2, "0.00"},
        {std::numeric_limits<float>::infinity(), 2, "Infinity"},
        {-std::numeric_limits<float>::infinity(), 2, "-Infinity"},
        {std::numeric_limits<float>::quiet_NaN(), 2, "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(detail::FormatFixed(c.value, c.decimals), c.text) << c.value;
}

TEST(MathTextTest, EachTypePrintsInItsDefaultForm) {
    EXPECT_EQ(Vector3(1.0f, 2.0f, 3.0f).ToString(), "(1.00, 2.00, 3.00)");
    // Signs are settled per component after rounding: -0.005 keeps its minus as -0.01.
    EXPECT_EQ(Vector3(-0.005f, 0.004f, -1.0f).ToString(), "(-0.01, 0.00, -1.00)");
    // The argument replaces the default of two decimals.
    EXPECT_EQ(Vector3(1.0f, 2.0f, 3.0f).ToString(3), "(1.000, 2.000, 3.000)");
    EXPECT_EQ(Vector2(1.0f, 2.0f).ToString(), "(1.00, 2.00)");
    EXPECT_EQ(Vector4(1.0f, 2.0f, 3.0f, 4.0f).ToString(), "(1.00, 2.00, 3.00, 4.00)");
    EXPECT_EQ(Quaternion::identity().ToString(), "(0.00000, 0.00000, 0.00000, 1.00000)");
    // A 90 degree turn about y holds the sine and cosine of the half angle, 45 degrees, both
    // 0.70711; w is printed last.
    EXPECT_EQ(Quaternion::Euler(0.0f, 90.0f, 0.0f).ToString(), "(0.00000, 0.70711, 0.00000, 0.70711)");
    EXPECT_EQ(Color::red().ToString(), "RGBA(1.000, 0.000, 0.000, 1.000)");
    EXPECT_EQ(Color32(255, 128, 0, 51).ToString(), "RGBA(255, 128, 0, 51)");
    // Printed row by row, so the translation appears as the last entry of the first three lines.
    // The final row ends with a newline as well.
    EXPECT_EQ(Matrix4x4::Translate(Vector3(1.0f, 2.0f, 3.0f)).ToString(),
              "1.00000\t0.00000\t0.00000\t1.00000\n"
              "0.00000\t1.00000\t0.00000\t2.00000\n"
              "0.00000\t0.00000\t1.00000\t3.00000\n"
              "0.00000\t0.00000\t0.00000\t1.00000\n");
}

TEST(MathTextTest, StreamsWriteTheDefaultForm) {
    std::ostringstream out;
    out << Vector3(1.0f, 2.0f, 3.0f) << ' ' << Vector2(0.5f, 0.25f) << ' ' << Color::clear();
    // Each type keeps its own number of decimals within one stream: two for vectors, three for
    // colors.
    EXPECT_EQ(out.str(), "(1.00, 2.00, 3.00) (0.50, 0.25) RGBA(0.000, 0.000, 0.000, 0.000)");
}

}  // namespace
