#pragma once
// Random: the engine's shared random numbers, seedable for repeatable runs and tests.
// Process-wide generator. Thread safety: main thread only.

#include <cstdint>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class Random {
public:
    static void InitState(std::uint32_t seed);
    static float value();  // [0, 1], both ends included
    static float Range(float minInclusive, float maxInclusive);
    static int Range(int minInclusive, int maxExclusive);  // min when max <= min
    static Vector2 insideUnitCircle();
    static Vector3 insideUnitSphere();
    static Vector3 onUnitSphere();
    static Quaternion rotation();
};

}  // namespace engine
