// The marker quality score: plainly good pictures score high with no advice, plainly bad ones low with the
// advice that names what is wrong.

#include "ArFixture.h"
#include "sdk/ar/MarkerQuality.h"

#include <algorithm>

namespace sdk::ar::testing {
namespace {

bool Advises(const MarkerQuality& q, const std::string& what) {
    return std::any_of(q.advice.begin(), q.advice.end(),
                       [&](const std::string& a) { return a.rfind(what, 0) == 0; });
}

GrayImage Tiled(const GrayImage& source, int tile, int width, int height) {
    GrayImage out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.at(x, y) = source.at(x % tile, y % tile);
    return out;
}

TEST(MarkerQuality, GoodPicturesScoreHighAndBadOnesLowWithTheAdviceThatNamesWhy) {
    const GrayImage rich = MakeTargetImage(11, 480, 360);
    GrayImage corner(480, 360, 128);  // texture in the top-left eighth only
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) corner.at(x, y) = rich.at(x, y);
    GrayImage faint = rich;  // the same picture at a twentieth of its contrast
    for (auto& v : faint.bytes) v = std::uint8_t(120 + v / 20);
    struct Case {
        const char* what;
        GrayImage image;
        const char* advice;  // nullptr: a good marker
    } cases[] = {
        {"rich texture", rich, nullptr},
        {"another rich texture", MakeTargetImage(12, 400, 300), nullptr},
        {"plain grey", GrayImage(480, 360, 128), "too few features"},
        {"texture in one corner", corner, "features clustered"},
        {"one small patch tiled", Tiled(rich, 32, 480, 360), "repetitive texture"},
        {"faint", faint, "low contrast"},
        {"tiny", MakeTargetImage(13, 120, 90), "too small"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MarkerQuality q = AssessMarker(c.image);
        if (!c.advice) {
            EXPECT_GE(q.score, 70);
            EXPECT_TRUE(q.advice.empty()) << q.advice.front();
        } else {
            EXPECT_LT(q.score, 50);
            EXPECT_TRUE(Advises(q, c.advice));
        }
    }
    EXPECT_EQ(AssessMarker(GrayImage{}).score, 0);
}

}  // namespace
}  // namespace sdk::ar::testing
