#pragma once
// Matrix4x4: a 4x4 float matrix acting on column vectors (v' = M * v), stored column by column like the
// engine's (fields m<row><column> in column order; index = row + column * 4). TRS(p, r, s) scales, then
// rotates, then translates. Projections follow the GL clip-space convention (camera looks down -Z, depth
// in [-1, 1]).
//
// As in the scripting language, a default-constructed Matrix4x4 is all zeros; start from identity().
//
// Ownership: a plain value. Thread safety: any thread.

#include <cassert>
#include <iosfwd>
#include <string>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

struct Matrix4x4 {
    float m00 = 0.0f, m10 = 0.0f, m20 = 0.0f, m30 = 0.0f;
    float m01 = 0.0f, m11 = 0.0f, m21 = 0.0f, m31 = 0.0f;
    float m02 = 0.0f, m12 = 0.0f, m22 = 0.0f, m32 = 0.0f;
    float m03 = 0.0f, m13 = 0.0f, m23 = 0.0f, m33 = 0.0f;

    constexpr Matrix4x4() = default;
    constexpr Matrix4x4(const Vector4& column0, const Vector4& column1, const Vector4& column2,
                        const Vector4& column3)
        : m00(column0.x),
          m10(column0.y),
          m20(column0.z),
          m30(column0.w),
          m01(column1.x),
          m11(column1.y),
          m21(column1.z),
          m31(column1.w),
          m02(column2.x),
          m12(column2.y),
          m22(column2.z),
          m32(column2.w),
          m03(column3.x),
          m13(column3.y),
          m23(column3.z),
          m33(column3.w) {}

    static constexpr Matrix4x4 zero() { return {}; }
    static constexpr Matrix4x4 identity() {
        return {{1.0f, 0.0f, 0.0f, 0.0f},
                {0.0f, 1.0f, 0.0f, 0.0f},
                {0.0f, 0.0f, 1.0f, 0.0f},
                {0.0f, 0.0f, 0.0f, 1.0f}};
    }

    // Element by column-major index 0..15 (row + column * 4).
    constexpr float& operator[](int index) {
        assert(index >= 0 && index < 16 && "Matrix4x4 index out of range");
        return this->*kElements[index & 15];
    }
    constexpr float operator[](int index) const {
        assert(index >= 0 && index < 16 && "Matrix4x4 index out of range");
        return this->*kElements[index & 15];
    }
    constexpr float& operator()(int row, int column) { return (*this)[row + column * 4]; }
    constexpr float operator()(int row, int column) const { return (*this)[row + column * 4]; }

    constexpr Vector4 GetColumn(int index) const {
        return {(*this)(0, index), (*this)(1, index), (*this)(2, index), (*this)(3, index)};
    }
    constexpr Vector4 GetRow(int index) const {
        return {(*this)(index, 0), (*this)(index, 1), (*this)(index, 2), (*this)(index, 3)};
    }
    constexpr void SetColumn(int index, const Vector4& column) {
        for (int row = 0; row < 4; ++row) (*this)(row, index) = column[row];
    }
    constexpr void SetRow(int index, const Vector4& row) {
        for (int column = 0; column < 4; ++column) (*this)(index, column) = row[column];
    }

    constexpr Vector3 GetPosition() const { return {m03, m13, m23}; }
    // The rotation of the upper 3x3 once its scale is removed (a negative determinant flips x).
    Quaternion rotation() const;
    // Column lengths, x negative when the matrix mirrors; exact only without skew.
    Vector3 lossyScale() const;
    constexpr bool isIdentity() const;
    float determinant() const;
    // All zeros when the matrix is singular.
    Matrix4x4 inverse() const;
    static Matrix4x4 Inverse(const Matrix4x4& m) { return m.inverse(); }
    constexpr Matrix4x4 transpose() const;
    static constexpr Matrix4x4 Transpose(const Matrix4x4& m) { return m.transpose(); }

    // Full projective transform, divided by w.
    constexpr Vector3 MultiplyPoint(const Vector3& p) const {
        const float w = 1.0f / (m30 * p.x + m31 * p.y + m32 * p.z + m33);
        return {(m00 * p.x + m01 * p.y + m02 * p.z + m03) * w, (m10 * p.x + m11 * p.y + m12 * p.z + m13) * w,
                (m20 * p.x + m21 * p.y + m22 * p.z + m23) * w};
    }
    // Affine transform: the bottom row is taken as (0, 0, 0, 1).
    constexpr Vector3 MultiplyPoint3x4(const Vector3& p) const {
        return {m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
                m20 * p.x + m21 * p.y + m22 * p.z + m23};
    }
    // The upper 3x3 only: directions, no translation.
    constexpr Vector3 MultiplyVector(const Vector3& v) const {
        return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
                m20 * v.x + m21 * v.y + m22 * v.z};
    }

    static Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
    void SetTRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
        *this = TRS(position, rotation, scale);
    }
    static constexpr Matrix4x4 Translate(const Vector3& v) {
        Matrix4x4 m = identity();
        m.m03 = v.x;
        m.m13 = v.y;
        m.m23 = v.z;
        return m;
    }
    static Matrix4x4 Rotate(const Quaternion& q) { return TRS(Vector3::zero(), q, Vector3::one()); }
    static constexpr Matrix4x4 Scale(const Vector3& v) {
        Matrix4x4 m;
        m.m00 = v.x;
        m.m11 = v.y;
        m.m22 = v.z;
        m.m33 = 1.0f;
        return m;
    }
    // Vertical field of view in degrees.
    static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Placed at from with +Z towards to (a camera's pose, not its view matrix).
    static Matrix4x4 LookAt(const Vector3& from, const Vector3& to, const Vector3& up);

    // Rows separated by '\n', elements by '\t', five decimals unless told otherwise.
    std::string ToString(int decimals = 5) const;

private:
    static constexpr float Matrix4x4::*kElements[16] = {
        &Matrix4x4::m00, &Matrix4x4::m10, &Matrix4x4::m20, &Matrix4x4::m30, &Matrix4x4::m01, &Matrix4x4::m11,
        &Matrix4x4::m21, &Matrix4x4::m31, &Matrix4x4::m02, &Matrix4x4::m12, &Matrix4x4::m22, &Matrix4x4::m32,
        &Matrix4x4::m03, &Matrix4x4::m13, &Matrix4x4::m23, &Matrix4x4::m33};
};

constexpr Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 out;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            out(row, column) = a(row, 0) * b(0, column) + a(row, 1) * b(1, column) +
                               a(row, 2) * b(2, column) + a(row, 3) * b(3, column);
        }
    }
    return out;
}

constexpr Vector4 operator*(const Matrix4x4& m, const Vector4& v) {
    return {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w,
            m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
            m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w,
            m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w};
}

// Column by column with Vector4's approximate ==.
constexpr bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    for (int column = 0; column < 4; ++column) {
        if (a.GetColumn(column) != b.GetColumn(column)) return false;
    }
    return true;
}
constexpr bool operator!=(const Matrix4x4& a, const Matrix4x4& b) {
    return !(a == b);
}

constexpr bool Matrix4x4::isIdentity() const {
    return *this == identity();
}

constexpr Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 out;
    for (int i = 0; i < 4; ++i) out.SetRow(i, GetColumn(i));
    return out;
}

std::ostream& operator<<(std::ostream& os, const Matrix4x4& m);  // ToString()
void PrintTo(const Matrix4x4& m, std::ostream* os);              // test output, with more decimals

}  // namespace engine
