/*
 * Formats floats with a fixed number of decimals by working on digit strings. AppendFixed rounds
 * twice, first to seven significant digits and then to the wanted places, and FormatFixed and
 * FormatTuple build on it.
 */
#include "engine/math/detail/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine::detail {

namespace {
// Must stay below 17, because rounding reads one digit past these from the 17 that are printed.
constexpr int kSignificantDigits = 7;  // the runtime's default precision for float
}  // namespace

void AppendFixed(std::string& out, float value, int decimals) {
    decimals = std::clamp(decimals, 0, 99);
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0.0f ? "-Infinity" : "Infinity";
        return;
    }

    // Digits of value * 10^decimals, rounded, without leading zeros ("" for zero).
    std::string scaled;
    if (value != 0.0f) {
        // 17 significant digits of the exact value, then 7 rounded half up, as the runtime does.
        char buf[40];
        // The sign is removed here so that buf[0] is a digit; it is added again at the end.
        std::snprintf(buf, sizeof buf, "%.16e", std::fabs(static_cast<double>(value)));
        std::string digits;
        digits += buf[0];
        digits.append(buf + 2, kSignificantDigits - 1);
        // The 'e' sits at index 18, so the signed exponent starts at 19.
        int pointPos = std::atoi(buf + 19) + 1;  // value = 0.<digits> * 10^pointPos
        if (buf[2 + kSignificantDigits - 1] >= '5') {
            int i = kSignificantDigits - 1;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                // All nines: 9999999 became 0000000 and now turns into 1000000 with the point
                // moved, still seven digits.
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++pointPos;
            }
        }
        // digits as an integer M: value = M * 10^(pointPos - 7); keep `decimals` places.
        const int drop = kSignificantDigits - pointPos - decimals;
        if (drop <= 0) {
            scaled = digits + std::string(static_cast<std::size_t>(-drop), '0');
        } else if (drop <= kSignificantDigits) {
            // For 1.005 and two decimals, digits is 1005000 and drop is 4: "100" is kept, the next
            // digit 5 rounds it to "101", and the output is 1.01.
            scaled = digits.substr(0, static_cast<std::size_t>(kSignificantDigits - drop));
            if (digits[static_cast<std::size_t>(kSignificantDigits - drop)] >= '5') {
                int i = static_cast<int>(scaled.size()) - 1;
                while (i >= 0 && scaled[i] == '9') scaled[i--] = '0';
                if (i >= 0) {
                    ++scaled[i];
                } else {
                    // Here the number may grow a digit: 9.999 goes from "999" to "1000" and prints
                    // as 10.00.
                    scaled.insert(scaled.begin(), '1');
                }
            }
        }
        // If only zeros remain the string becomes empty, so -0.001 at two decimals prints 0.00
        // without a minus.
        scaled.erase(0, std::min(scaled.find_first_not_of('0'), scaled.size()));
    }

    if (!scaled.empty() && std::signbit(value)) out += '-';
    const auto places = static_cast<std::size_t>(decimals);
    // Guarantees a digit before the point: "5" with two places becomes "005" and prints as 0.05.
    if (scaled.size() < places + 1) scaled.insert(0, places + 1 - scaled.size(), '0');
    out.append(scaled, 0, scaled.size() - places);
    if (places > 0) {
        out += '.';
        out.append(scaled, scaled.size() - places, places);
    }
}

std::string FormatFixed(float value, int decimals) {
    std::string out;
    AppendFixed(out, value, decimals);
    return out;
}

// prefix must not be null, and values must hold at least count floats. A count of 0 gives "()"
// after the prefix.
std::string FormatTuple(const char* prefix, const float* values, int count, int decimals) {
    std::string out = prefix;
    out += '(';
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ", ";
        AppendFixed(out, values[i], decimals);
    }
    out += ')';
    return out;
}

}  // namespace engine::detail
