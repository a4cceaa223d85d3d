/*
 * Creates rotations from Euler angles, an axis and angle, or directions, converts them back, and
 * blends between them. Direction-based builders first form a 3x3 rotation matrix and pass it to
 * QuaternionFromMatrix, which Matrix4x4 also uses. Angles are in degrees at the interface and
 * radians inside. Since q and -q are the same rotation, the blending and angle methods look at the
 * sign of the dot product to take the shorter way round.
 */
#include "engine/math/Quaternion.h"

#include <cmath>
#include <ostream>

#include "engine/math/detail/NumberFormat.h"
#include "engine/math/detail/RotationMatrix.h"

namespace engine {

namespace {

// Into [0, 360); -0 and values that round up to 360 become 0.
float Wrap360(float degrees) {
    // One step each way, so the input must lie in [-360, 720); atan2 results do. The order
    // matters: a tiny negative such as -1e-9 plus 360 rounds to 360, which the second test then
    // brings to 0.
    if (degrees < 0.0f) degrees += 360.0f;
    if (degrees >= 360.0f) degrees -= 360.0f;
    // Adding +0 is what turns -0 into 0, so it is not a spare operation.
    return degrees + 0.0f;
}

// Moeller & Hughes, "Efficiently building a matrix to rotate one vector to another": from and to are unit
// vectors. Nearly (anti)parallel vectors go through a reflection about the coordinate axis most orthogonal to
// from, which fixes the 180-degree axis (forward to back turns about x). Doubles keep the cancellation near
// 180 degrees harmless.
void FromToMatrix(const Vector3& fromF, const Vector3& toF, detail::Matrix3& out) {
    const double from[3] = {fromF.x, fromF.y, fromF.z};
    const double to[3] = {toF.x, toF.y, toF.z};
    const double e = from[0] * to[0] + from[1] * to[1] + from[2] * to[2];
    // e is the cosine of the angle between the vectors. Near -1 the general formula below would
    // divide by almost zero.
    if (std::abs(e) > 1.0 - 0.000001) {
        double axis[3] = {std::abs(from[0]), std::abs(from[1]), std::abs(from[2])};
        int pick;
        // Picks the smallest component of from. In a unit vector it is at most 0.578, so u can't
        // vanish and the division for c1 holds; v is covered as well because to is nearly from or
        // its opposite.
        if (axis[0] < axis[1]) {
            pick = axis[0] < axis[2] ? 0 : 2;
        } else {
            pick = axis[1] < axis[2] ? 1 : 2;
        }
        axis[0] = axis[1] = axis[2] = 0.0;
        axis[pick] = 1.0;
        double u[3], v[3];
        for (int i = 0; i < 3; ++i) {
            u[i] = axis[i] - from[i];
            v[i] = axis[i] - to[i];
        }
        const double c1 = 2.0 / (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        const double c2 = 2.0 / (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        const double c3 = c1 * c2 * (u[0] * v[0] + u[1] * v[1] + u[2] * v[2]);
        // Product of two reflections, the first taking from to the chosen axis and the second
        // taking that axis to to. For from (0, 0, 1) and to (0, 0, -1), pick is 1, u is (0, 1,
        // -1), v is (0, 1, 1) and c3 is 0, giving the diagonal (1, -1, -1).
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                const double value = -c1 * u[i] * u[j] - c2 * v[i] * v[j] + c3 * v[i] * u[j];
                out[i][j] = static_cast<float>(value + (i == j ? 1.0 : 0.0));
            }
        }
        return;
    }
    // v is the cross product, the rotation axis scaled by the sine. For from +X and to +Y it is
    // (0, 0, 1) with e = 0 and h = 1, so the first column of m comes out as (0, 1, 0).
    const double v[3] = {from[1] * to[2] - from[2] * to[1], from[2] * to[0] - from[0] * to[2],
                         from[0] * to[1] - from[1] * to[0]};
    const double h = 1.0 / (1.0 + e);
    const double hvx = h * v[0], hvz = h * v[2];
    const double hvxy = hvx * v[1], hvxz = hvx * v[2], hvyz = hvz * v[1];
    const double m[3][3] = {{e + hvx * v[0], hvxy - v[2], hvxz + v[1]},
                            {hvxy + v[2], e + h * v[1] * v[1], hvyz - v[0]},
                            {hvxz - v[1], hvyz + v[0], e + hvz * v[2]}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out[i][j] = static_cast<float>(m[i][j]);
    }
}

}  // namespace

namespace detail {

// Needs a pure rotation indexed [row][column]; scale must be removed beforehand. Each branch takes
// its square root for a component that is well away from zero, since the others are found by
// dividing by it.
Quaternion QuaternionFromMatrix(const Matrix3& m) {
    Quaternion q;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f) {
        float root = std::sqrt(trace + 1.0f);  // 2w
        q.w = 0.5f * root;
        // Now 1 / (4w), and each off-diagonal difference equals 4w times one component.
        root = 0.5f / root;
        q.x = (m[2][1] - m[1][2]) * root;
        q.y = (m[0][2] - m[2][0]) * root;
        q.z = (m[1][0] - m[0][1]) * root;
    } else {
        // Cyclic successor, so i, j, k is always an even permutation of x, y, z. The sign of w
        // below depends on that.
        constexpr int next[3] = {1, 2, 0};
        int i = 0;
        if (m[1][1] > m[0][0]) i = 1;
        // Compares with the winner so far, leaving i at the largest diagonal entry. For a half
        // turn about x the diagonal is (1, -1, -1), so i is 0, root is 2 and q.x is 1.
        if (m[2][2] > m[i][i]) i = 2;
        const int j = next[i];
        const int k = next[j];
        float root = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
        float* xyz[3] = {&q.x, &q.y, &q.z};
        *xyz[i] = 0.5f * root;
        root = 0.5f / root;
        q.w = (m[k][j] - m[j][k]) * root;
        *xyz[j] = (m[j][i] + m[i][j]) * root;
        *xyz[k] = (m[k][i] + m[i][k]) * root;
    }
    return Quaternion::Normalize(q);
}

}  // namespace detail

// Turns about z first, then x, then y. Euler(0, 90, 0) gives (0, 0.7071, 0, 0.7071).
Quaternion Quaternion::Euler(float x, float y, float z) {
    const float hx = x * Mathf::Deg2Rad * 0.5f, hy = y * Mathf::Deg2Rad * 0.5f,
                hz = z * Mathf::Deg2Rad * 0.5f;
    const float cx = std::cos(hx), sx = std::sin(hx);
    const float cy = std::cos(hy), sy = std::sin(hy);
    const float cz = std::cos(hz), sz = std::sin(hz);
    // qY * qX * qZ, multiplied out.
    return {cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz,
            cy * cx * cz + sy * sx * sz};
}

// Returns an equivalent triple, not necessarily the one given to Euler: x comes out within 90
// degrees of level before wrapping, so Euler(120, 0, 0) reads back as (60, 180, 180) and -30 as
// 330.
Vector3 Quaternion::eulerAngles() const {
    const Quaternion q = normalized();
    // In the matrix R = Ry * Rx * Rz, R[1][2] is -sin(x) alone; R[0][2], R[2][2] give y and R[1][0], R[1][1]
    // z.
    const float halfSinX = q.w * q.x - q.y * q.z;
    const float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    const float m01 = 2.0f * (q.x * q.y - q.w * q.z);
    float ex, ey, ez;
    if (halfSinX > 0.499999f) {
        // Looking straight down: only y - z is defined; z is 0.
        ex = 90.0f;
        // At the pole m01 and m00 are the sine and cosine of y - z, so Euler(90, 50, 20) reads
        // back as (90, 30, 0).
        ey = std::atan2(m01, m00) * Mathf::Rad2Deg;
        ez = 0.0f;
    } else if (halfSinX < -0.499999f) {
        // Straight up: only y + z is defined.
        ex = -90.0f;
        // Here m01 is -sin(y + z), hence the negation: Euler(-90, 50, 20) becomes (270, 70, 0).
        ey = std::atan2(-m01, m00) * Mathf::Rad2Deg;
        ez = 0.0f;
    } else {
        const float m02 = 2.0f * (q.x * q.z + q.w * q.y);
        const float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
        const float m10 = 2.0f * (q.x * q.y + q.w * q.z);
        const float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
        // atan2 against |cos x| keeps precision near the poles, where asin would not.
        ex = std::atan2(2.0f * halfSinX, std::sqrt(m10 * m10 + m11 * m11)) * Mathf::Rad2Deg;
        ey = std::atan2(m02, m22) * Mathf::Rad2Deg;
        ez = std::atan2(m10, m11) * Mathf::Rad2Deg;
    }
    return {Wrap360(ex), Wrap360(ey), Wrap360(ez)};
}

Quaternion Quaternion::AngleAxis(float angle, const Vector3& axis) {
    const float mag = axis.magnitude();
    // Written as a negated comparison so that a NaN length also yields identity.
    if (!(mag > 0.000001f)) return identity();
    const float half = angle * Mathf::Deg2Rad * 0.5f;
    // Dividing by the length lets callers pass an axis that isn't normalized.
    const float s = std::sin(half) / mag;
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
    const Quaternion q = normalized();
    const float sinHalf = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // sinHalf is never negative, so the angle falls in 0 to 360, passing 180 when w is negative.
    angle = 2.0f * std::atan2(sinHalf, q.w) * Mathf::Rad2Deg;
    // With almost no rotation the axis is undefined, and right() stands in for it.
    axis = sinHalf > 1e-7f ? Vector3(q.x / sinHalf, q.y / sinHalf, q.z / sinHalf) : Vector3::right();
}

// Keeps forward exactly and uses upwards only as a hint for roll; y is rebuilt from z and x,
// already unit length because those two are perpendicular units.
Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& upwards) {
    const float mag = forward.magnitude();
    if (mag < Vector3::kEpsilon) return identity();
    const Vector3 z = forward / mag;
    Vector3 x = Vector3::Cross(upwards, z);
    const float xMag = x.magnitude();
    // upwards is zero or parallel to forward, so roll is undetermined and the direct turn from +Z
    // is used.
    if (xMag < Vector3::kEpsilon) return FromToRotation(Vector3::forward(), z);
    x = x / xMag;
    const Vector3 y = Vector3::Cross(z, x);
    const detail::Matrix3 m = {{x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z}};
    return detail::QuaternionFromMatrix(m);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    const float fromMag = from.magnitude();
    const float toMag = to.magnitude();
    // Lengths don't matter, but a vector too short to have a direction gives identity.
    if (fromMag < Vector3::kEpsilon || toMag < Vector3::kEpsilon) return identity();
    detail::Matrix3 m;
    FromToMatrix(from / fromMag, to / toMag, m);
    return detail::QuaternionFromMatrix(m);
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    float dot = Dot(a, b);
    Quaternion end = b;
    // Flips b to its equivalent negative for the shorter arc. Between 0 and 350 degrees about y,
    // halfway is then 355, not 175.
    if (dot < 0.0f) {
        dot = -dot;
        end = {-b.x, -b.y, -b.z, -b.w};
    }
    // Also keeps acos away from a dot that rounding pushed above 1, and invSin away from a zero
    // sine.
    if (dot > 0.9995f) return LerpUnclamped(a, end, t);  // too close for the sines to be precise
    const float angle = std::acos(dot);
    const float invSin = 1.0f / std::sin(angle);
    const float wa = std::sin((1.0f - t) * angle) * invSin;
    const float wb = std::sin(t * angle) * invSin;
    return Normalize(
        {a.x * wa + end.x * wb, a.y * wa + end.y * wb, a.z * wa + end.z * wb, a.w * wa + end.w * wb});
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

// Blends components in a straight line and renormalizes, so the turning speed is not constant over
// t.
Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
    const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    return Normalize({a.x + t * (sign * b.x - a.x), a.y + t * (sign * b.y - a.y),
                      a.z + t * (sign * b.z - a.z), a.w + t * (sign * b.w - a.w)});
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    // Angle returns exactly 0 for rotations it deems equal, which makes this comparison valid and
    // avoids dividing by zero.
    if (angle == 0.0f) return to;
    // The cap at 1 prevents overshoot: 90 degrees apart with a limit of 30 gives t = 1/3. There is
    // no lower cap, so a negative limit turns away from to.
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // The absolute value treats q and -q alike, limiting the result to 180, and the cap keeps acos
    // in its domain. The dot is the cosine of half the angle: 0.7071 means 45, doubled to 90.
    const float dot = Mathf::Min(Mathf::Abs(Dot(a, b)), 1.0f);
    return IsEqualUsingDot(dot) ? 0.0f : std::acos(dot) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
    const float mag = std::sqrt(Dot(q, q));
    // A near-zero quaternion holds no rotation, so identity replaces a division by almost nothing.
    if (mag < Mathf::Epsilon) return identity();
    return {q.x / mag, q.y / mag, q.z / mag, q.w / mag};
}

std::string Quaternion::ToString(int decimals) const {
    const float values[] = {x, y, z, w};
    return detail::FormatTuple("", values, 4, decimals);
}

std::ostream& operator<<(std::ostream& os, const Quaternion& q) {
    return os << q.ToString();
}

void PrintTo(const Quaternion& q, std::ostream* os) {
    *os << q.ToString(7);
}

}  // namespace engine
