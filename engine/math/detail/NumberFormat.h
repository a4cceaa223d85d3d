#pragma once
// Fixed-point text of floats as the scripting runtime prints them with "F<n>" in the invariant culture.
// Used by the ToString of the math types. Thread safety: any thread.

#include <string>

namespace engine::detail {

// The value is first cut to 7 significant digits, then rounded half away from zero to `decimals` places
// (0 to 99); a result of zero has no minus sign. NaN and infinities print as "NaN", "Infinity", "-Infinity".
// So -0.005f prints as "-0.01" and 1.005f as "1.01", where printf would give "-0.00" and "1.00".
void AppendFixed(std::string& out, float value, int decimals);
std::string FormatFixed(float value, int decimals);

// "(a, b, c)" / "RGBA(a, b, c, d)" with each value through AppendFixed.
std::string FormatTuple(const char* prefix, const float* values, int count, int decimals);

}  // namespace engine::detail
