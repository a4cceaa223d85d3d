#pragma once
// Text codecs the emulator's protocol needs: base64 (plain and URL-safe), percent-decoding, UTF-8 checks,
// glob matching, RFC 3339 times, form bodies and multipart/related bodies.
//
// Thread safety: pure functions, callable from any thread. Ownership: nothing is retained, except that
// parsed multipart parts view into the body they were parsed from.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sdk::cloud::emulator_detail {

std::string Base64Encode(std::string_view bytes);                   // with '=' padding
std::string Base64UrlEncode(std::string_view bytes);                // no padding, as JWTs use
std::optional<std::string> Base64UrlDecode(std::string_view text);  // padding optional

// Escapes every byte outside RFC 3986's unreserved set as %XX (so '/' becomes %2F).
std::string PercentEncode(std::string_view text);

// Reverses %XX escapes; nullopt when a '%' is not followed by two hex digits. '+' becomes ' ' only
// when plusIsSpace (form bodies).
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace = false);

bool IsValidUtf8(std::string_view text);  // rejects overlong forms, surrogates and code points past U+10FFFF
// C0 and C1 controls (NEL too), DEL, bidirectional controls (U+202E...), line and paragraph separators and
// noncharacters (U+FFFF...): what makes a name display as something it is not.
bool HasControlChars(std::string_view text);
// A Range header of one byte range ("bytes=a-b", "bytes=a-", "bytes=-n") over `size` bytes: first and
// last byte, or first > last when it cannot be satisfied; nullopt when it is not one such range (then the
// whole is sent).
std::optional<std::pair<uint64_t, uint64_t>> ParseByteRange(std::string_view header, uint64_t size);

// Whether no array or object in a JSON text nests deeper than maxDepth (strings skipped, escapes honoured).
// Checked before parsing: the JSON library copies and compares values recursively, so a value nested
// hundreds of thousands deep would overflow the stack long after the parse succeeded.
bool JsonNestingWithin(std::string_view text, size_t maxDepth);

// '*' matches any run of characters (slashes included), '?' exactly one; everything else literally.
bool GlobMatch(std::string_view pattern, std::string_view text);

// "2020-09-18T00:31:33.328Z"
std::string FormatRfc3339Millis(std::chrono::system_clock::time_point time);

int64_t MillisSinceEpoch(std::chrono::system_clock::time_point time);
int64_t MicrosSinceEpoch(std::chrono::system_clock::time_point time);

// "a=1&b=two" with percent-decoding and '+' as space; malformed escapes are kept as they are.
std::multimap<std::string, std::string> ParseFormBody(std::string_view body);

// Case-insensitive lookup of a parameter of a header value such as `multipart/related; boundary="x"`.
std::optional<std::string> HeaderParameter(std::string_view headerValue, std::string_view name);

// The media type of a Content-Type value, lower-cased, without parameters.
std::string MediaType(std::string_view contentType);

struct MultipartPart {
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string_view body;
};

// Splits a multipart body (RFC 2046). nullopt when the body does not start with the boundary, a part's
// headers are malformed, or the closing delimiter is missing (a truncated body).
std::optional<std::vector<MultipartPart>> ParseMultipart(std::string_view body, std::string_view boundary);

}  // namespace sdk::cloud::emulator_detail
