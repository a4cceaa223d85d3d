#pragma once
// Internals shared by the cloud clients (only sdk/cloud/client/*.cpp include this): deadlines, the
// mapping of HTTP answers to CloudError, key and path checks, JWT reading, private file writes.
// Thread safety: pure functions (the file write serialises nothing; callers do).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/web/HttpTransport.h"
#include "sdk/cloud/client/CloudError.h"

namespace sdk::cloud::client_detail {

// One deadline for an operation that may take several requests.
class Deadline {
public:
    explicit Deadline(double seconds)
        : at_(std::chrono::steady_clock::now() +
              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                  std::chrono::duration<double>(seconds))) {}
    // Seconds left for the next request; never 0, which the transport reads as "no limit".
    double Remaining() const;
    bool Passed() const { return std::chrono::steady_clock::now() >= at_; }

private:
    std::chrono::steady_clock::time_point at_;
};

// An error for a failed exchange, or kind None for a 2xx answer. `what` names the operation
// ("database read of /a/b"); the server's own message (its error code or text) is appended.
CloudError ErrorOf(const engine::HttpResponse& response, std::string_view what);
// Kind for an HTTP status outside 2xx.
CloudErrorKind KindOfStatus(long status);
CloudError MakeError(CloudErrorKind kind, std::string message, long status = 0);

// Why a database key cannot be used (empty string when it can): UTF-8, at most 768 bytes, none of
// ". $ # [ ] /" nor control characters.
std::string DatabaseKeyProblem(std::string_view key);
// Why a storage object path cannot be used: empty, absolute, a "." or ".." or empty segment, a
// backslash, control characters, invalid UTF-8, or longer than 1024 bytes.
std::string ObjectPathProblem(std::string_view path);
bool IsValidUtf8(std::string_view text);

std::optional<std::string> Base64UrlDecode(std::string_view text);
std::string Base64Encode(std::string_view bytes);
// The "exp" claim (seconds since the epoch) of a JWT's payload, without checking its signature.
std::optional<std::int64_t> JwtExpiry(std::string_view jwt);

// Like engine::WriteFileAtomically, but the file is created readable by its owner only (0600): it
// holds a refresh token.
bool WritePrivateFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                std::string* error);

// Random hex characters for multipart boundaries.
std::string RandomHex(std::size_t count);

}  // namespace sdk::cloud::client_detail
