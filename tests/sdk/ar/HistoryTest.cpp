// What one frame shows is found in that frame whatever the recogniser saw before: the real photo pair box /
// box_in_scene (OpenCV's sample data), and small markers anywhere in the frame.

#include <filesystem>

#include "ArFixture.h"
#include "SamplePhotos.h"
#include "sdk/ar/Recognizer.h"

namespace sdk::ar::testing {
namespace {

// box.png in box_in_scene.png by SIFT, ratio test and RANSAC (2 px): box's corners TL, TR, BR, BL.
const Quad kBoxInScene{{{118.84f, 160.92f}, {284.71f, 175.13f}, {267.98f, 298.63f}, {89.45f, 272.62f}}};

const Detection* FindNamed(const std::vector<Detection>& found, const std::string& name) {
    for (const auto& d : found)
        if (d.name == name) return &d;
    return nullptr;
}

TEST_F(ArTest, TheBoxInItsSceneIsFoundTheSameByAFreshRecogniserAndOneThatRanManyFrames) {
    const GrayImage box = ReadImage(kPhotos / "box.png");
    const GrayImage scene = ReadImage(kPhotos / "box_in_scene.png");
    if (!box.valid() || !scene.valid()) GTEST_SKIP() << "needs OpenCV's sample photos (Debian opencv-doc)";
    TargetDatabase db;
    ASSERT_TRUE(db.Add("box", box, 0.3f));
    for (int k = 0; k < 6; ++k) ASSERT_TRUE(db.Add(TargetName(k), Target(k), 0.4f));

    Recognizer fresh(db);
    const auto first = fresh.Recognize(scene);
    const Detection* expected = FindNamed(first, "box");
    ASSERT_NE(expected, nullptr);
    EXPECT_LT(MaxCornerError(expected->corners, kBoxInScene), 3.0f);

    // The other recogniser sees frames with nothing, with other targets and with the box, in turn; every
    // time it is shown the scene it reports what the fresh one did.
    Recognizer used(db);
    const GrayImage empty = MakeBackground(11);
    for (int round = 0; round < 7; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int k = 0; k <= round % 3; ++k)
            used.Recognize(k % 2 ? empty : ViewOf(k, {2.0f, 10, 5}, 3).frame);
        const auto again = used.Recognize(scene);
        const Detection* d = FindNamed(again, "box");
        ASSERT_NE(d, nullptr);
        EXPECT_LT(MaxCornerError(d->corners, expected->corners), 1e-3f);
    }
}

// A marker about 70 px wide (below the target's coarsest features) in the middle of the frame and near each
// of its corners: a fresh recogniser and one that ran other frames before report the same, and most places
// are found.
TEST_F(ArTest, ASmallMarkerIsFoundOrNotTheSameWhateverRanBefore) {
    const float distance = 7.0f;  // 500 px focal length: about 71 px wide
    const float reachX = 0.95f * distance * 320 / 500 - 0.5f, reachY = 0.95f * distance * 240 / 500 - 0.5f;
    const std::pair<float, float> places[] = {
        {0, 0}, {-reachX, -reachY}, {reachX, -reachY}, {-reachX, reachY}, {reachX, reachY}};
    const GrayImage other = ViewOf(5, {1.5f, 0, 0}, 9).frame;
    Recognizer used(Database());
    int found = 0;
    std::uint32_t seed = 20;
    for (const auto& [x, y] : places) {
        SCOPED_TRACE("offset " + std::to_string(x) + ", " + std::to_string(y));
        const View view = ViewOf(0, {distance, 5, 5, x, y}, seed++);
        Recognizer fresh(Database());
        const auto first = fresh.Recognize(view.frame);
        const Detection* d = FindNamed(first, TargetName(0));
        if (d && MaxCornerError(d->corners, view.corners) < 3.0f) ++found;
        // One recogniser over all the places, with a different number of frames before each.
        for (int k = 0; k <= int(seed % 3); ++k) used.Recognize(k % 2 ? view.frame : other);
        const auto again = used.Recognize(view.frame);
        ASSERT_EQ(again.size(), first.size());
        for (std::size_t i = 0; i < again.size(); ++i) {
            EXPECT_EQ(again[i].name, first[i].name);
            EXPECT_LT(MaxCornerError(again[i].corners, first[i].corners), 1e-3f);
        }
    }
    EXPECT_GE(found, 3);
}

}  // namespace
}  // namespace sdk::ar::testing
