#pragma once
// Reads JSON text whose decimal numbers stand for 32-bit floats.
//
// engine::ParseJson reads a decimal into a double, and rounding that double again to a float is not always
// the float the text names (7.038531e-26 is one such text: it lands exactly halfway between two floats).
// Here every decimal is rounded once, straight from its text to the nearest float, and kept exactly in the
// value's double. Integers, strings and the rest read as engine::ParseJson reads them.
//
// Thread safety: pure function, any thread.

#include <optional>
#include <string>
#include <string_view>

#include "engine/json/Json.h"

namespace vellora {

class JsonReader {
public:
    // nullopt, with the parser's reason in error, when the text is not JSON.
    static std::optional<engine::Json> Parse(std::string_view text, std::string* error = nullptr);
};

}  // namespace vellora
