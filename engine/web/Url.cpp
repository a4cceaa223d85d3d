/*
 * Encodes, decodes and shortens URL text byte by byte, without validating the URL as a whole.
 * BuildQuery relies on PercentEncode to keep '&' and '=' inside keys and values apart from its own
 * separators.
 */
#include "engine/web/Url.h"

namespace engine {

namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Returns -1 for a character that is not a hex digit, which PercentDecode checks before combining
// the two halves.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string PercentEncode(std::string_view text, bool keepSlash) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, because a negative char would give a negative index into kHex below.
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c) || (keepSlash && c == '/')) {
            out += ch;
        } else {
            out += '%';
            // High half first: a space, 0x20, becomes "%20".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a trailing "%4" is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>((hi << 4) | lo);
                // Skips the two digits, the loop itself the '%'. Decoded output is not scanned
                // again: "%2541" gives "%41".
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string BuildQuery(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        if (!out.empty()) out += '&';
        out += PercentEncode(key);
        out += '=';
        out += PercentEncode(value);
    }
    return out;
}

std::string RedactUrl(std::string_view url) {
    const std::size_t cut = url.find_first_of("?#");
    std::string_view kept = url.substr(0, cut);

    // User info sits between "scheme://" and the first '@' of the authority.
    const std::size_t schemeEnd = kept.find("://");
    const std::size_t authorityStart = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
    // Without a path this is npos, and the substr below then runs to the end.
    const std::size_t authorityEnd = kept.find('/', authorityStart);
    const std::string_view authority = kept.substr(authorityStart, authorityEnd - authorityStart);
    const std::size_t at = authority.rfind('@');
    if (schemeEnd == std::string_view::npos || at == std::string_view::npos) return std::string(kept);

    std::string out(kept.substr(0, authorityStart));
    out += kept.substr(authorityStart + at + 1);
    return out;
}

}  // namespace engine
