// Matrices: column-major layout, TRS against rotating and scaling vectors directly, inverses, projection.

#include <gtest/gtest.h>

#include <random>

#include "engine/math/Matrix4x4.h"

namespace {

using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector3;
using engine::Vector4;

// One set of TRS inputs. Position, rotation and scale stay separate so that a test can build the
// matrix from them and also work out the expected result without any matrix.
struct Pose {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
};

// No scale here has a zero component, because the inverse test runs over these poses and needs
// each matrix to be invertible. A mirrored pose needs its negative sign on x, the axis the
// rotation test looks at.
const Pose kPoses[] = {
    {Vector3::zero(), Quaternion::identity(), Vector3::one()},
    {Vector3(1, 2, 3), Quaternion::Euler(0, 90, 0), Vector3::one()},
    {Vector3(-4, 0.5f, 10), Quaternion::Euler(30, 45, 60), Vector3(2, 3, 0.5f)},
    {Vector3(0, -7, 0), Quaternion::Euler(-10, 370, 725), Vector3(-1, 1, 1)},  // mirrored
    {Vector3(1.5f, 2, -3), Quaternion::Euler(90, 0, 30), Vector3(0.25f, 0.25f, 0.25f)},
};

TEST(Matrix4x4Test, StorageIsColumnMajor) {
    Matrix4x4 m;
    // Each element holds its own index, so a wrong mapping shows up as a wrong number. Row r of
    // column c is element r + 4 * c, which makes m(2, 3) equal 2 + 12 = 14.
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i);
    EXPECT_EQ(m.m10, 1.0f);  // index 1 is row 1 of column 0
    EXPECT_EQ(m.m01, 4.0f);
    EXPECT_EQ(m(2, 3), 14.0f);
    EXPECT_EQ(m.GetColumn(1), Vector4(4, 5, 6, 7));
    EXPECT_EQ(m.GetRow(1), Vector4(1, 5, 9, 13));
    EXPECT_EQ(m.transpose().GetColumn(1), m.GetRow(1));
    m.SetColumn(0, Vector4(-1, -2, -3, -4));
    // The row and column writes overlap at row 3 of column 0, so the later write wins there and -4
    // becomes 9.
    m.SetRow(3, Vector4(9, 9, 9, 9));
    EXPECT_EQ(m.GetColumn(0), Vector4(-1, -2, -3, 9));
    EXPECT_EQ(Matrix4x4(), Matrix4x4::zero());
    EXPECT_TRUE(Matrix4x4::identity().isIdentity());
    EXPECT_FALSE(Matrix4x4::Translate(Vector3::one()).isIdentity());
}

TEST(Matrix4x4Test, TrsScalesThenRotatesThenTranslates) {
    const Vector3 points[] = {Vector3::zero(), Vector3(1, 0, 0), Vector3(0.5f, -2, 3)};
    for (const Pose& pose : kPoses) {
        const Matrix4x4 m = Matrix4x4::TRS(pose.position, pose.rotation, pose.scale);
        for (const Vector3& p : points) {
            const Vector3 expected = pose.position + pose.rotation * Vector3::Scale(pose.scale, p);
            EXPECT_EQ(m.MultiplyPoint3x4(p), expected) << pose.position.ToString();
            EXPECT_EQ(m.MultiplyPoint(p), expected);
            // A direction is scaled and rotated but not moved, so the position is left out.
            EXPECT_EQ(m.MultiplyVector(p), pose.rotation * Vector3::Scale(pose.scale, p));
            // With w = 1 the translation column counts in full, and the cast then drops w.
            EXPECT_EQ(static_cast<Vector3>(m * Vector4(p, 1.0f)), expected);
        }
        EXPECT_EQ(m, Matrix4x4::Translate(pose.position) * Matrix4x4::Rotate(pose.rotation) *
                         Matrix4x4::Scale(pose.scale));
        EXPECT_EQ(m.GetColumn(3), Vector4(pose.position, 1.0f));
        EXPECT_EQ(m.GetPosition(), pose.position);
    }
}

TEST(Matrix4x4Test, InverseRoundTripsPointsAndComposesToIdentity) {
    for (const Pose& pose : kPoses) {
        const Matrix4x4 m = Matrix4x4::TRS(pose.position, pose.rotation, pose.scale);
        const Matrix4x4 inverse = m.inverse();
        EXPECT_TRUE((m * inverse).isIdentity()) << (m * inverse).ToString(6);
        EXPECT_TRUE((inverse * m).isIdentity());
        const Vector3 p(3, -1, 2);
        EXPECT_EQ(inverse.MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p);
        // Rotation and translation leave the determinant alone, so it is the product of the
        // scales: 2 * 3 * 0.5 = 3 for the third pose and -1 for the mirrored one.
        EXPECT_NEAR(m.determinant(), pose.scale.x * pose.scale.y * pose.scale.z, 1e-4f);
    }
    EXPECT_EQ(Matrix4x4::Scale(Vector3(1, 0, 1)).inverse(), Matrix4x4::zero());  // singular
}

TEST(Matrix4x4Test, RotationAndScaleComeBackOutOfATrs) {
    for (const Pose& pose : kPoses) {
        const Matrix4x4 m = Matrix4x4::TRS(pose.position, pose.rotation, pose.scale);
        EXPECT_EQ(m.lossyScale(), pose.scale);
        // A mirrored matrix splits into a rotation and a signed scale in more than one way, so the
        // rotation is compared only when x is positive.
        if (pose.scale.x > 0.0f) {
            EXPECT_LT(Quaternion::Angle(m.rotation(), pose.rotation), 1e-2f);
        }
    }
}

TEST(Matrix4x4Test, ProductsApplyTheRightHandSideFirst) {
    const Matrix4x4 move = Matrix4x4::Translate(Vector3(10, 0, 0));
    const Matrix4x4 turn = Matrix4x4::Rotate(Quaternion::Euler(0, 90, 0));
    EXPECT_EQ((move * turn).MultiplyPoint3x4(Vector3::forward()), Vector3(11, 0, 0));
    // The move gives (10, 0, 1) first, and the quarter turn about y then swings that to (1, 0,
    // -10).
    EXPECT_EQ((turn * move).MultiplyPoint3x4(Vector3::forward()), Vector3(1, 0, -10));
}

TEST(Matrix4x4Test, PerspectiveMapsTheNearAndFarPlanesToMinusOneAndOne) {
    const Matrix4x4 p = Matrix4x4::Perspective(90, 2, 1, 3);
    EXPECT_FLOAT_EQ(p.m00, 0.5f);
    EXPECT_FLOAT_EQ(p.m11, 1.0f);
    EXPECT_FLOAT_EQ(p.m22, -2.0f);
    EXPECT_FLOAT_EQ(p.m23, -3.0f);
    EXPECT_FLOAT_EQ(p.m32, -1.0f);
    EXPECT_FLOAT_EQ(p.m33, 0.0f);
    // MultiplyPoint divides by w, which is -z here. The near plane gives (2 - 3) / 1 = -1, and the
    // far plane below gives (6 - 3) / 3 = 1.
    EXPECT_EQ(p.MultiplyPoint(Vector3(0, 0, -1)), Vector3(0, 0, -1));
    EXPECT_EQ(p.MultiplyPoint(Vector3(0, 0, -3)), Vector3(0, 0, 1));
    EXPECT_EQ(p.MultiplyPoint(Vector3(2, 1, -1)),
              Vector3(1, 1, -1));  // the frustum's corner at the near plane

    const Matrix4x4 o = Matrix4x4::Ortho(-2, 2, -1, 1, 0.5f, 10.5f);
    EXPECT_EQ(o.MultiplyPoint(Vector3(2, -1, -0.5f)), Vector3(1, -1, -1));
    EXPECT_EQ(o.MultiplyPoint(Vector3(0, 0, -10.5f)), Vector3(0, 0, 1));
}

TEST(Matrix4x4Test, LookAtPlacesAPoseFacingTheTarget) {
    const Matrix4x4 m = Matrix4x4::LookAt(Vector3(0, 0, -5), Vector3(5, 0, -5), Vector3::up());
    EXPECT_EQ(m.GetPosition(), Vector3(0, 0, -5));
    // The matrix takes local axes to world axes, so local forward lands on the direction to the
    // target, +x. A view matrix would do the reverse.
    EXPECT_EQ(m.MultiplyVector(Vector3::forward()), Vector3::right());
}

}  // namespace
