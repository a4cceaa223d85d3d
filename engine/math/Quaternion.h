#pragma once
// Quaternion: a rotation in the left-handed, Y-up world. Euler angles are degrees applied about Z, then X,
// then Y (Euler(x, y, z) == AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward)), so
// Euler(0, 90, 0) * forward == right and Euler(90, 0, 0) * forward == down.
//
// Unlike the scripting language, a default-constructed Quaternion is the identity, not the invalid (0,0,0,0).
//
// Ownership: a plain value. Thread safety: any thread.

#include <cassert>
#include <iosfwd>
#include <string>

#include "engine/math/Mathf.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Quaternion {
    static constexpr float kEpsilon = 0.000001f;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 4 && "Quaternion index out of range");
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 4 && "Quaternion index out of range");
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }
    constexpr void Set(float newX, float newY, float newZ, float newW) {
        x = newX;
        y = newY;
        z = newZ;
        w = newW;
    }

    // Degrees; rotates about Z, then X, then Y.
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(const Vector3& euler) { return Euler(euler.x, euler.y, euler.z); }
    // Each angle in [0, 360). Near x = +-90 (gimbal lock) x is exactly 90 or 270, z is 0 and y takes the
    // rest.
    Vector3 eulerAngles() const;
    void SetEulerAngles(const Vector3& euler) { *this = Euler(euler); }

    // Degrees about axis (any length); the identity for a zero axis.
    static Quaternion AngleAxis(float angle, const Vector3& axis);
    // Degrees in [0, 360] and a unit axis; the identity gives 0 about (1, 0, 0).
    void ToAngleAxis(float& angle, Vector3& axis) const;

    // Local +Z along forward and +Y as near upwards as it can be. forward zero gives the identity; forward
    // parallel to upwards gives FromToRotation(Vector3::forward(), forward).
    static Quaternion LookRotation(const Vector3& forward, const Vector3& upwards = Vector3::up());
    void SetLookRotation(const Vector3& view, const Vector3& up = Vector3::up()) {
        *this = LookRotation(view, up);
    }
    // The smallest rotation taking the direction of from onto that of to; the identity if either is zero.
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    void SetFromToRotation(const Vector3& from, const Vector3& to) { *this = FromToRotation(from, to); }

    // Spherical, along the shorter arc; t clamped to [0, 1].
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Component-wise along the shorter arc, then normalized; t clamped to [0, 1].
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    // Turns from towards to by at most maxDegreesDelta (negative turns away).
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta);

    // The conjugate: the inverse of a unit quaternion.
    static constexpr Quaternion Inverse(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }
    static constexpr float Dot(const Quaternion& a, const Quaternion& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Degrees between two rotations (q and -q are the same rotation: 0).
    static float Angle(const Quaternion& a, const Quaternion& b);
    // The identity when the length is (nearly) zero.
    static Quaternion Normalize(const Quaternion& q);
    Quaternion normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }

    // "(0.00000, 0.00000, 0.00000, 1.00000)": five decimals unless told otherwise.
    std::string ToString(int decimals = 5) const;

    static constexpr bool IsEqualUsingDot(float dot) { return dot > 1.0f - kEpsilon; }
};

// Applies b first, then a.
constexpr Quaternion operator*(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Rotates point by rotation.
constexpr Vector3 operator*(const Quaternion& rotation, const Vector3& point) {
    const float x = rotation.x * 2.0f, y = rotation.y * 2.0f, z = rotation.z * 2.0f;
    const float xx = rotation.x * x, yy = rotation.y * y, zz = rotation.z * z;
    const float xy = rotation.x * y, xz = rotation.x * z, yz = rotation.y * z;
    const float wx = rotation.w * x, wy = rotation.w * y, wz = rotation.w * z;
    return {(1.0f - (yy + zz)) * point.x + (xy - wz) * point.y + (xz + wy) * point.z,
            (xy + wz) * point.x + (1.0f - (xx + zz)) * point.y + (yz - wx) * point.z,
            (xz - wy) * point.x + (yz + wx) * point.y + (1.0f - (xx + yy)) * point.z};
}

// Equal when the dot product is within kEpsilon of 1. Note q != -q although both are the same rotation;
// compare rotations with Quaternion::Angle.
constexpr bool operator==(const Quaternion& a, const Quaternion& b) {
    return Quaternion::IsEqualUsingDot(Quaternion::Dot(a, b));
}
constexpr bool operator!=(const Quaternion& a, const Quaternion& b) {
    return !(a == b);
}

std::ostream& operator<<(std::ostream& os, const Quaternion& q);  // ToString()
void PrintTo(const Quaternion& q, std::ostream* os);              // test output, with more decimals

}  // namespace engine
