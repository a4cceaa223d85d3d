// The target database: what it refuses, removal, and adds from several threads at once.

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "SyntheticView.h"
#include "engine/rendering/Texture2D.h"
#include "sdk/ar/Recognizer.h"
#include "sdk/ar/TargetDatabase.h"

namespace sdk::ar::testing {
namespace {

// Checks what a TargetDatabase accepts and stores, and how a Recognizer built on it follows later
// changes. The recognizer is created once and then used across removals and adds, so it has to see
// the database as it is at each call. Adds may run on other threads while recognition goes on, and
// ids must stay distinct. The last test covers the conversion from texture to grey that target
// images can come from.
TEST(TargetDatabase, RefusesTargetsItCannotTrackWithAReason) {
    TargetDatabase db;
    ASSERT_TRUE(db.Add("a", MakeTargetImage(1), 1.0f));
    struct Case {
        const char* what;
        std::string name;
        GrayImage image;
        float width;
    } cases[] = {
        {"empty image", "b", GrayImage{}, 1.0f},
        {"short pixel buffer", "b",
         [] {
             // Dropping one byte leaves the buffer one short of what the 10 x 10 size promises, so
             // reading the last pixel would run past its end.
             GrayImage g(10, 10);
             g.bytes.pop_back();
             return g;
         }(),
         1.0f},
        {"zero width", "b", MakeTargetImage(2), 0.0f},
        {"duplicate name", "a", MakeTargetImage(2), 1.0f},
        {"plain grey", "b", GrayImage(400, 300, 128), 1.0f},
    };
    for (const auto& c : cases) {
        const auto added = db.Add(c.name, c.image, c.width);
        EXPECT_FALSE(added) << c.what;
        EXPECT_FALSE(added.error.message.empty()) << c.what;
    }
    // Only "a" from the start remains: a refused add must leave nothing behind, and the refused
    // duplicate must not replace it.
    EXPECT_EQ(db.size(), 1);
}

TEST(TargetDatabase, KeepsTheImageSizeAndPhysicalSize) {
    TargetDatabase db;
    const auto id = db.Add("big", MakeTargetImage(4, 1200, 800), 0.6f);
    ASSERT_TRUE(id) << id.error;
    const auto info = db.Find(*id);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->imageWidth, 1200);
    EXPECT_EQ(info->imageHeight, 800);
    // The height follows from the image's shape: 0.6 * 800 / 1200 = 0.4.
    EXPECT_FLOAT_EQ(info->physicalHeight(), 0.4f);
    EXPECT_GT(info->features, 100);
}

TEST(TargetDatabase, RemovedTargetsAreNoLongerRecognised) {
    TargetDatabase db;
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(db.Add("t" + std::to_string(k), MakeTargetImage(std::uint32_t(k)), 1.0f));
    const CameraIntrinsics camera{500, 500, 320, 240};
    const auto frame =
        Render(MakeTargetImage(2), MakeBackground(1), ViewHomography({2.0f}, camera, 400, 300), 1).frame;
    Recognizer recognizer(db);
    // Has to succeed first, or the empty result after the removal would prove nothing.
    ASSERT_EQ(recognizer.Recognize(frame).size(), 1u);

    EXPECT_TRUE(db.Remove("t2"));
    // The name is already gone, so a second removal reports false.
    EXPECT_FALSE(db.Remove("t2"));
    EXPECT_TRUE(recognizer.Recognize(frame).empty());
    EXPECT_EQ(db.size(), 2);
    // The freed slot is reused without confusing the index.
    const auto again = db.Add("t2-again", MakeTargetImage(2), 1.0f);
    ASSERT_TRUE(again);
    const auto found = recognizer.Recognize(frame);
    ASSERT_EQ(found.size(), 1u);
    // The same picture must now answer to its new name; an index entry left from the removed
    // target could give the old one or none.
    EXPECT_EQ(found[0].name, "t2-again");
}

TEST(TargetDatabase, AddsFromSeveralThreadsWhileRecognising) {
    TargetDatabase db;
    ASSERT_TRUE(db.Add("first", MakeTargetImage(50), 1.0f));
    const CameraIntrinsics camera{500, 500, 320, 240};
    const auto frame =
        Render(MakeTargetImage(50), MakeBackground(2), ViewHomography({2.0f}, camera, 400, 300), 2).frame;
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&db, w] {
            // Names and seeds differ for every add: 60 + w * 3 + k runs from 60 to 71 over the
            // four threads, so none is refused as a duplicate name.
            for (int k = 0; k < 3; ++k)
                db.Add("w" + std::to_string(w) + "-" + std::to_string(k),
                       MakeTargetImage(std::uint32_t(60 + w * 3 + k)), 1.0f);
        });
    }
    Recognizer recognizer(db);
    // The workers may have added any number of targets by now; "first" must be the single find at
    // each stage.
    for (int i = 0; i < 3; ++i) {
        const auto found = recognizer.Recognize(frame);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].name, "first");
    }
    // Joining comes before counting, since the total of 1 + 4 * 3 = 13 holds only once every add
    // has finished.
    for (auto& t : workers) t.join();
    EXPECT_EQ(db.size(), 13);
    std::set<int> ids;
    for (const auto& t : db.Targets()) ids.insert(t.id);
    // A set drops repeats, so 13 ids means no two adds were given the same one.
    EXPECT_EQ(ids.size(), 13u);
}

TEST(GrayImage, ConvertsTexturesToLuma) {
    engine::Texture2D texture(2, 1, engine::TextureFormat::RGB24);
    texture.SetPixel(0, 0, {255, 255, 255, 255});
    texture.SetPixel(1, 0, {0, 255, 0, 255});
    const GrayImage gray = GrayImage::FromTexture(texture);
    ASSERT_TRUE(gray.valid());
    EXPECT_EQ(gray.at(0, 0), 255);
    // Green weighs 0.587 in luma: 0.587 * 255 is about 149.7, and the tolerance of 1 allows either
    // rounding.
    EXPECT_NEAR(gray.at(1, 0), 150, 1);
    EXPECT_FALSE(GrayImage::FromTexture(engine::Texture2D(0, 0)).valid());
}

}  // namespace
}  // namespace sdk::ar::testing
