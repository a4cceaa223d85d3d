// Steep views: with affine-simulated views of each target, a marker seen far off axis is found.

#include "ArFixture.h"
#include "sdk/ar/Recognizer.h"

namespace sdk::ar::testing {
namespace {

TEST(SteepView, SimulatedViewsFindAMarkerSeenFarOffAxisWithCornersWithinThreePixels) {
    for (const bool simulated : {true, false}) {
        SCOPED_TRACE(simulated ? "simulated views" : "no simulated views");
        TrackingOptions options;
        options.simulatedTilt = simulated ? 2.0f : 1.0f;
        TargetDatabase db(options);
        for (std::uint32_t k = 1; k <= 5; ++k)
            ASSERT_TRUE(
                db.Add("t" + std::to_string(k), MakeTargetImage(k, kTargetWidth, kTargetHeight), 0.4f));
        // Turned 70 degrees about the vertical axis.
        const View view =
            Render(MakeTargetImage(2, kTargetWidth, kTargetHeight), MakeBackground(6),
                   ViewHomography({1.6f, 70, 0, 0, 0}, kCamera, kTargetWidth, kTargetHeight), 6, 2.0f);
        Recognizer recognizer(db);
        const auto found = recognizer.Recognize(view.frame);
        if (!simulated) {
            EXPECT_TRUE(found.empty()) << "the case needs the simulated views";
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].name, "t2");
        EXPECT_LT(MaxCornerError(found[0].corners, view.corners), 3.0f);
    }
}

}  // namespace
}  // namespace sdk::ar::testing
