/*
 * Pins the exact output of the URL string helpers, mostly through tables of input and expected
 * text, with the input printed beside a mismatch.
 */
#include "engine/web/Url.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(UrlTest, PercentEncodeKeepsOnlyUnreservedCharacters) {
    // Escapes are upper-case hex, one per byte, so the two-byte é becomes %C3%A9. The last row
    // gives its length because a plain literal would end at the NUL.
    const struct {
        std::string_view in;
        bool keepSlash;
        std::string_view out;
    } cases[] = {
        {"AZaz09-._~", false, "AZaz09-._~"},
        {"", false, ""},
        {"a b", false, "a%20b"},
        {"?&=+#%", false, "%3F%26%3D%2B%23%25"},
        {"dir/file name.png", false, "dir%2Ffile%20name.png"},
        {"dir/file name.png", true, "dir/file%20name.png"},
        {"\xC3\xA9", false, "%C3%A9"},
        {std::string_view("\0\xFF", 2), false, "%00%FF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentEncode(c.in, c.keepSlash), c.out) << c.in;
    }
}

TEST(UrlTest, PercentDecodeUndoesEscapesAndKeepsMalformedOnes) {
    // Hex digits count in either case and a plus sign stays a plus. After a malformed escape
    // decoding carries on, so %zz%41 gives %zzA.
    const struct {
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {"a%20b", "a b"},   {"%c3%A9", "\xC3\xA9"}, {"100%", "100%"}, {"%4", "%4"},
        {"%zz%41", "%zzA"}, {"a+b", "a+b"},         {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentDecode(c.in), c.out) << c.in;
    }

    std::string everyByte;
    // The counter is an int because an unsigned char would wrap to 0 before reaching 256.
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    EXPECT_EQ(PercentDecode(PercentEncode(everyByte)), everyByte);
}

TEST(UrlTest, BuildQueryEncodesKeysAndValues) {
    EXPECT_EQ(BuildQuery({}), "");
    // An empty value still gets its equals sign.
    EXPECT_EQ(BuildQuery({{"auth", "a/b=c"}, {"print", "silent"}, {"x y", ""}}),
              "auth=a%2Fb%3Dc&print=silent&x%20y=");
}

TEST(UrlTest, RedactUrlDropsQueryFragmentAndUserInfo) {
    // An @ counts as the end of user info only before the path, so /mail@host is left whole.
    const struct {
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {"https://db.example/items.json?auth=TOKEN", "https://db.example/items.json"},
        {"https://db.example?auth=TOKEN", "https://db.example"},
        {"https://db.example/a#frag", "https://db.example/a"},
        {"https://user:pw@db.example:8443/a?x=1", "https://db.example:8443/a"},
        {"http://db.example/mail@host", "http://db.example/mail@host"},
        {"http://127.0.0.1:9000/plain", "http://127.0.0.1:9000/plain"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RedactUrl(c.in), c.out) << c.in;
    }
}

}  // namespace
}  // namespace engine
