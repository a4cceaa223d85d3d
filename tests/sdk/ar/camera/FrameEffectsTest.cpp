// Frame effects on plain images, and how a schedule varies them over time.

#include <gtest/gtest.h>

#include <cmath>

#include "CameraTestScenes.h"

namespace sdk::ar::testing {
namespace {

// Stripes across the motion fade; stripes along it stay as they were.
TEST(FrameEffects, MotionBlurSmearsAlongItsDirectionOnly) {
    // Bands are 4 px wide, so a full period is 8 px, the same as the blur length used below. An
    // average over one whole period is (40 + 200) / 2 = 120 wherever it starts, which is why the
    // contrast should all but vanish.
    const auto stripes = [](bool vertical) {
        GrayImage image(160, 120);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) image.at(x, y) = ((vertical ? x : y) / 4) % 2 ? 200 : 40;
        return image;
    };
    struct Case {
        float angle;
        bool alongX;
    };
    for (const Case c : {Case{0, true}, Case{90, false}}) {
        SCOPED_TRACE(c.angle);
        FrameEffects blur;
        blur.blurLength = 8;
        blur.blurAngleDegrees = c.angle;
        GrayImage across = stripes(c.alongX), along = stripes(!c.alongX);
        const double before = GradientEnergy(across, c.alongX);
        // Apply works in place, so the comparison needs a copy taken first.
        const GrayImage untouched = along;
        blur.Apply(across, nullptr, 1);
        blur.Apply(along, nullptr, 1);
        EXPECT_LT(GradientEnergy(across, c.alongX), 0.05 * before);
        // Exact equality: averaging equal pixels must round back to the same byte, at the image
        // borders as well.
        EXPECT_EQ(along.bytes, untouched.bytes);
    }
    // On a natural image too, though less cleanly.
    GrayImage image = MakeTargetImage(5, 320, 240);
    const double energy = GradientEnergy(image, true);
    FrameEffects blur;
    blur.blurLength = 8;
    blur.Apply(image, nullptr, 1);
    EXPECT_LT(GradientEnergy(image, true), 0.3 * energy);
}

TEST(FrameEffects, ExposureMapsMidGrey) {
    struct Case {
        float gain, gamma;
        int expected;
    };
    // Mid grey is 128 / 255 = 0.502. Gamma 2 squares it to 0.252, or 64; gamma 0.5 takes the root,
    // 0.709, or 181. Gain 1.5 gives 192, and gain 3 would give 384, so it has to clip at 255
    // instead of wrapping. No case changes both values, so their order is not pinned here.
    for (const Case c :
         {Case{1, 2, 64}, Case{1, 0.5f, 181}, Case{1.5f, 1, 192}, Case{3, 1, 255}, Case{1, 1, 128}}) {
        SCOPED_TRACE(std::to_string(c.gain) + " " + std::to_string(c.gamma));
        GrayImage image(8, 8, 128);
        FrameEffects exposure;
        exposure.gain = c.gain;
        exposure.gamma = c.gamma;
        exposure.Apply(image, nullptr, 1);
        EXPECT_EQ(image.at(3, 3), c.expected);
    }
}

TEST(FrameEffects, NoiseHasItsSigmaAndComesFromTheSeed) {
    const auto noisy = [](std::uint64_t seed) {
        GrayImage image(200, 200, 128);
        FrameEffects noise;
        noise.noiseSigma = 6;
        noise.Apply(image, nullptr, seed);
        return image;
    };
    const GrayImage a = noisy(1);
    double sum = 0, squares = 0;
    for (auto v : a.bytes) {
        sum += v - 128.0;
        squares += (v - 128.0) * (v - 128.0);
    }
    const double n = double(a.bytes.size());
    // With 40000 pixels the mean has a standard error of 6 / 200 = 0.03, so 0.1 is a little over
    // three of them. Starting from 128, sigma 6 stays far from 0 and 255, so clipping does not
    // skew either figure.
    EXPECT_NEAR(sum / n, 0, 0.1);
    EXPECT_NEAR(std::sqrt(squares / n), 6, 0.2);
    EXPECT_EQ(a.bytes, noisy(1).bytes);
    EXPECT_NE(a.bytes, noisy(2).bytes);
}

TEST(FrameEffects, ColourFramesGetTheEffectsAndTheImageBecomesTheirLuma) {
    // The image starts black, so the expected luma of about 62 can only have come from the halved
    // colours.
    GrayImage image(16, 16, 0);
    std::vector<std::uint8_t> rgb(16 * 16 * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 200;
        rgb[i + 1] = 100;
        rgb[i + 2] = 50;
    }
    FrameEffects exposure;
    exposure.gain = 0.5f;
    exposure.Apply(image, &rgb, 1);
    EXPECT_EQ(rgb[0], 100);
    EXPECT_EQ(rgb[1], 50);
    EXPECT_NEAR(image.at(5, 5), 0.299 * 100 + 0.587 * 50 + 0.114 * 25, 1.0);
}

TEST(FrameEffects, ScheduleEasesKeysAndLetsRangesOverride) {
    FrameEffects clean, noisy, grey;
    noisy.noiseSigma = 10;
    noisy.occlusions = {{"t", 0.5f, OcclusionSide::Left}};
    // A zero share for the same target and side gives the other key's occlusion a partner to ease
    // from.
    clean.occlusions = {{"t", 0.0f, OcclusionSide::Left}};
    grey.gamma = 2;
    EffectSchedule schedule;
    // Keys go in out of time order on purpose. Before the first key its value holds, after the
    // last key the last value does, and At(3) is halfway between 2 and 4.
    schedule.AddKey(4, noisy);
    schedule.AddKey(2, clean);
    EXPECT_FLOAT_EQ(schedule.At(0).noiseSigma, 0);
    EXPECT_FLOAT_EQ(schedule.At(3).noiseSigma, 5);
    ASSERT_EQ(schedule.At(3).occlusions.size(), 1u);
    EXPECT_FLOAT_EQ(schedule.At(3).occlusions[0].share, 0.25f);  // paired occlusions ease
    EXPECT_FLOAT_EQ(schedule.At(10).noiseSigma, 10);

    schedule.AddRange(2.5, 3.5, grey);
    FrameEffects darker = grey;
    darker.gamma = 1.5f;
    schedule.AddRange(3, 4, darker);
    EXPECT_FLOAT_EQ(schedule.At(2.7).gamma, 2);
    EXPECT_FLOAT_EQ(schedule.At(3.2).gamma, 1.5f);  // the later range wins
    // A range replaces the eased keys as a whole: they alone would give 0.6 * 10 = 6 here.
    EXPECT_FLOAT_EQ(schedule.At(3.2).noiseSigma, 0);
    EXPECT_FLOAT_EQ(schedule.At(4).noiseSigma, 10);  // ranges end before `to`
    EXPECT_TRUE(EffectSchedule().At(1) == FrameEffects{});
}

}  // namespace
}  // namespace sdk::ar::testing
