// Texture2D: PNG and JPEG in and out through the real codecs, pixel order, refusal of damaged files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/rendering/Texture2D.h"

namespace {

using engine::Color32;
using engine::Texture2D;
using engine::TextureFormat;

// Written by hand (not by our encoder): 3x2 RGBA, top row red, green, blue; bottom row
// (10, 20, 30, 40), transparent white, half-transparent black.
const char kKnownPng[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x03\x00\x00\x00\x02\x08\x06"
    "\x00\x00\x00\x9d\x74\x66\x1a\x00\x00\x00\x1c\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x0c\x19\xfe"
    "\xff\x67\xe0\x12\x91\xd3\xf8\x0f\xa4\x81\xa0\x01\x00\x8a\xfb\x09\xdc\x71\x08\x55\x2f\x00\x00\x00\x00\x49"
    "\x45\x4e\x44\xae\x42\x60\x82";
// The length is passed explicitly because the data contains zero bytes, where a constructor given
// only a pointer would stop. The minus one leaves out the terminator that the compiler adds to the
// literal.
const std::string knownPng(kKnownPng, sizeof kKnownPng - 1);

// Every pixel different, alpha included, so a swapped channel or a flipped row shows.
Texture2D Pattern(int width, int height, TextureFormat format) {
    Texture2D texture(width, height, format);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red depends only on x and green only on y, so the pair identifies a pixel at the
            // sizes used here. At (16, 8) the channels are 128, 128, 183 and 680 % 256 = 168.
            // Beyond 32 columns or 16 rows the eight-bit casts would make red or green repeat.
            texture.SetPixel(x, y,
                             Color32(static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 16),
                                     static_cast<std::uint8_t>(255 - x * 4 - y),
                                     static_cast<std::uint8_t>((x * 37 + y * 11) % 256)));
        }
    }
    return texture;
}

TEST(Texture2DTest, AKnownPngReadsTopRowFirstWithItsAlpha) {
    // Starting at 1x1 means the size checks below pass only if loading replaces the dimensions
    // too.
    Texture2D texture(1, 1);
    ASSERT_TRUE(texture.LoadImage(knownPng));
    EXPECT_EQ(texture.width(), 3);
    EXPECT_EQ(texture.height(), 2);
    EXPECT_EQ(texture.format(), TextureFormat::RGBA32);
    EXPECT_EQ(texture.GetPixel(0, 0), Color32(255, 0, 0, 255));
    EXPECT_EQ(texture.GetPixel(1, 0), Color32(0, 255, 0, 255));
    EXPECT_EQ(texture.GetPixel(2, 0), Color32(0, 0, 255, 255));
    EXPECT_EQ(texture.GetPixel(0, 1), Color32(10, 20, 30, 40));
    EXPECT_EQ(texture.GetPixel(1, 1), Color32(255, 255, 255, 0));
    EXPECT_EQ(texture.GetPixel(2, 1), Color32(0, 0, 0, 128));
    // The raw bytes follow the same order: row 1 starts at 3 pixels * 4 bytes.
    const auto& raw = texture.GetRawTextureData();
    // The size must hold before the iterators below are formed, since stepping past the end of a
    // vector is undefined. 3 * 2 pixels at 4 bytes make 24.
    ASSERT_EQ(raw.size(), 24u);
    EXPECT_EQ(std::vector<std::uint8_t>(raw.begin() + 12, raw.begin() + 16),
              (std::vector<std::uint8_t>{10, 20, 30, 40}));
}

TEST(Texture2DTest, PngRoundTripIsExactInBothFormats) {
    for (TextureFormat format : {TextureFormat::RGBA32, TextureFormat::RGB24}) {
        SCOPED_TRACE(engine::ToString(format));
        // At a width of 17 an RGB24 row takes 51 bytes, not a multiple of four, so row padding
        // left in the data would break the raw comparison.
        const Texture2D original = Pattern(17, 9, format);
        const std::string png = original.EncodeToPNG();
        ASSERT_FALSE(png.empty());
        // The target starts empty, so its size and format can only come from the file. An RGB24
        // source must come back as RGB24, not widened with an alpha channel.
        Texture2D decoded(0, 0);
        ASSERT_TRUE(decoded.LoadImage(png));
        EXPECT_EQ(decoded.width(), 17);
        EXPECT_EQ(decoded.height(), 9);
        EXPECT_EQ(decoded.format(), format);
        EXPECT_EQ(decoded.GetRawTextureData(), original.GetRawTextureData());
    }
}

TEST(Texture2DTest, JpegRoundTripIsCloseAndOpaque) {
    // A smooth image: JPEG's error there stays small at a high quality.
    Texture2D original(32, 24, TextureFormat::RGBA32);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x) {
            // None of the casts wraps: red ends at 248, green at 230, and blue stays between 59
            // and 190. A wrap would put a hard edge in the image and raise the JPEG error. The
            // alpha of 90 is there to be lost, as JPEG stores none.
            original.SetPixel(x, y,
                              Color32(static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 10),
                                      static_cast<std::uint8_t>(128 + x * 2 - y * 3), 90));
        }
    }
    const std::string jpeg = original.EncodeToJPG(95);
    ASSERT_GT(jpeg.size(), 3u);
    EXPECT_EQ(jpeg.substr(0, 3), std::string("\xff\xd8\xff", 3));
    Texture2D decoded(0, 0);
    ASSERT_TRUE(decoded.LoadImage(jpeg));
    ASSERT_EQ(decoded.width(), 32);
    ASSERT_EQ(decoded.height(), 24);
    EXPECT_EQ(decoded.format(), TextureFormat::RGB24);
    int worst = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x) {
            const Color32 a = original.GetPixel(x, y);
            const Color32 b = decoded.GetPixel(x, y);
            // One running maximum over three channels and all pixels gives a single bound to
            // check. Alpha is left out because it is meant to change, from 90 to 255.
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            EXPECT_EQ(b.a, 255);
        }
    }
    EXPECT_LE(worst, 10);
    // A lower quality gives a smaller file: the setting reaches the encoder.
    EXPECT_LT(original.EncodeToJPG(5).size(), jpeg.size());
}

TEST(Texture2DTest, DamagedOrForeignBytesAreRefusedAndTheTextureStaysAsItWas) {
    const std::string jpeg = Pattern(16, 16, TextureFormat::RGB24).EncodeToJPG();
    std::string corruptPng = knownPng;
    // The PNG signature takes 8 bytes and the header chunk 25, and the next chunk's length and
    // type another 8, so its data starts at offset 41 and 45 is the fifth data byte. XOR with a
    // nonzero value is certain to change it.
    corruptPng[45] = static_cast<char>(corruptPng[45] ^ 0x55);  // inside the IDAT data: its checksum fails
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"text", "<html>not found</html>"},
        {"png signature only", knownPng.substr(0, 8)},
        {"png cut short", knownPng.substr(0, knownPng.size() / 2)},
        {"png corrupted", corruptPng},
        {"jpeg cut short", jpeg.substr(0, jpeg.size() / 2)},
        {"bmp", std::string("BM\x3a\x00\x00\x00", 6) + std::string(52, '\0')},
    };
    const Texture2D before = Pattern(4, 3, TextureFormat::RGBA32);
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        // A fresh copy for each case keeps a failure in one from spreading to the next. Besides
        // the return value, size, format and pixels are compared, because a decoder may read a
        // valid header before it meets the damage.
        Texture2D texture = before;
        EXPECT_FALSE(texture.LoadImage(bytes));
        EXPECT_EQ(texture.width(), 4);
        EXPECT_EQ(texture.height(), 3);
        EXPECT_EQ(texture.format(), TextureFormat::RGBA32);
        EXPECT_EQ(texture.GetRawTextureData(), before.GetRawTextureData());
    }
}

TEST(Texture2DTest, PixelAccessClampsReadsAndIgnoresWritesOutside) {
    Texture2D texture(2, 2, TextureFormat::RGB24, "swatch");
    EXPECT_EQ(texture.name(), "swatch");
    texture.SetPixel(1, 1, Color32(1, 2, 3, 4));
    texture.SetPixel(2, 0, Color32(9, 9, 9, 9));  // outside: ignored
    texture.SetPixel(-1, 0, Color32(9, 9, 9, 9));
    EXPECT_EQ(texture.GetPixel(1, 1), Color32(1, 2, 3, 255));  // RGB24 reads opaque
    EXPECT_EQ(texture.GetPixel(5, 7), Color32(1, 2, 3, 255));  // clamped to the corner
    // Had writes been clamped as reads are, the one at (-1, 0) would have landed here as 9, 9, 9.
    // Black also shows that a new texture starts zeroed.
    EXPECT_EQ(texture.GetPixel(0, 0), Color32(0, 0, 0, 255));

    // The colour count must match the pixel count: three are refused for a 2x2 texture, four are
    // taken.
    EXPECT_FALSE(texture.SetPixels32(std::vector<Color32>(3)));
    EXPECT_TRUE(texture.SetPixels32({{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}}));
    EXPECT_EQ(texture.GetPixels32()[2], Color32(3, 3, 3, 255));
    EXPECT_EQ(texture.GetPixel(0, 1), Color32(3, 3, 3, 255));  // the third colour starts the second row

    // RGB24 needs 2 * 2 * 3 = 12 bytes, so five are refused and the buffer keeps its length.
    EXPECT_FALSE(texture.LoadRawTextureData(std::vector<std::uint8_t>(5)));
    EXPECT_EQ(texture.GetRawTextureData().size(), 12u);

    // A negative side and one above kMaxSize are both refused, and the old width afterwards shows
    // that neither call took partial effect.
    EXPECT_FALSE(texture.Reinitialize(-1, 4));
    EXPECT_FALSE(texture.Resize(Texture2D::kMaxSize + 1, 1));
    EXPECT_EQ(texture.width(), 2);
    ASSERT_TRUE(texture.Reinitialize(3, 1, TextureFormat::RGBA32));
    // 3 * 1 pixels at 4 bytes is again 12, the same length as before, so the zeros show that the
    // old colours were cleared and not just kept in a buffer that happened to fit.
    EXPECT_EQ(texture.GetRawTextureData(), std::vector<std::uint8_t>(12, 0));
    texture.Apply();

    // An empty texture has no corner to clamp to, so a read gives the default colour, and both
    // encoders report failure with an empty string.
    const Texture2D empty(0, 0);
    EXPECT_EQ(empty.GetPixel(0, 0), Color32());
    EXPECT_TRUE(empty.EncodeToPNG().empty());
    EXPECT_TRUE(empty.EncodeToJPG().empty());
}

}  // namespace
