/*
 * Wraps OpenSSL so that digests, signatures and random values travel as std::string. RandomBytes
 * is the one source of randomness: RandomToken and RandomUuid draw from it and pass on its
 * exception. The hash functions return raw bytes, except Sha256Hex, which runs its result through
 * Hex. The two file variants feed 64 KiB blocks to a digest context, so a large file is not held
 * in memory, and they return nullopt when it cannot be read.
 */
#include "sdk/cloud/emulator/detail/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace sdk::cloud::emulator_detail {
namespace {

// Lets unique_ptr free the context on each way out of the MD5 functions, early returns included.
struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

}  // namespace

std::string RandomBytes(size_t count) {
    std::string out(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(count)) != 1) {
        // Only a broken OpenSSL set-up gets here; secrets must never fall back to a weak generator.
        throw std::runtime_error("OpenSSL could not produce random bytes");
    }
    return out;
}

// Draws count bytes a round and goes round again to replace the rejected ones. A byte of 247 gives
// index 61, the last character; without the rejection, 248 to 255 would wrap to 'A' to 'H' and
// make those eight more likely.
std::string RandomToken(size_t count) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    out.reserve(count);
    while (out.size() < count) {
        for (char byte : RandomBytes(count)) {
            const auto value = uint8_t(byte);
            // 62 * 4 = 248: rejecting the top values keeps every character equally likely.
            if (value >= 248) continue;
            out += kAlphabet[value % kAlphabet.size()];
            if (out.size() == count) break;
        }
    }
    return out;
}

std::string RandomUuid() {
    std::string bytes = RandomBytes(16);
    // Sets the version bits: 0xAB becomes 0x4B, so the third group starts with 4. The next line
    // sets the variant, turning 0xFF into 0xBF; the other 122 bits stay random.
    bytes[6] = char((uint8_t(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = char((uint8_t(bytes[8]) & 0x3F) | 0x80);
    const std::string hex = Hex(bytes);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
           "-" + hex.substr(20);
}

std::string HmacSha256(std::string_view key, std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), digest, &length);
    // The length is passed because a digest may contain zero bytes, where a C-string copy would
    // stop.
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string Md5(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::optional<std::string> Md5OfFd(int fd) {
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return std::nullopt;
    std::vector<char> buffer(1 << 16);
    off_t offset = 0;
    for (;;) {
        // pread leaves the descriptor's own position alone, so other users of it are not
        // disturbed. A short read is fine: offset moves on by what arrived, and 0 means the end.
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        EVP_DigestUpdate(context.get(), buffer.data(), size_t(got));
        offset += got;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::optional<std::string> Md5OfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return std::nullopt;
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        const auto got = in.gcount();
        // The last read sets eof and fail, yet gcount() still tells how much came: a 70000-byte
        // file gives 65536 and then 4464 bytes.
        if (got > 0) EVP_DigestUpdate(context.get(), buffer.data(), size_t(got));
    }
    // Reaching the end sets eofbit and failbit; badbit is what marks a read error.
    if (in.bad()) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string Sha256Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    return Hex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string Hex(std::string_view bytes) {
    static constexpr std::string_view kDigits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        // Without the cast a byte of 0x80 or more could give a negative index.
        out += kDigits[uint8_t(c) >> 4];
        out += kDigits[uint8_t(c) & 0x0F];
    }
    return out;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The time CRYPTO_memcmp takes does not depend on where the contents differ. Empty views
    // return early, as their pointers may be null.
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace sdk::cloud::emulator_detail
