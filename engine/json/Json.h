#pragma once
// The engine's JSON reader and writer. Objects keep their members in insertion order, because the
// documents the system shares with other devices are compared and diffed as text.
// Thread safety: values are plain data; share them like any other value.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace engine {

using Json = nlohmann::ordered_json;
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

}  // namespace engine
