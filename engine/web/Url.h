#pragma once
// URL pieces shared by the HTTP transport and the cloud clients.
//
// Thread safety: pure functions, callable from any thread. Ownership: nothing is retained.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// Escapes every byte outside RFC 3986's unreserved set (A-Z a-z 0-9 - . _ ~) as %XX (upper-case hex).
// keepSlash leaves '/' as is, for encoding a path of several segments.
std::string PercentEncode(std::string_view text, bool keepSlash = false);

// Reverses %XX escapes. A '%' not followed by two hex digits is kept literally; '+' stays '+'.
std::string PercentDecode(std::string_view text);

// "k1=v1&k2=v2" with keys and values percent-encoded; no leading '?'. Empty for no pairs.
std::string BuildQuery(const std::vector<std::pair<std::string, std::string>>& pairs);

// The URL without its query, fragment and user info, fit for log lines and error messages
// (tokens and keys travel in queries).
std::string RedactUrl(std::string_view url);

}  // namespace engine
