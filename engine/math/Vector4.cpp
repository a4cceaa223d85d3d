/*
 * Turns a Vector4 into text: the stream operator uses ToString's default decimals, while PrintTo
 * asks for six to show smaller differences.
 */
#include "engine/math/Vector4.h"

#include <ostream>

#include "engine/math/detail/NumberFormat.h"

namespace engine {

std::string Vector4::ToString(int decimals) const {
    const float values[] = {x, y, z, w};
    return detail::FormatTuple("", values, 4, decimals);
}

std::ostream& operator<<(std::ostream& os, const Vector4& v) {
    return os << v.ToString();
}

void PrintTo(const Vector4& v, std::ostream* os) {
    *os << v.ToString(6);
}

}  // namespace engine
