/*
 * Holds the Vector3 members too large for the header: one step of a damped follow, and the text
 * output built on FormatTuple.
 */
#include "engine/math/Vector3.h"

#include <ostream>

#include "engine/math/detail/NumberFormat.h"

namespace engine {

Vector3 Vector3::SmoothDamp(const Vector3& current, Vector3 target, Vector3& currentVelocity,
                            float smoothTime, float maxSpeed, float deltaTime) {
    // Also catches NaN. currentVelocity stays untouched, and the division by deltaTime below never
    // sees zero.
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates e^-x without calling exp: x = 1 gives 1 / 2.715, about 0.368.
    const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

    Vector3 change = current - target;
    const Vector3 originalTo = target;
    // The speed limit caps the length of the change, not each axis.
    change = ClampMagnitude(change, maxSpeed * smoothTime);
    // target now means the limited goal, which is why originalTo was saved first.
    target = current - change;

    // Must be computed before currentVelocity changes, as it needs the old velocity.
    const Vector3 temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * exp;
    Vector3 output = target + (change + temp) * exp;

    // Never pass the target.
    if (Dot(originalTo - current, output - originalTo) > 0.0f) {
        output = originalTo;
        currentVelocity = (output - originalTo) / deltaTime;
    }
    return output;
}

std::string Vector3::ToString(int decimals) const {
    const float values[] = {x, y, z};
    return detail::FormatTuple("", values, 3, decimals);
}

std::ostream& operator<<(std::ostream& os, const Vector3& v) {
    return os << v.ToString();
}

void PrintTo(const Vector3& v, std::ostream* os) {
    *os << v.ToString(6);
}

}  // namespace engine
