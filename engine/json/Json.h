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

// Deeper documents are refused before any parser sees them: copying, comparing and writing a JSON value
// recurse once per level, so a valid 200,000-deep document would overflow the stack later on.
inline constexpr std::size_t kMaxJsonDepth = 512;

// The deepest nesting of arrays and objects in text (brackets inside strings do not count). Stops
// counting once past limit, so hostile input costs one pass.
inline std::size_t JsonNestingDepth(std::string_view text, std::size_t limit = kMaxJsonDepth) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            if (deepest > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// Nullopt with a reason when text nests deeper than kMaxJsonDepth.
inline std::optional<std::string> JsonTooDeep(std::string_view text) {
    if (JsonNestingDepth(text) <= kMaxJsonDepth) return std::nullopt;
    return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
}

// Parses text; nullopt (and the parser's reason in error, if given) when it is not JSON or nests deeper
// than kMaxJsonDepth.
inline std::optional<Json> ParseJson(std::string_view text, std::string* error = nullptr) {
    if (auto deep = JsonTooDeep(text)) {
        if (error) *error = *deep;
        return std::nullopt;
    }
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
