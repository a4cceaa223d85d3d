/*
 * Draws numbers and random shapes from one shared Mersenne Twister. Since all functions advance
 * the same sequence, adding or removing a draw changes every later result for a given seed.
 */
#include "engine/services/Random.h"

#include <cmath>
#include <random>

namespace engine {

namespace {
std::mt19937& Generator() {
    // A fixed seed, so runs that never call InitState repeat the same sequence.
    static std::mt19937 generator(5489u);
    return generator;
}
float Unit() {
    // The distribution excludes its upper bound, so the bound is the next float above 1, which
    // makes 1 itself reachable.
    return std::uniform_real_distribution<float>(0.0f, std::nextafter(1.0f, 2.0f))(Generator());
}
}  // namespace

void Random::InitState(std::uint32_t seed) {
    Generator().seed(seed);
}

float Random::value() {
    return std::min(Unit(), 1.0f);
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * value();
}

int Random::Range(int minInclusive, int maxExclusive) {
    // An empty range returns before drawing and leaves the sequence untouched.
    if (maxExclusive <= minInclusive) return minInclusive;
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(Generator());
}

Vector2 Random::insideUnitCircle() {
    const float angle = value() * 2.0f * 3.14159265f;
    // Area grows with the radius squared, so the root spreads points evenly: a draw of 0.25 gives
    // radius 0.5, which encloses a quarter of the disc.
    const float radius = std::sqrt(value());
    return Vector2(radius * std::cos(angle), radius * std::sin(angle));
}

Vector3 Random::onUnitSphere() {
    // Equal slices of height have equal area on a sphere, so an even z and angle cover it evenly.
    const float z = Range(-1.0f, 1.0f);
    const float angle = value() * 2.0f * 3.14159265f;
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return Vector3(r * std::cos(angle), r * std::sin(angle), z);
}

Vector3 Random::insideUnitSphere() {
    // Volume grows with the radius cubed, so a draw of 0.125 gives radius 0.5.
    return onUnitSphere() * std::cbrt(value());
}

Quaternion Random::rotation() {
    return Quaternion::Euler(Range(0.0f, 360.0f), Range(0.0f, 360.0f), Range(0.0f, 360.0f));
}

}  // namespace engine
