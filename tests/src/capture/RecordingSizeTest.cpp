// The recording size rule: screens within 1080x1920 keep their size; larger ones are scaled by the
// ratio test, the computed side rounded half to even and made even.

#include "capture/RecordingSize.h"

#include <gtest/gtest.h>

namespace {

using vellora::ComputeRecordingSize;

TEST(RecordingSizeTest, TheTableOfScreens) {
    struct Case {
        int screenW, screenH, wantW, wantH;
        const char* why;
    };
    const Case cases[] = {
        {1440, 3200, 1080, 2400, "tall (2.222): 1080 wide"},
        {1600, 2560, 1200, 1920, "wide (1.6): 1920 high"},
        {720, 1280, 720, 1280, "within the largest size: unchanged"},
        {1080, 1920, 1080, 1920, "the largest size itself: unchanged"},
        // 3554 / 2000 is exactly the separating ratio: the 1080-wide branch (1.777 x 1080 = 1919.16 ->
        // 1919 -> 1918); the other branch would give 1080x1920.
        {2000, 3554, 1080, 1918, "ratio exactly 1.777: the width-1080 branch"},
        {1100, 1900, 1112, 1920, "only wider than 1080: 1920 high"},
        {1440, 2960, 1080, 2220, "2.0556 x 1080 = 2220.0"},
        {1080, 2340, 1080, 2340, "taller only: scaled to 1080 wide, 2340 stays"},
        {541, 961, 540, 960, "an odd window loses a pixel to stay encodable"},
    };
    for (const Case& c : cases) {
        const vellora::RecordingSize size = ComputeRecordingSize(c.screenW, c.screenH);
        EXPECT_EQ(size.width, c.wantW) << c.why;
        EXPECT_EQ(size.height, c.wantH) << c.why;
        EXPECT_EQ(size.width % 2, 0) << c.why;
        EXPECT_EQ(size.height % 2, 0) << c.why;
    }
}

TEST(RecordingSizeTest, TheComputedSideIsRoundedThenMadeEven) {
    // 1920 / 1.4995 = 1280.4 -> 1280; 1920 / 1.5005 = 1279.6 -> 1280; 1920 / 1.5015 = 1278.7 -> 1279 -> 1278.
    EXPECT_EQ(ComputeRecordingSize(2000, 2999).width, 1280);
    EXPECT_EQ(ComputeRecordingSize(2000, 3001).width, 1280);
    EXPECT_EQ(ComputeRecordingSize(2000, 3003).width, 1278);
    EXPECT_EQ(ComputeRecordingSize(2000, 3003).height, 1920);
}

}  // namespace
