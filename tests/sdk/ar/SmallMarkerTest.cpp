// Markers small on screen (below the target's coarsest features) are found by the enlarged second search.

#include <filesystem>

#include "ArFixture.h"
#include "engine/io/Files.h"
#include "engine/rendering/Texture2D.h"
#include "sdk/ar/Recognizer.h"

namespace sdk::ar::testing {
namespace {

// Builds small databases from packaged marker photos, shows one marker at about 71 px wide, and
// runs the same search with and without enlargement. The run without it must find nothing, which
// proves that the view is small enough to depend on the enlarged search. A photo that can't be
// read or decoded becomes an empty image, which the test catches through valid() before adding it.
GrayImage SampleMarker(const std::string& name) {
    const auto bytes = engine::ReadFileBytes(std::filesystem::path(VELLORA_SAMPLE_DATA_DIR) /
                                             "packaged/TargetImage" / (name + ".jpg"));
    engine::Texture2D texture(0, 0);
    if (!bytes || !texture.LoadImage(*bytes)) return {};
    return GrayImage::FromTexture(texture);
}

TEST(SmallMarker, AMarkerAboutSeventyPixelsWideInTheMiddleIsFoundOnlyWithTheEnlargedSearch) {
    const char* names[] = {"m-bs-01", "m-bs-03", "m-bs-04", "m-bs-05", "m-bs-08"};
    for (const bool enlarged : {true, false}) {
        SCOPED_TRACE(enlarged ? "enlarged search" : "no enlarged search");
        TrackingOptions options;
        // A factor of 1 leaves the frame at its own size, so the second search gains nothing.
        if (!enlarged) options.upscaleFactor = 1;
        TargetDatabase db(options);
        for (const char* name : names) {
            const GrayImage image = SampleMarker(name);
            ASSERT_TRUE(image.valid()) << name;
            ASSERT_TRUE(db.Add(name, image, 0.4f));
        }
        // The third marker, m-bs-04, is shown while the other four stay in the database as wrong
        // answers to choose from.
        const GrayImage shown = SampleMarker(names[2]);
        // 500 px focal length, 7 marker widths away: about 71 px wide.
        const View view =
            Render(shown, MakeBackground(3),
                   ViewHomography({7.0f, 10, 5, 0, 0}, kCamera, shown.width, shown.height), 3, 1.0f, false);
        Recognizer recognizer(db);
        const auto found = recognizer.Recognize(view.frame);
        if (!enlarged) {
            // A find here would mean the marker is too large on screen to test the enlargement.
            EXPECT_TRUE(found.empty()) << "the case needs the enlarged search";
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].name, names[2]);
        EXPECT_LT(MaxCornerError(found[0].corners, view.corners), 3.0f);
    }
}

}  // namespace
}  // namespace sdk::ar::testing
