#pragma once
// The engine's JSON reader and writer. Objects keep their members in insertion order, because the
// documents the system shares with other devices are compared and diffed as text.
// Thread safety: values are plain data; share them like any other value.

#include <nlohmann/json.hpp>

#include "engine/json/JsonFwd.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

using JsonError = nlohmann::ordered_json::exception;

// Parses text; nullopt (and the parser's reason in error, if given) when it is not JSON.
inline std::optional<Json> ParseJson(std::string_view text, std::string* error = nullptr) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

// A float as the shortest number that reads back as the same float (0.1f is 0.1, not 0.10000000149).
inline Json FloatToJson(float x) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, x);
    double value = x;
    std::from_chars(text, written.ptr, value);
    return value;
}

}  // namespace engine
