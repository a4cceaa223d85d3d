// No wrong outlines: a find is compared with the frame pixel by pixel before it is reported, and a tracked
// target that stops looking like itself is dropped.

#include "ArFixture.h"
#include "sdk/ar/Recognizer.h"
#include "sdk/ar/Tracker.h"

#include <algorithm>

namespace sdk::ar::testing {
namespace {

class PhotometricCheckTest : public ArTest {
protected:
    // `base` with every column from `from` on (a share of the width) taken from `other`.
    static GrayImage Spliced(const GrayImage& base, const GrayImage& other, float from) {
        GrayImage out = base;
        for (int y = 0; y < out.height; ++y)
            for (int x = int(float(out.width) * from); x < out.width; ++x) out.at(x, y) = other.at(x, y);
        return out;
    }
};

TEST_F(PhotometricCheckTest, AFindReportsHowWellItsPixelsAgreeAndIsRejectedWhenMostDoNot) {
    // Left 40% of target 3, the rest another picture: its features match target 3 but most of the picture
    // under the outline is not target 3.
    const GrayImage shown = Spliced(Target(3), MakeTargetImage(901, kTargetWidth, kTargetHeight), 0.4f);
    // 40% of it hidden, at one side, as by someone standing in front.
    const GrayImage covered = Spliced(Target(3), MakeTargetImage(902, kTargetWidth, kTargetHeight), 0.6f);
    const Homography h = ViewHomography({2.0f, 10, 5, 0, 0}, kCamera, kTargetWidth, kTargetHeight);
    struct Case {
        const char* what;
        GrayImage picture;
        bool reported;
        float agreement;  // at least, when reported
    } cases[] = {{"the target itself", Target(3), true, 0.9f},
                 {"40% of it covered", covered, true, 0.45f},
                 {"most of it another picture", shown, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const View view = Render(c.picture, MakeBackground(5), h, 5);
        Recognizer recognizer(Database());
        RecognitionStats stats;
        const auto found = recognizer.Recognize(view.frame, {}, &stats);
        const auto it =
            std::find_if(found.begin(), found.end(), [](const auto& d) { return d.name == TargetName(3); });
        EXPECT_EQ(it != found.end(), c.reported);
        if (it != found.end()) {
            EXPECT_GT(it->agreement, c.agreement);
            EXPECT_LT(MaxCornerError(it->corners, view.corners), 3.0f);
        } else {
            const bool checked =
                std::any_of(stats.rejections.begin(), stats.rejections.end(), [](const auto& r) {
                    return r.find("photometric check") != std::string::npos ||
                           r.find("cover too little") != std::string::npos;
                });
            EXPECT_TRUE(checked) << "rejected by the pixel comparison or the inliers' coverage";
        }
    }
}

TEST_F(PhotometricCheckTest, OfTwoTargetsSharingMostOfAPictureOnlyTheOneShownIsReported) {
    // The look-alike is the shown picture with its right quarter replaced: its features match the shown one
    // and most of its cells agree with it, but the two cannot both be where the view shows one.
    TargetDatabase db;
    ASSERT_TRUE(db.Add("shown", Target(3), 0.4f));
    ASSERT_TRUE(db.Add("look-alike",
                       Spliced(Target(3), MakeTargetImage(903, kTargetWidth, kTargetHeight), 0.75f), 0.4f));
    for (int k = 10; k < 14; ++k) ASSERT_TRUE(db.Add(TargetName(k), Target(k), 0.4f));
    const Homography h = ViewHomography({2.0f, 10, 5, 0, 0}, kCamera, kTargetWidth, kTargetHeight);
    const View view = Render(Target(3), MakeBackground(6), h, 6);
    Recognizer recognizer(db);
    RecognitionStats stats;
    const auto found = recognizer.Recognize(view.frame, {}, &stats);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "shown");
    EXPECT_LT(MaxCornerError(found[0].corners, view.corners), 3.0f);
}

TEST_F(PhotometricCheckTest, ATrackedTargetMostlyCoveredByAnotherPictureIsDroppedWithinAFewFrames) {
    Tracker tracker(Database());
    const int k = 7;
    const Homography h = ViewHomography({2.0f, 15, 5, 0, 0}, kCamera, kTargetWidth, kTargetHeight);
    for (int f = 0; f < 5; ++f) {
        const auto result =
            tracker.Update(Render(Target(k), MakeBackground(2), h, std::uint32_t(f + 1)).frame);
        ASSERT_EQ(result.size(), 1u) << "frame " << f;
    }
    // A poster hung over all but the target's left fifth: what is left still lines up, but the outline no
    // longer holds the target.
    const GrayImage covered = Spliced(Target(k), MakeTargetImage(902, kTargetWidth, kTargetHeight), 0.2f);
    int lostAfter = -1;
    for (int f = 1; f <= 10 && lostAfter < 0; ++f) {
        for (const auto& t :
             tracker.Update(Render(covered, MakeBackground(2), h, std::uint32_t(100 + f)).frame)) {
            if (t.name == TargetName(k) && t.state == TrackingState::Lost) lostAfter = f;
        }
    }
    EXPECT_GT(lostAfter, 0) << "never dropped";
    EXPECT_LE(lostAfter, Database().options().trackCheckFailures);
}

}  // namespace
}  // namespace sdk::ar::testing
