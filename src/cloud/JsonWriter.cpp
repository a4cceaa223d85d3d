/*
 * Walks a value tree depth first and appends its compact text to one string. Append calls itself
 * for members and elements, sends floats to AppendFloat and leaves escaping and the remaining
 * types to the library's dump. Write and FormatFloat wrap these two with a fresh string.
 */
#include "cloud/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vellora {

namespace {

void AppendString(std::string& out, const std::string& text) {
    // ensure_ascii is false, so non-ASCII text stays UTF-8; the replace handler keeps dump from
    // throwing on malformed bytes.
    out += engine::Json(text).dump(-1, ' ', false, engine::Json::error_handler_t::replace);
}

}  // namespace

std::string JsonWriter::Write(const engine::Json& value) {
    std::string out;
    Append(out, value);
    return out;
}

void JsonWriter::Append(std::string& out, const engine::Json& value) {
    switch (value.type()) {
        case engine::Json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (!first) out += ',';
                first = false;
                AppendString(out, it.key());
                out += ':';
                Append(out, it.value());
            }
            out += '}';
            return;
        }
        case engine::Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& element : value) {
                if (!first) out += ',';
                first = false;
                Append(out, element);
            }
            out += ']';
            return;
        }
        case engine::Json::value_t::string:
            AppendString(out, value.get_ref<const std::string&>());
            return;
        case engine::Json::value_t::number_float:
            // Narrowing comes before formatting: a stored 0.10000000149011612 becomes 0.1f again
            // and prints as 0.1.
            AppendFloat(out, static_cast<float>(value.get<double>()));
            return;
        default:  // null, boolean, integers, binary
            out += value.dump(-1, ' ', false, engine::Json::error_handler_t::replace);
            return;
    }
}

void JsonWriter::AppendFloat(std::string& out, float value) {
    if (std::isnan(value)) {
        out += "\"NaN\"";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0.0f ? "\"Infinity\"" : "\"-Infinity\"";
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminator, so the length comes from its end pointer, and the searches
    // below are bounded by it.
    const std::size_t length = static_cast<std::size_t>(result.ptr - buffer);
    out.append(buffer, length);
    // 1.0f formats as 1 and gets .0, while 1e-05 already has its exponent. Without the suffix a
    // reader would take the number for an integer.
    if (std::memchr(buffer, '.', length) == nullptr && std::memchr(buffer, 'e', length) == nullptr) {
        out += ".0";
    }
}

std::string JsonWriter::FormatFloat(float value) {
    std::string out;
    AppendFloat(out, value);
    return out;
}

}  // namespace vellora
