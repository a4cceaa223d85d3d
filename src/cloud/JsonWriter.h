#pragma once
// Compact JSON text of an engine::Json value whose floating-point numbers stand for 32-bit floats.
//
// The library's own dump writes every float as the double it is stored in (0.1f becomes
// 0.10000000149011612); the documents shared with other devices carry the float's shortest text instead,
// always with a decimal point or an exponent (1.0, 0.1, 1e-05). Non-finite floats are written as the
// strings "NaN", "Infinity" and "-Infinity", as the other devices' serializer does. Strings and integers
// are written as the library writes them; invalid UTF-8 is replaced by U+FFFD. Keys keep their order.
//
// Thread safety: pure functions, any thread.

#include <string>

#include "engine/json/Json.h"

namespace vellora {

class JsonWriter {
public:
    // No indentation and no white space between tokens.
    static std::string Write(const engine::Json& value);
    static void Append(std::string& out, const engine::Json& value);

    // Shortest text that reads back as the same float, with ".0" added to integral values.
    static void AppendFloat(std::string& out, float value);
    static std::string FormatFloat(float value);
};

}  // namespace vellora
