/*
 * Turns a Vector2 into text: both stream functions go through ToString, which hands the components
 * to FormatTuple with an empty prefix.
 */
#include "engine/math/Vector2.h"

#include <ostream>

#include "engine/math/detail/NumberFormat.h"

namespace engine {

std::string Vector2::ToString(int decimals) const {
    const float values[] = {x, y};
    return detail::FormatTuple("", values, 2, decimals);
}

std::ostream& operator<<(std::ostream& os, const Vector2& v) {
    return os << v.ToString();
}

void PrintTo(const Vector2& v, std::ostream* os) {
    *os << v.ToString(6);
}

}  // namespace engine
