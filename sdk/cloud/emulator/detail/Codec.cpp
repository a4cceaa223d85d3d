// Index: base64, percent-encoding, UTF-8, glob, times, form bodies, header parameters, multipart.

#include "sdk/cloud/emulator/detail/Codec.h"

#include "engine/json/Json.h"

#include <array>
#include <cctype>
#include <charconv>
#include <ctime>

namespace sdk::cloud::emulator_detail {
namespace {

// A character's index is the 6-bit value it stands for, so the order of the letters is the code
// itself.
constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Differs from kBase64 at 62 and 63 alone: '-' and '_' replace '+' and '/', which have meanings of
// their own in URLs.
constexpr std::string_view kBase64Url = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Turns each 3 bytes into one 24-bit number and writes it as four 6-bit indexes into the alphabet.
// "Man" gives "TWFu"; a tail of one byte gives two characters and a tail of two gives three, so
// "M" becomes "TQ==" with padding and "TQ" without.
std::string Encode(std::string_view bytes, std::string_view alphabet, bool pad) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The cast to uint8_t comes before the widening: where char is signed, a byte such as 0xFF
        // would otherwise spread its sign over the bits of its neighbours.
        const uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                           uint32_t(uint8_t(bytes[i + 2]));
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The tail is placed at the top of the 24 bits, as in a full group, so the same shifts
        // apply and the absent bytes count as zero bits.
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        if (rest == 2) out += alphabet[(v >> 6) & 63];
        if (pad) out.append(rest == 1 ? 2 : 1, '=');
    }
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Goes through unsigned char because std::tolower is undefined for negative values, which bytes
// from 0x80 up are where char is signed.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Strips spaces and tabs alone, so a stray CR or LF stays. The result views into the argument and
// lives no longer than it does.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
    return Encode(bytes, kBase64, true);
}

std::string Base64UrlEncode(std::string_view bytes) {
    return Encode(bytes, kBase64Url, false);
}

std::optional<std::string> Base64UrlDecode(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // One character left over after the groups of four holds 6 bits, too few for a byte, so no
    // input encodes to such a length.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    // Each character adds 6 bits, and a byte is taken out as soon as 8 are waiting. For "TQ", 19
    // and 16 make 1232 with 12 bits held; shifting right by 4 gives 77, which is 'M'. Old bits
    // that run off the top of acc have already been written out.
    for (char c : text) {
        const size_t v = kBase64Url.find(c);
        // Also refuses '+' and '/' of the plain alphabet, and an '=' anywhere but at the end.
        if (v == std::string_view::npos) return std::nullopt;
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xFF);
        }
    }
    return out;
}

std::string PercentEncode(std::string_view text) {
    static constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = uint8_t(c);
        // Spelled out as ranges instead of calling isalnum, whose answer depends on the locale.
        // Bytes of multi-byte characters are escaped one by one: U+00E9 is C3 A9 in UTF-8 and
        // becomes "%C3%A9".
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kDigits[b >> 4];
            out += kDigits[b & 0x0F];
        }
    }
    return out;
}

// Makes a single pass, so an escaped percent sign is not decoded again: "%2541" becomes "%41". The
// result may hold any byte, NUL and broken UTF-8 included; callers that care must check it
// afterwards.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%4" has size 2 and fails at i = 0, while
            // "%41" has size 3 and passes.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += char(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Walks the text one sequence at a time: the lead byte gives the length and the top bits, each
// continuation byte adds 6 more, and the finished code point is then checked for range. Empty text
// is valid.
bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto b0 = uint8_t(text[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t cp = 0;
        if ((b0 & 0xE0) == 0xC0) {
            length = 2;
            cp = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            length = 3;
            cp = b0 & 0x0F;
        } else if ((b0 & 0xF8) == 0xF0) {
            length = 4;
            cp = b0 & 0x07;
        } else {
            // A continuation byte (0x80 to 0xBF) where a lead is due, or a byte from 0xF8 up.
            return false;
        }
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto b = uint8_t(text[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Indexed by sequence length: the smallest code point that needs that many bytes. C0 AF
        // decodes to 0x2F, below the 0x80 of two bytes, so this overlong '/' is refused.
        static constexpr std::array<uint32_t, 5> kMinimum{0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// Decodes leniently and does not fail on broken UTF-8, so a false result says nothing about
// validity; use IsValidUtf8 as well for that.
bool HasControlChars(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto b = uint8_t(text[i]);
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F) return true;
            ++i;
            continue;
        }
        // Decoded as far as the text goes; IsValidUtf8 judges the form.
        const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        // Keeps the payload bits of the lead byte. C2 85 becomes (2 << 6) | 5 = 0x85, which is
        // NEL, and E2 80 AE becomes 0x202E.
        uint32_t code = length == 4 ? b & 0x07u : length == 3 ? b & 0x0Fu : b & 0x1Fu;
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            code = (code << 6) | (uint8_t(text[i + k]) & 0x3Fu);
        i += length;
        // A stray continuation byte stands for no code point, so it is stepped over.
        if (length == 1) continue;
        const bool c1 = code >= 0x80 && code <= 0x9F;  // NEL (U+0085) among them
        const bool bidi = code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
                          (code >= 0x2066 && code <= 0x2069) || code == 0x061C;
        const bool separator = code == 0x2028 || code == 0x2029;
        // The mask drops the plane and the last bit, which catches the final two code points of
        // each plane, such as U+FFFF and U+1FFFE.
        const bool nonCharacter = (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE;
        if (c1 || bidi || separator || nonCharacter) return true;
    }
    return false;
}

// For a size of 100, "bytes=-30" gives 70 to 99, "bytes=90-200" gives 90 to 99, and "bytes=100-"
// cannot be satisfied. Both ends are inclusive.
std::optional<std::pair<uint64_t, uint64_t>> ParseByteRange(std::string_view header, uint64_t size) {
    constexpr std::string_view kUnit = "bytes=";
    if (!header.starts_with(kUnit)) return std::nullopt;
    const std::string_view range = header.substr(kUnit.size());
    const size_t dash = range.find('-');
    if (dash == std::string_view::npos || range.find(',') != std::string_view::npos) return std::nullopt;
    const auto number = [](std::string_view text) -> std::optional<uint64_t> {
        uint64_t value = 0;
        // 19 digits always fit in 64 bits, so the value cannot overflow. An empty number is
        // refused here; the open ends of a range are handled before this is called.
        if (text.empty() || text.size() > 19) return std::nullopt;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
        return value;
    };
    const std::string_view firstText = range.substr(0, dash), lastText = range.substr(dash + 1);
    // First greater than last is the mark callers test for; no satisfiable range can look like
    // this.
    const std::pair<uint64_t, uint64_t> unsatisfiable{1, 0};
    if (firstText.empty()) {  // the last n bytes
        const auto suffix = number(lastText);
        if (!suffix) return std::nullopt;
        if (*suffix == 0 || size == 0) return unsatisfiable;
        // The min keeps the subtraction from wrapping when more bytes are asked for than exist:
        // the last 500 of 100 gives 0 to 99.
        return std::pair<uint64_t, uint64_t>{size - std::min(*suffix, size), size - 1};
    }
    const auto first = number(firstText);
    if (!first) return std::nullopt;
    uint64_t last = size == 0 ? 0 : size - 1;
    if (!lastText.empty()) {
        const auto asked = number(lastText);
        // Tested before the size is considered, so "bytes=200-150" is ignored even where byte 200
        // does not exist.
        if (!asked || *asked < *first) return std::nullopt;  // malformed: ignored, as the standard says
        last = std::min(*asked, last);
    }
    // Also covers size 0, where last was set to 0 merely to avoid wrapping below zero.
    if (*first >= size) return unsatisfiable;
    return std::pair<uint64_t, uint64_t>{*first, last};
}

bool JsonNestingWithin(std::string_view text, size_t maxDepth) {
    return engine::JsonNestingDepth(text, maxDepth) <= maxDepth;
}

bool GlobMatch(std::string_view pattern, std::string_view text) {
    // Greedy with one backtrack point: the last '*' seen.
    size_t p = 0, t = 0;
    size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the last '*' swallows one more character and matching resumes just
            // after it. With "a*bc" on "abbc", the star first takes nothing, 'c' fails against the
            // second 'b', then the star takes one 'b' and the rest fits. Earlier stars need no
            // retry, since the last one can absorb whatever they would have.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The text is used up; stars left in the pattern match nothing, so "a*" accepts "a", but any
    // other remainder is a failure.
    return p == pattern.size();
}

std::string FormatRfc3339Millis(std::chrono::system_clock::time_point time) {
    const int64_t millis = MillisSinceEpoch(time);
    // Rounds down, not toward zero, so that the fraction stays within 0 to 999 before 1970. For -1
    // ms the second is -1 and the fraction 999, giving 1969-12-31T23:59:59.999Z.
    const std::time_t seconds = static_cast<std::time_t>(millis >= 0 ? millis / 1000 : (millis - 999) / 1000);
    const int64_t fraction = millis - int64_t(seconds) * 1000;
    std::tm utc{};
    // Fills the caller's own struct, unlike gmtime, whose shared buffer would break calls from
    // several threads.
    gmtime_r(&seconds, &utc);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(fraction));
    return buffer;
}

int64_t MillisSinceEpoch(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

int64_t MicrosSinceEpoch(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

std::multimap<std::string, std::string> ParseFormBody(std::string_view body) {
    std::multimap<std::string, std::string> out;
    while (!body.empty()) {
        const size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        // Without another '&' the rest is emptied, which ends the loop.
        body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        const std::string_view key = pair.substr(0, eq);
        const std::string_view value =
            eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
        // Decoding follows the splitting, so an escaped '&' or '=' stays inside its value:
        // "a=1%262" gives "1&2". Key and value fall back to their raw text separately, and a
        // repeated key keeps all its values.
        out.emplace(PercentDecode(key, true).value_or(std::string(key)),
                    PercentDecode(value, true).value_or(std::string(value)));
    }
    return out;
}

// Walks the parameters after the first ';' and returns the first whose name matches; the part
// before that ';' is not examined.
std::optional<std::string> HeaderParameter(std::string_view headerValue, std::string_view name) {
    const std::string wanted = Lower(name);
    size_t pos = headerValue.find(';');
    while (pos != std::string_view::npos && pos < headerValue.size()) {
        ++pos;  // past ';'
        const size_t eq = headerValue.find('=', pos);
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string key = Lower(Trim(headerValue.substr(pos, eq - pos)));
        pos = eq + 1;
        while (pos < headerValue.size() && (headerValue[pos] == ' ' || headerValue[pos] == '\t')) ++pos;
        std::string value;
        if (pos < headerValue.size() && headerValue[pos] == '"') {
            // A quoted value may hold ';' and escaped quotes.
            for (++pos; pos < headerValue.size() && headerValue[pos] != '"'; ++pos) {
                // A backslash makes the next character literal, so an escaped quote is kept in the
                // value and does not end it.
                if (headerValue[pos] == '\\' && pos + 1 < headerValue.size()) ++pos;
                value += headerValue[pos];
            }
            if (pos >= headerValue.size()) return std::nullopt;  // unterminated quote
            // Searching on from the closing quote keeps a ';' inside the quotes from being taken
            // for a separator.
            pos = headerValue.find(';', pos + 1);
        } else {
            const size_t end = headerValue.find(';', pos);
            value =
                std::string(Trim(headerValue.substr(pos, end == std::string_view::npos ? end : end - pos)));
            pos = end;
        }
        if (key == wanted) return value;
    }
    return std::nullopt;
}

std::string MediaType(std::string_view contentType) {
    return Lower(Trim(contentType.substr(0, contentType.find(';'))));
}

std::optional<std::vector<MultipartPart>> ParseMultipart(std::string_view body, std::string_view boundary) {
    if (boundary.empty() || boundary.size() > 200) return std::nullopt;
    const std::string opening = "--" + std::string(boundary);
    // The CRLF before a boundary belongs to the delimiter, so it is not part of the body that
    // precedes it.
    const std::string delimiter = "\r\n" + opening;

    // The first boundary may come straight away or after a preamble.
    size_t pos = 0;
    if (body.substr(0, opening.size()) != opening) {
        pos = body.find(delimiter);
        if (pos == std::string_view::npos) return std::nullopt;
        // Steps over the CRLF, so that both cases now stand on the opening dashes.
        pos += 2;
    }
    pos += opening.size();

    std::vector<MultipartPart> parts;
    for (;;) {
        if (body.substr(pos, 2) == "--") return parts;  // closing delimiter
        // Transport padding after the boundary, then CRLF.
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
        // Also refuses a line that merely begins with the boundary: with boundary "ab", "--abc"
        // fails here.
        if (body.substr(pos, 2) != "\r\n") return std::nullopt;
        pos += 2;

        MultipartPart part;
        for (;;) {
            const size_t lineEnd = body.find("\r\n", pos);
            if (lineEnd == std::string_view::npos) return std::nullopt;
            const std::string_view line = body.substr(pos, lineEnd - pos);
            pos = lineEnd + 2;
            // The empty line ends the headers; a part with no headers starts with it.
            if (line.empty()) break;
            const size_t colon = line.find(':');
            if (colon == std::string_view::npos || colon == 0) return std::nullopt;
            // A repeated header keeps its last value.
            part.headers[Lower(Trim(line.substr(0, colon)))] = std::string(Trim(line.substr(colon + 1)));
        }
        const size_t end = body.find(delimiter, pos);
        if (end == std::string_view::npos) return std::nullopt;
        part.body = body.substr(pos, end - pos);
        parts.push_back(std::move(part));
        pos = end + delimiter.size();
        if (pos >= body.size()) return std::nullopt;
    }
}

}  // namespace sdk::cloud::emulator_detail
