#pragma once
// Small glTF files made in tests: little-endian values into a binary buffer, and that buffer as the
// base64 of a data URI.

#include <cstdint>
#include <initializer_list>
#include <string>

namespace testing_support {

template <typename T>
void Put(std::string& bin, std::initializer_list<T> values) {
    for (T v : values) bin.append(reinterpret_cast<const char*>(&v), sizeof v);
}

inline std::string Base64(const std::string& bytes) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) n |= std::uint8_t(bytes[i + 2]);
        out += k[(n >> 18) & 63];
        out += k[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? k[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? k[n & 63] : '=';
    }
    return out;
}

// The buffer as a data URI, as tools embed it in a .gltf.
inline std::string DataUri(const std::string& bytes) {
    return "data:application/octet-stream;base64," + Base64(bytes);
}

}  // namespace testing_support
