// Colors: constants, arithmetic, byte conversion with the engine's rounding, HSV.

#include <gtest/gtest.h>

#include "engine/math/Color.h"

namespace {

using engine::Color;
using engine::Color32;

// Compares color values with hand-worked results: constants and per-channel arithmetic, conversion
// between float and byte channels, and conversion between RGB and HSV. The conversions are
// table-driven and also run backwards, so a change to one direction shows up as a broken round
// trip. Rounding is the delicate part, since float-to-byte conversion and byte interpolation treat
// a half differently.
TEST(ColorTest, DefaultIsClearAndThreeChannelsAreOpaque) {
    EXPECT_EQ(Color(), Color::clear());
    EXPECT_EQ(Color(0.2f, 0.4f, 0.6f).a, 1.0f);
    EXPECT_EQ(Color::yellow(), Color(1.0f, 0.92156863f, 0.015686275f, 1.0f));  // not pure yellow
    EXPECT_EQ(Color::grey(), Color::gray());
    // Alpha adds up like the other channels: three opaque colors give 3, and taking away 2 brings
    // it back to 1.
    EXPECT_EQ(Color::red() + Color::green() + Color::blue() - Color(0, 0, 0, 2), Color::white());
}

TEST(ColorTest, ArithmeticIsPerChannel) {
    EXPECT_EQ(Color(0.5f, 1.0f, 0.2f, 1.0f) * Color(0.5f, 0.5f, 1.0f, 0.5f), Color(0.25f, 0.5f, 0.2f, 0.5f));
    EXPECT_EQ(Color::white() * 0.5f, Color(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(0.5f * Color::white(), Color::white() / 2.0f);
    // Black is opaque, so alpha stays 1 while the other channels move a quarter of the way.
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 0.25f), Color(0.25f, 0.25f, 0.25f, 1.0f));
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 4.0f), Color::white());
    // Without clamping, t = 3 goes past the end: 3 * 0.1 = 0.3 in each channel.
    EXPECT_EQ(Color::LerpUnclamped(Color::clear(), Color(0.1f, 0.1f, 0.1f, 0.1f), 3.0f),
              Color(0.3f, 0.3f, 0.3f, 0.3f));
    EXPECT_FLOAT_EQ(Color(1.0f, 1.0f, 1.0f).grayscale(), 1.0f);
    EXPECT_FLOAT_EQ(Color(0.2f, 0.9f, 0.4f).maxColorComponent(), 0.9f);
}

TEST(ColorTest, BytesClampAndRoundHalvesToEven) {
    // Channels are clamped to 0..1, scaled by 255 and rounded, halves to even: 2.5 gives 2, while
    // 3.5 gives 4.
    const struct {
        float channel;
        std::uint8_t byte;
    } cases[] = {
        {0.0f, 0},          {1.0f, 255},        {2.0f, 255},        {-1.0f, 0},    {0.2f, 51},
        {0.5f, 128},  // 127.5: the even neighbour
        {0.5f / 255.0f, 0}, {2.5f / 255.0f, 2}, {3.5f / 255.0f, 4}, {0.999f, 255}, {0.001f, 0},
    };
    for (const auto& c : cases) {
        const Color32 bytes = Color(c.channel, c.channel, c.channel, c.channel);
        EXPECT_EQ(bytes.r, c.byte) << c.channel;
        EXPECT_EQ(bytes.a, c.byte) << c.channel;
    }
    const Color back = Color32(255, 128, 0, 51);
    EXPECT_EQ(back, Color(1.0f, 128.0f / 255.0f, 0.0f, 0.2f));
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end.
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        ASSERT_EQ(Color32(Color(Color32(b, b, b, b))), Color32(b, b, b, b)) << byte;
    }
    // Byte interpolation cuts the fraction off: halfway to 255 is 127.5 and gives 127, where the
    // conversion from Color gives 128.
    EXPECT_EQ(Color32::Lerp(Color32(0, 0, 0, 0), Color32(255, 100, 10, 255), 0.5f), Color32(127, 50, 5, 127));
}

TEST(ColorTest, HsvRoundTripsAndNamesTheHues) {
    // Hue is a fraction of a full turn. For (0.2, 0.4, 0.3) green is largest and the spread is
    // 0.2, so h = (2 + (0.3 - 0.2) / 0.2) / 6 = 5/12, s = 0.2 / 0.4 and v = 0.4. Greys have no hue
    // and report 0.
    const struct {
        Color rgb;
        float h, s, v;
    } cases[] = {
        {Color::red(), 0.0f, 1.0f, 1.0f},
        {Color::green(), 1.0f / 3.0f, 1.0f, 1.0f},
        {Color::blue(), 2.0f / 3.0f, 1.0f, 1.0f},
        {Color::cyan(), 0.5f, 1.0f, 1.0f},
        {Color::magenta(), 5.0f / 6.0f, 1.0f, 1.0f},
        {Color::gray(), 0.0f, 0.0f, 0.5f},
        {Color::black(), 0.0f, 0.0f, 0.0f},
        {Color(0.2f, 0.4f, 0.3f), 5.0f / 12.0f, 0.5f, 0.4f},
    };
    for (const auto& c : cases) {
        // Starting at -1, outside the valid range, exposes an output that was never written.
        float h = -1, s = -1, v = -1;
        Color::RGBToHSV(c.rgb, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-6f) << c.rgb;
        EXPECT_NEAR(s, c.s, 1e-6f) << c.rgb;
        EXPECT_NEAR(v, c.v, 1e-6f) << c.rgb;
        EXPECT_EQ(Color::HSVToRGB(c.h, c.s, c.v), c.rgb);
    }
    EXPECT_EQ(Color::HSVToRGB(0.0f, 1.0f, 2.0f), Color(2.0f, 0.0f, 0.0f));  // HDR by default
    EXPECT_EQ(Color::HSVToRGB(0.0f, 1.0f, 2.0f, false), Color::red());
}

}  // namespace
