/*
 * Does float arithmetic on four equal components by value. No function here treats w specially: it
 * counts in lengths, dot products, distances and equality just like x, y and z. Conversions to and
 * from the smaller vectors are explicit, because they drop components or fill them with defaults.
 * Static functions and free operators return new values, while Set, the non-static Normalize and
 * Scale, and the compound assignments work in place.
 */
#pragma once
// Vector4: four floats (shader parameters, homogeneous points, matrix columns), with the engine's approximate
// equality.
//
// Ownership: a plain value. Thread safety: any thread.

#include <cassert>
#include <cmath>
#include <iosfwd>
#include <string>

#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Vector4 {
    // Normalize compares it with a length, operator== compares its square with a squared distance.
    static constexpr float kEpsilon = 0.00001f;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float x, float y, float z = 0.0f, float w = 0.0f) : x(x), y(y), z(z), w(w) {}
    // w is 0 unless given. A homogeneous point that a matrix should translate needs w = 1 passed
    // in.
    constexpr explicit Vector4(const Vector3& v, float w = 0.0f) : x(v.x), y(v.y), z(v.z), w(w) {}
    constexpr explicit Vector4(const Vector2& v, float z = 0.0f, float w = 0.0f)
        : x(v.x), y(v.y), z(z), w(w) {}
    // Copies x, y and z as they are, without dividing by w, so a projected point has to be divided
    // by the caller first.
    constexpr explicit operator Vector3() const { return {x, y, z}; }  // drops w
    constexpr explicit operator Vector2() const { return {x, y}; }     // drops z and w

    static constexpr Vector4 zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Vector4 one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

    // The index must be 0 to 3. With NDEBUG the assert is gone, and any index outside 0 to 2 then
    // refers to w.
    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 4 && "Vector4 index out of range");
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 4 && "Vector4 index out of range");
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }
    constexpr void Set(float newX, float newY, float newZ, float newW) {
        x = newX;
        y = newY;
        z = newZ;
        w = newW;
    }

    // Includes w, so a point (3, 4, 0, 1) gives 26, not 25. Cast to Vector3 first for the spatial
    // length.
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    static constexpr float SqrMagnitude(const Vector4& v) { return v.sqrMagnitude(); }
    static float Magnitude(const Vector4& v) { return v.magnitude(); }
    // Zero when the length is at most kEpsilon.
    static Vector4 Normalize(const Vector4& v) {
        const float mag = v.magnitude();
        // Scales all four components, so it makes the 4D length 1 and does not bring w to 1.
        // Lengths up to kEpsilon, and NaN, give zero.
        return mag > kEpsilon ? Vector4(v.x / mag, v.y / mag, v.z / mag, v.w / mag) : zero();
    }
    Vector4 normalized() const { return Normalize(*this); }
    // The argument selects the static overload, and the result replaces this object. Use
    // normalized() to keep the original.
    void Normalize() { *this = Normalize(*this); }

    static constexpr float Dot(const Vector4& a, const Vector4& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    static float Distance(const Vector4& a, const Vector4& b) {
        return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w).magnitude();
    }
    // Leaves t unlimited, so values beyond [0, 1] run past the ends: w from 1 to 3 at t = 1.5
    // gives 4.
    static constexpr Vector4 LerpUnclamped(const Vector4& a, const Vector4& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    }
    static constexpr Vector4 Lerp(const Vector4& a, const Vector4& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // Goes towards target by a 4D distance, so a difference in w uses up part of the step. Target
    // is returned unchanged once it is in reach, which lets a loop end on the exact value.
    static Vector4 MoveTowards(const Vector4& current, const Vector4& target, float maxDistanceDelta) {
        const Vector4 delta(target.x - current.x, target.y - current.y, target.z - current.z,
                            target.w - current.w);
        const float sqDist = delta.sqrMagnitude();
        // Equal vectors return before the division by a zero length. The sign test keeps a
        // negative step, which moves away, from looking positive once squared.
        if (sqDist == 0.0f || (maxDistanceDelta >= 0.0f && sqDist <= maxDistanceDelta * maxDistanceDelta)) {
            return target;
        }
        // The share of the way to go: a distance of 10 and a step of 2.5 give f = 0.25, applied to
        // every component of delta.
        const float f = maxDistanceDelta / std::sqrt(sqDist);
        return {current.x + delta.x * f, current.y + delta.y * f, current.z + delta.z * f,
                current.w + delta.w * f};
    }
    static constexpr Vector4 Scale(const Vector4& a, const Vector4& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
    }
    // Changes this object, unlike the static Scale with two arguments, which returns the product.
    constexpr void Scale(const Vector4& s) {
        x *= s.x;
        y *= s.y;
        z *= s.z;
        w *= s.w;
    }
    // Zero when onNormal is zero.
    static constexpr Vector4 Project(const Vector4& v, const Vector4& onNormal) {
        const float sqrMag = Dot(onNormal, onNormal);
        if (sqrMag < Mathf::Epsilon) return zero();
        // The squared length cancels the scale of onNormal, so it need not be a unit vector: v =
        // (3, 4, 0, 0) on (2, 0, 0, 0) gives f = 6 / 4 = 1.5 and the result (3, 0, 0, 0).
        const float f = Dot(v, onNormal) / sqrMag;
        return {onNormal.x * f, onNormal.y * f, onNormal.z * f, onNormal.w * f};
    }
    // Picks each component on its own, so the result can mix both inputs: (1, 5, 0, 0) and (3, 2,
    // 0, 0) give (1, 2, 0, 0).
    static constexpr Vector4 Min(const Vector4& a, const Vector4& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z), Mathf::Min(a.w, b.w)};
    }
    static constexpr Vector4 Max(const Vector4& a, const Vector4& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z), Mathf::Max(a.w, b.w)};
    }

    constexpr Vector4& operator+=(const Vector4& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        w += o.w;
        return *this;
    }
    constexpr Vector4& operator-=(const Vector4& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        w -= o.w;
        return *this;
    }
    constexpr Vector4& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    // s is a copy, so dividing a vector by one of its own components uses the old value
    // throughout.
    constexpr Vector4& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }

    // "(1.00, 2.00, 3.00, 4.00)": two decimals unless told otherwise.
    std::string ToString(int decimals = 2) const;
};

constexpr Vector4 operator+(const Vector4& a, const Vector4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
constexpr Vector4 operator-(const Vector4& a, const Vector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
constexpr Vector4 operator-(const Vector4& v) {
    return {-v.x, -v.y, -v.z, -v.w};
}
constexpr Vector4 operator*(const Vector4& v, float s) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}
constexpr Vector4 operator*(float s, const Vector4& v) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}
constexpr Vector4 operator/(const Vector4& v, float s) {
    return {v.x / s, v.y / s, v.z / s, v.w / s};
}
// Equal when the squared distance is below kEpsilon^2.
constexpr bool operator==(const Vector4& a, const Vector4& b) {
    // All four differences share one tolerance, so vectors that differ only in w by 0.001 are
    // unequal. A NaN component makes the result false.
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z, dw = a.w - b.w;
    return dx * dx + dy * dy + dz * dz + dw * dw < Vector4::kEpsilon * Vector4::kEpsilon;
}
constexpr bool operator!=(const Vector4& a, const Vector4& b) {
    return !(a == b);
}

std::ostream& operator<<(std::ostream& os, const Vector4& v);  // ToString()
void PrintTo(const Vector4& v, std::ostream* os);              // test output, with more decimals

}  // namespace engine
