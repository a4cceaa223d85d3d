// Hostile input that once crashed or stalled the emulator: JSON nested hundreds of thousands deep in every
// body it parses, compressed bodies, oversized headers, slow clients, spooled resumable uploads, growth of
// the users file.

#include "EmulatorFixture.h"

#include "sdk/cloud/emulator/detail/Codec.h"

#include <functional>

namespace sdk::cloud::emulator_testing {
namespace {

// Checks the limit on JSON nesting twice: directly, through the function that counts brackets, and
// over HTTP against a running emulator. The HTTP test sends a table of requests with deep JSON in
// their bodies, then two requests whose token carries it, and expects an ordinary error status for
// each. Since one emulator serves the whole test, a crash in one case would show in the sign-up
// that follows it. The test ends by reading the emulator's storage and database to show that the
// refused requests left nothing behind.
class EmulatorHardening : public EmulatorTest {};

// The brackets balance, so Nested(2) is "[[]]" and a parser can object only to the depth, not to
// the syntax.
std::string Nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

std::string Base64UrlOf(std::string_view text) {
    return emulator_detail::Base64UrlEncode(text);
}

TEST(JsonNesting, CountsBracketsOutsideStrings) {
    using emulator_detail::JsonNestingWithin;
    // The deepest point is object, array, object, array: depth 4, so a limit of 4 passes and 3
    // fails.
    EXPECT_TRUE(JsonNestingWithin(R"({"a":[1,{"b":[]}]})", 4));
    EXPECT_FALSE(JsonNestingWithin(R"({"a":[1,{"b":[]}]})", 3));
    // If the escaped quote were taken for the end of the string, the four brackets after it would
    // count and the depth would reach 5.
    EXPECT_TRUE(JsonNestingWithin(R"({"a":"[[[[[[\"[[[["})", 1));  // brackets in strings, escaped quote
    EXPECT_FALSE(JsonNestingWithin(Nested(400'000), 64));
    // The limit is inclusive: exactly 64 levels still pass.
    EXPECT_TRUE(JsonNestingWithin(Nested(64), 64));
}

TEST_F(EmulatorHardening, DeeplyNestedBodiesAreRefusedWith400AndTheServerStaysUp) {
    const Session user = SignUp();
    const std::string deep = Nested(400'000);
    // The admin key keeps the database write from being turned away over access rights, which
    // would hide the 400 expected for its body.
    const std::string admin = "?auth=" + emulator->adminKey();
    const std::string boundary = "deep-boundary";
    const std::string multipart = "--" + boundary + "\r\nContent-Type: application/json\r\n\r\n{\"metadata\":" +
                                  deep + "}\r\n--" + boundary + "\r\nContent-Type: text/plain\r\n\r\nbytes\r\n--" +
                                  boundary + "--";
    // A token whose header nests deep (as deep as a header line allows): parsed before its signature is
    // checked.
    const std::string deepToken =
        Base64UrlOf("{\"alg\":" + Nested(2000) + "}") + "." + Base64UrlOf("{}") + ".c2ln";
    struct Case {
        std::string what;
        std::function<httplib::Result()> send;
    };
    // The lambdas capture locals by reference and run only in the loop below, while those locals
    // are still alive.
    const std::vector<Case> cases{
        {"idToken of accounts:lookup",
         [&] {
             return Client().Post("/identitytoolkit.googleapis.com/v1/accounts:lookup?key=k",
                                  "{\"idToken\":" + deep + "}", "application/json");
         }},
        {"sign-up body",
         [&] {
             return Client().Post("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k", deep,
                                  "application/json");
         }},
        {"JSON token refresh",
         [&] {
             return Client().Post("/securetoken.googleapis.com/v1/token?key=k",
                                  "{\"grant_type\":\"refresh_token\",\"refresh_token\":" + deep + "}",
                                  "application/json");
         }},
        {"multipart upload metadata",
         [&] {
             httplib::Headers headers = Auth(user);
             headers.emplace("X-Goog-Upload-Protocol", "multipart");
             return Client().Post(UploadPath("TransformData/deep.json"), headers, multipart,
                                  "multipart/related; boundary=" + boundary);
         }},
        {"resumable start metadata",
         [&] {
             // Only the start command is sent: the metadata must be refused here, before any
             // upload bytes follow.
             httplib::Headers headers = Auth(user);
             headers.emplace("X-Goog-Upload-Protocol", "resumable");
             headers.emplace("X-Goog-Upload-Command", "start");
             return Client().Post(UploadPath("TransformData/deep.json"), headers,
                                  "{\"metadata\":" + deep + "}", "application/json");
         }},
        {"database write", [&] { return Client().Put("/Museum.json" + admin, deep, "application/json"); }},
        {"fault description",
         [&] { return Client().Post("/emulator/v1/faults", AdminHeader(), deep, "application/json"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = c.send();
        // A dropped connection gives an empty result, so the test has to stop here before reading
        // the status.
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, 400) << result->body.substr(0, 200);
        EXPECT_FALSE(SignUp().idToken.empty());  // still serving
    }
    // Covers both ways a token arrives: storage paths, which begin with /v0, take it from the
    // Authorization header, the database from the auth query. An unreadable token counts as failed
    // authentication, hence 401 and not 400.
    for (const std::string& path : {ObjectPath("TransformData/x.json"), std::string("/Museum.json")}) {
        auto result = path.starts_with("/v0")
                          ? Client().Get(path, {{"Authorization", "Firebase " + deepToken}})
                          : Client().Get(path + "?auth=" + deepToken);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 401) << result->body;
    }
    // Both upload cases used this name, so one check covers the multipart and the resumable path.
    EXPECT_EQ(emulator->ReadObject("TransformData/deep.json"), std::nullopt);
    EXPECT_EQ(emulator->GetDatabase("Museum"), json());
}

}  // namespace
}  // namespace sdk::cloud::emulator_testing
