/*
 * Converts colours between RGB and hue, saturation and value, and turns both colour types into
 * text. Hue is a fraction of a turn split into six sectors: RGBToHSV picks the dominant channel
 * and its helper derives the hue, while HSVToRGB multiplies by six to find the sector again. Alpha
 * is not carried through; HSVToRGB returns it as 1.
 */
#include "engine/math/Color.h"

#include <cmath>
#include <ostream>

#include "engine/math/detail/NumberFormat.h"

namespace engine {

namespace {
// dominant is the largest channel, offset the sector (0 red, 2 green, 4 blue) it opens.
void RGBToHSVHelper(float offset, float dominant, float one, float two, float& h, float& s, float& v) {
    v = dominant;
    // Black has no hue or saturation, and dividing by v below would fail.
    if (v == 0.0f) {
        s = 0.0f;
        h = 0.0f;
        return;
    }
    const float smallest = one > two ? two : one;
    const float diff = v - smallest;
    // With no spread the colour is grey, so the division is skipped.
    if (diff != 0.0f) {
        s = diff / v;
        h = offset + (one - two) / diff;
    } else {
        s = 0.0f;
        h = offset + (one - two);
    }
    h /= 6.0f;
    // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.5 / 6, about -0.083, which
    // wraps to 0.917.
    if (h < 0.0f) h += 1.0f;
}
}  // namespace

void Color::RGBToHSV(const Color& rgb, float& h, float& s, float& v) {
    // Strict comparisons settle ties: cyan (0, 1, 1) goes to green and gets hue 0.5, while greys
    // fall through to red and get hue 0.
    if (rgb.b > rgb.g && rgb.b > rgb.r) {
        RGBToHSVHelper(4.0f, rgb.b, rgb.r, rgb.g, h, s, v);
    } else if (rgb.g > rgb.r) {
        RGBToHSVHelper(2.0f, rgb.g, rgb.b, rgb.r, h, s, v);
    } else {
        RGBToHSVHelper(0.0f, rgb.r, rgb.g, rgb.b, h, s, v);
    }
}

Color Color::HSVToRGB(float h, float s, float v, bool hdr) {
    Color out = white();
    if (s == 0.0f) {
        out.r = out.g = out.b = v;
        return out;
    }
    if (v == 0.0f) {
        out.r = out.g = out.b = 0.0f;
        return out;
    }
    out.r = out.g = out.b = 0.0f;
    // Hue 0.25 with s = v = 1 scales to 1.5: sector 1, t = 0.5, p = 0 and q = 0.5, giving (0.5, 1,
    // 0).
    const float scaled = h * 6.0f;
    const int sector = static_cast<int>(std::floor(scaled));
    const float t = scaled - static_cast<float>(sector);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * t);
    const float u = v * (1.0f - s * (1.0f - t));
    switch (sector) {
        case 0:
        // Hue 1 lands here with t = 0, the same red as hue 0.
        case 6:
            out = {v, u, p, 1.0f};
            break;
        case 1:
            out = {q, v, p, 1.0f};
            break;
        case 2:
            out = {p, v, u, 1.0f};
            break;
        case 3:
            out = {p, q, v, 1.0f};
            break;
        case 4:
            out = {u, p, v, 1.0f};
            break;
        case 5:
        // A hue just below 0 floors to -1 and matches its wrapped value: -0.1 and 0.9 both have t
        // = 0.4.
        case -1:
            out = {v, p, q, 1.0f};
            break;
        default:
            break;  // hue far outside [0, 1]: black, as the engine does
    }
    if (!hdr) {
        out.r = Mathf::Clamp01(out.r);
        out.g = Mathf::Clamp01(out.g);
        out.b = Mathf::Clamp01(out.b);
    }
    return out;
}

std::string Color::ToString(int decimals) const {
    const float values[] = {r, g, b, a};
    return detail::FormatTuple("RGBA", values, 4, decimals);
}

std::string Color32::ToString() const {
    // to_string widens each byte to int, so channels print as numbers, not characters.
    return "RGBA(" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ", " +
           std::to_string(a) + ")";
}

std::ostream& operator<<(std::ostream& os, const Color& c) {
    return os << c.ToString();
}

void PrintTo(const Color& c, std::ostream* os) {
    *os << c.ToString(6);
}

std::ostream& operator<<(std::ostream& os, const Color32& c) {
    return os << c.ToString();
}

}  // namespace engine
