/*
 * Does 3D float arithmetic by value, with every member inline except SmoothDamp and ToString.
 * Functions that return a vector leave their inputs alone, apart from SmoothDamp, which updates
 * the caller's currentVelocity and needs the same variable passed again on the next step. Dot and
 * Cross are the base for the rest: angles, projections and reflections are built from them.
 * Near-zero lengths are caught before dividing in Normalize, Angle and the projections, but the
 * division operators have no such check.
 */
#pragma once
// Vector3: positions, directions and scales in the left-handed, Y-up world, with the engine's approximate
// equality. Cross(right, up) == forward.
//
// Ownership: a plain value. Thread safety: any thread.

#include <cassert>
#include <cmath>
#include <iosfwd>
#include <string>

#include "engine/math/Mathf.h"
#include "engine/math/Vector2.h"

namespace engine {

struct Vector3 {
    // Normalize uses it as a length and operator== as a distance, squared there to match the
    // squared sum.
    static constexpr float kEpsilon = 0.00001f;
    // Compared in Angle with the product of both lengths, so it is far smaller than kEpsilon:
    // lengths of 1e-6 and 1e-6 give 1e-12 and pass.
    static constexpr float kEpsilonNormalSqrt = 1e-15f;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x, float y, float z = 0.0f) : x(x), y(y), z(z) {}
    // Explicit, so a Vector2 cannot slip unnoticed into a function that takes a Vector3. The
    // caller may supply z, and the cast back loses it.
    constexpr explicit Vector3(const Vector2& v, float z = 0.0f) : x(v.x), y(v.y), z(z) {}
    constexpr explicit operator Vector2() const { return {x, y}; }  // drops z

    static constexpr Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 one() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 down() { return {0.0f, -1.0f, 0.0f}; }
    static constexpr Vector3 left() { return {-1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 forward() { return {0.0f, 0.0f, 1.0f}; }
    static constexpr Vector3 back() { return {0.0f, 0.0f, -1.0f}; }

    // The index must be 0 to 2. With NDEBUG the assert is gone, and any index other than 0 or 1
    // then refers to z.
    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 3 && "Vector3 index out of range");
        return i == 0 ? x : (i == 1 ? y : z);
    }
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 3 && "Vector3 index out of range");
        return i == 0 ? x : (i == 1 ? y : z);
    }
    constexpr void Set(float newX, float newY, float newZ) {
        x = newX;
        y = newY;
        z = newZ;
    }

    // Enough for comparing lengths, provided the limit is squared as well. Components above about
    // 1.8e19 overflow to infinity here.
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    static constexpr float SqrMagnitude(const Vector3& v) { return v.sqrMagnitude(); }
    static float Magnitude(const Vector3& v) { return v.magnitude(); }
    // Zero when the length is at most kEpsilon.
    static Vector3 Normalize(const Vector3& v) {
        const float mag = v.magnitude();
        // Dividing by a tiny mag would magnify rounding noise into a direction, so such vectors
        // collapse to zero. A NaN length fails the test too.
        return mag > kEpsilon ? Vector3(v.x / mag, v.y / mag, v.z / mag) : zero();
    }
    Vector3 normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }

    static constexpr float Dot(const Vector3& a, const Vector3& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }
    // Perpendicular to both inputs, and zero when they are parallel. Swapping a and b flips the
    // sign, which SignedAngle relies on to tell the direction of turn.
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vector3& a, const Vector3& b) {
        return Vector3(a.x - b.x, a.y - b.y, a.z - b.z).magnitude();
    }
    // Does not limit t: between z = 0 and z = 4, t = 2 gives 8. Lerp clamps first and then comes
    // here.
    static constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static constexpr Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    // Moves in a straight line by maxDistanceDelta and returns target itself once it is in reach.
    // From the origin to (0, 3, 4) with a step of 1, the result is (0, 0.6, 0.8). A negative step
    // leads away from target.
    static Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
        const float dx = target.x - current.x, dy = target.y - current.y, dz = target.z - current.z;
        const float sqDist = dx * dx + dy * dy + dz * dz;
        // The zero test protects the division by dist. A negative step has to skip the squared
        // comparison, where its sign would be lost.
        if (sqDist == 0.0f || (maxDistanceDelta >= 0.0f && sqDist <= maxDistanceDelta * maxDistanceDelta)) {
            return target;
        }
        const float dist = std::sqrt(sqDist);
        return {current.x + dx / dist * maxDistanceDelta, current.y + dy / dist * maxDistanceDelta,
                current.z + dz / dist * maxDistanceDelta};
    }
    // Mathf::SmoothDamp per axis on the distance; pass Mathf::Infinity for no speed limit.
    static Vector3 SmoothDamp(const Vector3& current, Vector3 target, Vector3& currentVelocity,
                              float smoothTime, float maxSpeed, float deltaTime);
    // Component-wise product. The static form returns a new vector, and the member form below
    // multiplies in place.
    static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    constexpr void Scale(const Vector3& s) {
        x *= s.x;
        y *= s.y;
        z *= s.z;
    }
    // Unsigned angle in degrees, 0 when either vector is (nearly) zero.
    static float Angle(const Vector3& from, const Vector3& to) {
        const float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (denominator < kEpsilonNormalSqrt) return 0.0f;
        // For parallel vectors rounding may give a quotient just above 1, and acos of that is NaN,
        // so it is clamped.
        return std::acos(Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    // Signed like AngleAxis about axis: SignedAngle(forward, right, up) is +90.
    static float SignedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
        // Only the sign of the dot product is used, so axis may have any length. The size is the
        // full angle between the vectors, not the angle seen along axis. From forward to right the
        // cross product is (0, 1, 0), and its dot with up is 1, hence +90.
        return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
    }
    static Vector3 ClampMagnitude(const Vector3& v, float maxLength) {
        const float sqrMag = v.sqrMagnitude();
        // An infinite maxLength always passes here for finite vectors, which is how SmoothDamp
        // runs without a speed limit.
        if (sqrMag <= maxLength * maxLength) return v;
        const float mag = std::sqrt(sqrMag);
        return {v.x / mag * maxLength, v.y / mag * maxLength, v.z / mag * maxLength};
    }
    // Zero when onNormal is zero.
    static constexpr Vector3 Project(const Vector3& v, const Vector3& onNormal) {
        const float sqrMag = Dot(onNormal, onNormal);
        if (sqrMag < Mathf::Epsilon) return zero();
        const float dot = Dot(v, onNormal);
        // Dividing by the squared length lets onNormal have any length: (3, 4, 0) onto (2, 0, 0)
        // has dot 6 and sqrMag 4, so x is 2 * 6 / 4 = 3 and the result is (3, 0, 0).
        return {onNormal.x * dot / sqrMag, onNormal.y * dot / sqrMag, onNormal.z * dot / sqrMag};
    }
    // v itself when planeNormal is zero.
    static constexpr Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
        const float sqrMag = Dot(planeNormal, planeNormal);
        if (sqrMag < Mathf::Epsilon) return v;
        const float dot = Dot(v, planeNormal);
        // Subtracts what Project would return: (3, 4, 0) with normal (0, 2, 0) has dot 8 and
        // sqrMag 4, so y becomes 4 - 2 * 8 / 4 = 0.
        return {v.x - planeNormal.x * dot / sqrMag, v.y - planeNormal.y * dot / sqrMag,
                v.z - planeNormal.z * dot / sqrMag};
    }
    // The normal must have unit length, as it is not divided out here: a normal of length 2 would
    // make the added part four times too large.
    static constexpr Vector3 Reflect(const Vector3& direction, const Vector3& normal) {
        const float factor = -2.0f * Dot(normal, direction);
        return {factor * normal.x + direction.x, factor * normal.y + direction.y,
                factor * normal.z + direction.z};
    }
    // Works per component, so the result may equal neither input: (1, 5, 0) and (3, 2, 0) give (1,
    // 2, 0).
    static constexpr Vector3 Min(const Vector3& a, const Vector3& b) {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static constexpr Vector3 Max(const Vector3& a, const Vector3& b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }

    constexpr Vector3& operator+=(const Vector3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vector3& operator-=(const Vector3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // s is taken by value, so v /= v.x is sound although x changes first.
    constexpr Vector3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }

    // "(1.00, 2.00, 3.00)": two decimals unless told otherwise.
    std::string ToString(int decimals = 2) const;
};

constexpr Vector3 operator+(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3 operator-(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vector3 operator-(const Vector3& v) {
    return {-v.x, -v.y, -v.z};
}
constexpr Vector3 operator*(const Vector3& v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr Vector3 operator*(float s, const Vector3& v) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr Vector3 operator/(const Vector3& v, float s) {
    return {v.x / s, v.y / s, v.z / s};
}
// Equal when the squared distance is below kEpsilon^2.
constexpr bool operator==(const Vector3& a, const Vector3& b) {
    // With a NaN component the sum is NaN and the comparison false, so such a vector does not even
    // equal itself.
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz < Vector3::kEpsilon * Vector3::kEpsilon;
}
constexpr bool operator!=(const Vector3& a, const Vector3& b) {
    return !(a == b);
}

std::ostream& operator<<(std::ostream& os, const Vector3& v);  // ToString()
void PrintTo(const Vector3& v, std::ostream* os);              // test output, with more decimals

}  // namespace engine
