#pragma once
// OpenSSL behind plain strings: random bytes, HMAC-SHA256 (token signatures), MD5 (object digests), SHA-256
// (stored refresh tokens) and a constant-time comparison for secrets.
//
// Thread safety: callable from any thread. Ownership: nothing is retained.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sdk::cloud::emulator_detail {

std::string RandomBytes(size_t count);  // from the OpenSSL CSPRNG
std::string RandomToken(size_t count);  // count characters of [A-Za-z0-9], uniformly drawn
std::string RandomUuid();               // version 4, lower-case, as download tokens look

std::string HmacSha256(std::string_view key, std::string_view data);  // 32 raw bytes
std::string Md5(std::string_view data);                               // 16 raw bytes
std::optional<std::string> Md5OfFile(const std::filesystem::path& file);
std::optional<std::string> Md5OfFd(int fd);  // from offset 0, by pread
std::string Sha256Hex(std::string_view data);
std::string Hex(std::string_view bytes);

bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace sdk::cloud::emulator_detail
