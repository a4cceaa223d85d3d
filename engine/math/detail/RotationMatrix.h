#pragma once
// A 3x3 rotation matrix m[row][col] (column vectors: v' = m * v) and its quaternion, shared by Quaternion
// and Matrix4x4. Thread safety: any thread.

#include "engine/math/Quaternion.h"

namespace engine::detail {

using Matrix3 = float[3][3];

// Shoemake's conversion, normalized; m must be orthonormal.
Quaternion QuaternionFromMatrix(const Matrix3& m);

}  // namespace engine::detail
