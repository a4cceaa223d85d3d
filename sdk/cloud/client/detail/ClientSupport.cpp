/*
 * Holds the helpers shared by the cloud clients: time budgets, error building, input checks,
 * base64, token expiry, private file writes and random hex text. ErrorOf is the common route from
 * an HTTP response to a CloudError, using ServerMessage for the service's text and KindOfStatus
 * for the kind. The two problem checks return a reason, or an empty string for input that passes,
 * and rest on the same UTF-8 and control character tests.
 */
#include "sdk/cloud/client/detail/ClientSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

#include "engine/io/Files.h"
#include "engine/json/Json.h"

namespace sdk::cloud::client_detail {

namespace {

// In bytes; longer service text is cut to this before it enters an error message.
constexpr std::size_t kMaxServerMessage = 200;

// The service's error text: {"error":"text"} (database) or {"error":{"message":"CODE"}} (auth, storage).
std::string ServerMessage(const std::string& body) {
    // A body that is not JSON, such as an HTML error page, gives an empty text, and ErrorOf then
    // reports the bare status.
    const auto json = engine::ParseJson(body);
    if (!json || !json->is_object()) return {};
    const auto it = json->find("error");
    if (it == json->end()) return {};
    std::string text;
    if (it->is_string()) {
        text = it->get<std::string>();
    } else if (it->is_object() && it->contains("message") && (*it)["message"].is_string()) {
        text = (*it)["message"].get<std::string>();
    }
    if (text.size() > kMaxServerMessage) text.resize(kMaxServerMessage);
    for (char& c : text) {
        // Control characters become spaces, which keeps the message on one line. The cast matters:
        // where char is signed, bytes from 0x80 up would be negative and be blanked as well.
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    return text;
}

}  // namespace

// Never returns zero or less: a deadline that has passed gives one millisecond, so callers can
// hand the value on as a time-out without checking it.
double Deadline::Remaining() const {
    const double left = std::chrono::duration<double>(at_ - std::chrono::steady_clock::now()).count();
    return left > 0.001 ? left : 0.001;
}

// 429 is grouped with the 5xx codes as trouble on the service's side. Anything not listed, such as
// 302 or 409, becomes BadAnswer; 2xx would too, so ErrorOf filters those out first.
CloudErrorKind KindOfStatus(long status) {
    if (status == 400) return CloudErrorKind::InvalidArgument;
    if (status == 401 || status == 403) return CloudErrorKind::PermissionDenied;
    if (status == 404) return CloudErrorKind::NotFound;
    if (status == 408) return CloudErrorKind::Timeout;
    if (status == 429 || status >= 500) return CloudErrorKind::ServerError;
    return CloudErrorKind::BadAnswer;
}

CloudError MakeError(CloudErrorKind kind, std::string message, long status) {
    return CloudError{kind, std::move(message), status};
}

// Transport failures are sorted out first, as no usable status comes with them. After that a 403
// with the body {"error":"Permission denied"} reads "database read of /a failed: HTTP 403
// (Permission denied)".
CloudError ErrorOf(const engine::HttpResponse& response, std::string_view what) {
    using engine::HttpErrorKind;
    const std::string prefix = std::string(what) + " failed: ";
    switch (response.error) {
        case HttpErrorKind::None:
            break;
        case HttpErrorKind::TimedOut:
            return MakeError(CloudErrorKind::Timeout,
                             std::string(what) + " timed out (" + response.errorMessage + ")");
        case HttpErrorKind::Cancelled:
            return MakeError(CloudErrorKind::Cancelled, std::string(what) + " was cancelled");
        case HttpErrorKind::TooLarge:
            return MakeError(CloudErrorKind::BadAnswer, prefix + response.errorMessage);
        case HttpErrorKind::ConnectionFailed:
        case HttpErrorKind::Other:
            return MakeError(CloudErrorKind::Network, prefix + response.errorMessage);
    }
    // The empty CloudError has kind None and tests false, which lets callers write if (CloudError
    // error = ErrorOf(...)).
    if (response.status >= 200 && response.status < 300) return {};
    std::string message = prefix + "HTTP " + std::to_string(response.status);
    if (const std::string server = ServerMessage(response.body); !server.empty())
        message += " (" + server + ")";
    return MakeError(KindOfStatus(response.status), std::move(message), response.status);
}

// The lead byte gives the number of continuation bytes, each of which adds six bits: C3 A9 yields
// 0x03, then 0x03 << 6 | 0x29 = 0xE9. An empty text is valid.
bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so that index must lie inside the text; a
        // sequence cut off at the end is refused.
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Smallest code point for each count of extra bytes, used to refuse overlong forms: C0 AF
        // decodes to 0x2F, below the 0x80 that two bytes require. Surrogates and values above
        // 0x10FFFF are refused with it.
        static constexpr std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

namespace {
// Covers ASCII controls and DEL. Bytes from 0x80 up pass, so multi-byte UTF-8 characters are not
// mistaken for controls.
bool HasControlCharacters(std::string_view text) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}
}  // namespace

// The limit counts bytes, not characters. NodeUrl splits at slashes and skips empty keys, so the
// empty and "/" cases matter to callers that pass a key directly.
std::string DatabaseKeyProblem(std::string_view key) {
    if (key.empty()) return "a key is empty";
    if (key.size() > 768) return "a key is longer than 768 bytes";
    if (!IsValidUtf8(key)) return "a key is not UTF-8";
    if (HasControlCharacters(key)) return "a key holds a control character";
    if (key.find_first_of(".$#[]/") != std::string_view::npos) return "a key holds one of . $ # [ ] /";
    return {};
}

std::string ObjectPathProblem(std::string_view path) {
    if (path.empty()) return "the object path is empty";
    if (path.size() > 1024) return "the object path is longer than 1024 bytes";
    if (!IsValidUtf8(path)) return "the object path is not UTF-8";
    if (HasControlCharacters(path)) return "the object path holds a control character";
    // Tested before the segment loop, which would otherwise report a leading slash as an empty
    // segment.
    if (path.front() == '/') return "the object path is absolute";
    if (path.find('\\') != std::string_view::npos) return "the object path holds a backslash";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('/', start);
        const std::string_view segment =
            path.substr(start, end == std::string_view::npos ? end : end - start);
        // Catches "a//b" and also "a/": after its slash start equals the length, and substr there
        // is valid and empty. Names that merely contain dots, such as "a.b" or "...", pass.
        if (segment.empty()) return "the object path has an empty segment";
        if (segment == "." || segment == "..") return "the object path has a \".\" or \"..\" segment";
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return {};
}

std::optional<std::string> Base64UrlDecode(std::string_view text) {
    while (text.ends_with('=')) text.remove_suffix(1);
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '-' || c == '+')
            value = 62;
        else if (c == '_' || c == '/')
            value = 63;
        else
            return std::nullopt;
        // Six bits enter per character and a byte leaves once eight are waiting. "TQ" is 19 and
        // 16: the buffer becomes 1232 with 12 bits, 1232 >> 4 is 77, or "M", and the four spare
        // bits are dropped. Old bits stay in the buffer but are masked off or shifted out.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    if (bits >= 6) return std::nullopt;  // a lone trailing character carries no whole byte
    return out;
}

// Uses the standard alphabet with padding, not the URL variant; Base64UrlDecode accepts both.
std::string Base64Encode(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) |
                                (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                                static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    // One or two bytes are left over and are padded to four characters: "M" becomes "TQ==".
    if (i < bytes.size()) {
        std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Decodes the part between the first two dots and reads its "exp" number, in seconds since the
// Unix epoch. The signature is not examined, so this is what the token states about itself. Any
// malformed step gives nullopt.
std::optional<std::int64_t> JwtExpiry(std::string_view jwt) {
    const std::size_t first = jwt.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = jwt.find('.', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const auto payload = Base64UrlDecode(jwt.substr(first + 1, second - first - 1));
    if (!payload) return std::nullopt;
    const auto json = engine::ParseJson(*payload);
    if (!json || !json->is_object()) return std::nullopt;
    const auto it = json->find("exp");
    if (it == json->end() || !it->is_number()) return std::nullopt;
    // Read as a double so that a fractional number is accepted too; the cast drops the fraction.
    return static_cast<std::int64_t>(it->get<double>());
}

bool WritePrivateFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                std::string* error) {
    // Mode 0600 limits reading and writing to the file's owner.
    return engine::WriteFileAtomically(path, bytes, error, 0600);
}

std::string RandomHex(std::size_t count) {
    static constexpr char kHex[] = "0123456789abcdef";
    // One generator per thread, seeded on that thread's first call, so concurrent callers need no
    // lock.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::string out(count, '0');
    // The low four bits of each draw pick one digit, so count is the number of characters, not
    // bytes.
    for (char& c : out) c = kHex[generator() & 15];
    return out;
}

}  // namespace sdk::cloud::client_detail
