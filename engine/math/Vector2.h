/*
 * Does 2D float arithmetic by value: the free operators and static functions return new vectors,
 * while Set, the non-static Normalize and Scale, and the compound assignments change the object
 * they are called on. MoveTowards and ClampMagnitude compare squared lengths first and take a
 * square root only when they have to rescale. Equality has a tolerance, so it is not transitive: a
 * == b and b == c do not prove a == c.
 */
#pragma once
// Vector2: a 2D point or direction (screen positions, UV offsets), with the engine's approximate equality.
//
// Ownership: a plain value. Thread safety: any thread.

#include <cassert>
#include <cmath>
#include <iosfwd>
#include <string>

#include "engine/math/Mathf.h"

namespace engine {

struct Vector2 {
    // A length, shared by Normalize and by operator==, which squares it before comparing.
    static constexpr float kEpsilon = 0.00001f;
    // Bounds the product of the two lengths in Angle, not either length alone: two vectors of
    // length 1e-6 multiply to 1e-12 and still get an angle.
    static constexpr float kEpsilonNormalSqrt = 1e-15f;

    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x, float y) : x(x), y(y) {}

    static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 one() { return {1.0f, 1.0f}; }
    static constexpr Vector2 up() { return {0.0f, 1.0f}; }
    static constexpr Vector2 down() { return {0.0f, -1.0f}; }
    static constexpr Vector2 left() { return {-1.0f, 0.0f}; }
    static constexpr Vector2 right() { return {1.0f, 0.0f}; }

    // The index must be 0 or 1. With NDEBUG the assert is gone, and every index other than 0 then
    // refers to y.
    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 2 && "Vector2 index out of range");
        return i == 0 ? x : y;
    }
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 2 && "Vector2 index out of range");
        return i == 0 ? x : y;
    }
    constexpr void Set(float newX, float newY) {
        x = newX;
        y = newY;
    }

    // Saves the square root when lengths are only compared, but the limit must be squared too: a
    // limit of 5 is tested as 25.
    constexpr float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    static constexpr float SqrMagnitude(const Vector2& v) { return v.sqrMagnitude(); }
    // Zero when the length is at most kEpsilon.
    static Vector2 Normalize(const Vector2& v) {
        const float mag = v.magnitude();
        // A NaN length also fails this test and gives zero.
        return mag > kEpsilon ? Vector2(v.x / mag, v.y / mag) : zero();
    }
    Vector2 normalized() const { return Normalize(*this); }
    // Passing an argument selects the static overload. This one overwrites the object, whereas
    // normalized() leaves it as it was.
    void Normalize() { *this = Normalize(*this); }

    static constexpr float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    static float Distance(const Vector2& a, const Vector2& b) {
        return Vector2(a.x - b.x, a.y - b.y).magnitude();
    }
    // A t outside [0, 1] extrapolates: from x = 2 to x = 10, t = 0.25 gives 4 and t = 1.5 gives
    // 14.
    static constexpr Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static constexpr Vector2 Lerp(const Vector2& a, const Vector2& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // Lands exactly on target once it is within reach, so repeated calls settle without overshoot.
    // From (0, 0) to (3, 4) with a step of 2, dist is 5 and the result is (1.2, 1.6). A negative
    // step moves away from target.
    static Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta) {
        const float dx = target.x - current.x, dy = target.y - current.y;
        const float sqDist = dx * dx + dy * dy;
        // Coinciding points must leave here, before the division by dist. The sign check is needed
        // because squaring would make a step of -5 pass for 5 and snap to target.
        if (sqDist == 0.0f || (maxDistanceDelta >= 0.0f && sqDist <= maxDistanceDelta * maxDistanceDelta)) {
            return target;
        }
        const float dist = std::sqrt(sqDist);
        return {current.x + dx / dist * maxDistanceDelta, current.y + dy / dist * maxDistanceDelta};
    }
    static constexpr Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
    constexpr void Scale(const Vector2& s) {
        x *= s.x;
        y *= s.y;
    }
    // A quarter turn counter-clockwise with the length kept: (1, 0) becomes (0, 1).
    static constexpr Vector2 Perpendicular(const Vector2& v) { return {-v.y, v.x}; }
    // Expects a unit normal, since nothing divides by its length. For (1, -1) and normal (0, 1)
    // the dot is -1, factor is 2 and the result is (1, 1).
    static constexpr Vector2 Reflect(const Vector2& direction, const Vector2& normal) {
        const float factor = -2.0f * Dot(normal, direction);
        return {factor * normal.x + direction.x, factor * normal.y + direction.y};
    }
    // Unsigned angle in degrees, 0 when either vector is (nearly) zero.
    static float Angle(const Vector2& from, const Vector2& to) {
        const float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (denominator < kEpsilonNormalSqrt) return 0.0f;
        // Rounding can push the quotient slightly past 1 for parallel vectors, where acos would
        // return NaN, hence the clamp.
        return std::acos(Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    // Positive counter-clockwise (from x towards y).
    static float SignedAngle(const Vector2& from, const Vector2& to) {
        return Angle(from, to) * Mathf::Sign(from.x * to.y - from.y * to.x);
    }
    // Keeps the direction: (6, 8) limited to 5 has length 10 and becomes (3, 4). A vector that
    // gets past the test is longer than zero, so the division is defined.
    static Vector2 ClampMagnitude(const Vector2& v, float maxLength) {
        const float sqrMag = v.sqrMagnitude();
        if (sqrMag <= maxLength * maxLength) return v;
        const float mag = std::sqrt(sqrMag);
        return {v.x / mag * maxLength, v.y / mag * maxLength};
    }
    static constexpr Vector2 Min(const Vector2& a, const Vector2& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)};
    }
    static constexpr Vector2 Max(const Vector2& a, const Vector2& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)};
    }

    constexpr Vector2& operator+=(const Vector2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vector2& operator-=(const Vector2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vector2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // s is a copy, so v /= v.x divides both components by the old x.
    constexpr Vector2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }

    // "(1.00, 2.00)": two decimals unless told otherwise.
    std::string ToString(int decimals = 2) const;
};

constexpr Vector2 operator+(const Vector2& a, const Vector2& b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Vector2 operator-(const Vector2& a, const Vector2& b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Vector2 operator-(const Vector2& v) {
    return {-v.x, -v.y};
}
// Component-wise, as in the scripting API.
constexpr Vector2 operator*(const Vector2& a, const Vector2& b) {
    return {a.x * b.x, a.y * b.y};
}
constexpr Vector2 operator/(const Vector2& a, const Vector2& b) {
    return {a.x / b.x, a.y / b.y};
}
constexpr Vector2 operator*(const Vector2& v, float s) {
    return {v.x * s, v.y * s};
}
constexpr Vector2 operator*(float s, const Vector2& v) {
    return {v.x * s, v.y * s};
}
constexpr Vector2 operator/(const Vector2& v, float s) {
    return {v.x / s, v.y / s};
}
// Equal when the squared distance is below kEpsilon^2.
constexpr bool operator==(const Vector2& a, const Vector2& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy < Vector2::kEpsilon * Vector2::kEpsilon;
}
constexpr bool operator!=(const Vector2& a, const Vector2& b) {
    return !(a == b);
}

std::ostream& operator<<(std::ostream& os, const Vector2& v);  // ToString()
void PrintTo(const Vector2& v, std::ostream* os);              // test output, with more decimals

}  // namespace engine
