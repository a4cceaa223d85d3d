/*
 * Builds transform and projection matrices and takes them apart again into determinant, inverse,
 * scale and rotation, along with their text form. TRS is the common builder for poses, and LookAt
 * feeds it a rotation made by Quaternion. In the other direction, rotation() relies on
 * lossyScale() to strip scale and mirroring before the 3x3 part goes to the matrix-to-quaternion
 * routine. No state is kept between calls; determinants and the inverse are computed in double and
 * narrowed to float at the end.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>
#include <ostream>

#include "engine/math/detail/NumberFormat.h"
#include "engine/math/detail/RotationMatrix.h"

namespace engine {

namespace {
// Takes the 3x3 row by row and expands along its first row. The double parameters widen float
// arguments before the products are formed.
double Det3(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}
}  // namespace

// Expects a unit q, since nothing here normalizes it. Each rotation column is multiplied by one
// scale component, so scaling acts before rotation. For 90 degrees about y, q is (0, 0.7071, 0,
// 0.7071): yy and wy are both 1, so m00 is 0, m20 is -1 and m02 is 1, which carries +Z to +X.
Matrix4x4 Matrix4x4::TRS(const Vector3& position, const Quaternion& q, const Vector3& scale) {
    const float x = q.x * 2.0f, y = q.y * 2.0f, z = q.z * 2.0f;
    const float xx = q.x * x, yy = q.y * y, zz = q.z * z;
    const float xy = q.x * y, xz = q.x * z, yz = q.y * z;
    const float wx = q.w * x, wy = q.w * y, wz = q.w * z;
    Matrix4x4 m;
    m.m00 = (1.0f - (yy + zz)) * scale.x;
    m.m10 = (xy + wz) * scale.x;
    m.m20 = (xz - wy) * scale.x;
    m.m01 = (xy - wz) * scale.y;
    m.m11 = (1.0f - (xx + zz)) * scale.y;
    m.m21 = (yz + wx) * scale.y;
    m.m02 = (xz + wy) * scale.z;
    m.m12 = (yz - wx) * scale.z;
    m.m22 = (1.0f - (xx + yy)) * scale.z;
    m.m03 = position.x;
    m.m13 = position.y;
    m.m23 = position.z;
    // A default matrix is all zeros, so this corner has to be set for points to keep w = 1.
    m.m33 = 1.0f;
    return m;
}

// Divides by aspect, sin(half) and zNear - zFar, so none of them may be zero. A fov of 90 gives a
// cotangent of 1.
Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float zNear, float zFar) {
    const float half = fov * Mathf::Deg2Rad * 0.5f;
    const float cotangent = std::cos(half) / std::sin(half);
    const float deltaZ = zNear - zFar;
    Matrix4x4 m;
    m.m00 = cotangent / aspect;
    m.m11 = cotangent;
    m.m22 = (zFar + zNear) / deltaZ;
    m.m23 = 2.0f * zNear * zFar / deltaZ;
    // Copies -z into w while m33 stays 0, so the later divide by w shrinks distant points.
    // Together with m22 and m23, z = -zNear ends up at -zNear / zNear = -1 and z = -zFar at zFar /
    // zFar = 1.
    m.m32 = -1.0f;
    return m;
}

// Maps each range linearly onto [-1, 1], so the two bounds of a pair must differ. With left 0 and
// right 800, m00 is 0.0025 and m03 is -1: x = 0 lands on -1 and x = 800 on 1.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 m = identity();
    m.m00 = 2.0f / (right - left);
    m.m03 = -(right + left) / (right - left);
    m.m11 = 2.0f / (top - bottom);
    m.m13 = -(top + bottom) / (top - bottom);
    m.m22 = -2.0f / (zFar - zNear);
    m.m23 = -(zFar + zNear) / (zFar - zNear);
    return m;
}

// If from equals to, LookRotation returns identity and the result is a plain translation.
Matrix4x4 Matrix4x4::LookAt(const Vector3& from, const Vector3& to, const Vector3& up) {
    return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one());
}

float Matrix4x4::determinant() const {
    return static_cast<float>(m00 * Det3(m11, m12, m13, m21, m22, m23, m31, m32, m33) -
                              m01 * Det3(m10, m12, m13, m20, m22, m23, m30, m32, m33) +
                              m02 * Det3(m10, m11, m13, m20, m21, m23, m30, m31, m33) -
                              m03 * Det3(m10, m11, m12, m20, m21, m22, m30, m31, m32));
}

Matrix4x4 Matrix4x4::inverse() const {
    // Cofactors in double: poses chained through a deep hierarchy stay invertible to float precision.
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = (*this)[i];
    double inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // First row of the adjugate times the first column of the matrix, reusing cofactors already
    // computed. For a scale of (2, 4, 5), inv[0] is 20 and det is 40, so out[0] becomes 0.5.
    const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4x4 out;
    // An exact zero or a non-finite determinant stops here; a tiny nonzero one is still divided
    // through.
    if (det == 0.0 || !std::isfinite(det)) return out;
    for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(inv[i] / det);
    return out;
}

Vector3 Matrix4x4::lossyScale() const {
    Vector3 scale(Vector3(m00, m10, m20).magnitude(), Vector3(m01, m11, m21).magnitude(),
                  Vector3(m02, m12, m22).magnitude());
    // Lengths lose the sign, so mirroring has to come from the determinant, which can't tell which
    // axis was flipped. A scale of (1, -2, 3) therefore reads back as (-1, 2, 3), and rotation()
    // absorbs the difference as a half turn.
    const double det3 = Det3(m00, m01, m02, m10, m11, m12, m20, m21, m22);
    if (det3 < 0.0) scale.x = -scale.x;
    return scale;
}

Quaternion Matrix4x4::rotation() const {
    const Vector3 scale = lossyScale();
    // Must precede the divisions: a collapsed axis has no direction left to recover.
    if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) return Quaternion::identity();
    const Vector3 x = Vector3(m00, m10, m20) / scale.x;
    const Vector3 y = Vector3(m01, m11, m21) / scale.y;
    const Vector3 z = Vector3(m02, m12, m22) / scale.z;
    // The normalized axes become columns, because Matrix3 is indexed [row][column].
    const detail::Matrix3 m = {{x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z}};
    return detail::QuaternionFromMatrix(m);
}

std::string Matrix4x4::ToString(int decimals) const {
    std::string out;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            detail::AppendFixed(out, (*this)(row, column), decimals);
            // The last row ends in a newline too.
            out += column < 3 ? '\t' : '\n';
        }
    }
    return out;
}

std::ostream& operator<<(std::ostream& os, const Matrix4x4& m) {
    return os << m.ToString();
}

void PrintTo(const Matrix4x4& m, std::ostream* os) {
    *os << '\n' << m.ToString(6);
}

}  // namespace engine
