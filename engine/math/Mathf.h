#pragma once
// Mathf: the scalar helpers game code calls on floats, with the engine's own rounding and angle rules.
//
// Ownership: a namespace-like struct of static functions; nothing to own. Thread safety: any thread.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace engine {

namespace detail {
// Mixed int/float arguments resolve to the float overload, as they do in the scripting language.
template <typename... T>
concept MixedWithFloat = (std::is_arithmetic_v<T> && ...) && (std::is_floating_point_v<T> || ...) &&
                         !(std::is_same_v<T, float> && ...);

// C#'s float-to-int cast on desktop CPUs: out of range and NaN give int's minimum.
inline int ToIntLikeScript(double v) {
    if (!(v >= -2147483648.0 && v < 2147483648.0)) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
}  // namespace detail

struct Mathf {
    static constexpr float PI = 3.14159274f;
    static constexpr float Deg2Rad = 0.017453292f;  // bit-for-bit PI * 2 / 360
    static constexpr float Rad2Deg = 57.29578f;     // bit-for-bit 1 / Deg2Rad
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();
    // The smallest positive float (denormal), as on CPUs that keep denormals.
    static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();

    static constexpr float Abs(float f) { return f < 0.0f ? -f : (f == 0.0f ? 0.0f : f); }
    static constexpr int Abs(int v) { return v < 0 ? -v : v; }
    static constexpr float Min(float a, float b) { return a < b ? a : b; }
    static constexpr int Min(int a, int b) { return a < b ? a : b; }
    static constexpr float Max(float a, float b) { return a > b ? a : b; }
    static constexpr int Max(int a, int b) { return a > b ? a : b; }
    template <typename A, typename B>
    requires detail::MixedWithFloat<A, B>
    static constexpr float Min(A a, B b) { return Min(static_cast<float>(a), static_cast<float>(b)); }
    template <typename A, typename B>
    requires detail::MixedWithFloat<A, B>
    static constexpr float Max(A a, B b) { return Max(static_cast<float>(a), static_cast<float>(b)); }
    static constexpr float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }  // 1 for zero

    static float Sqrt(float f) { return std::sqrt(f); }
    static float Pow(float f, float p) { return std::pow(f, p); }
    static float Exp(float p) { return std::exp(p); }
    static float Log(float f) { return std::log(f); }
    static float Log(float f, float base) { return std::log(f) / std::log(base); }
    static float Log10(float f) { return std::log10(f); }
    static float Sin(float f) { return std::sin(f); }
    static float Cos(float f) { return std::cos(f); }
    static float Tan(float f) { return std::tan(f); }
    static float Asin(float f) { return std::asin(f); }
    static float Acos(float f) { return std::acos(f); }
    static float Atan(float f) { return std::atan(f); }
    static float Atan2(float y, float x) { return std::atan2(y, x); }
    static float Floor(float f) { return std::floor(f); }
    static float Ceil(float f) { return std::ceil(f); }

    // Halves go to the even neighbour (C#'s Math.Round), whatever the FPU rounding mode is.
    static float Round(float f) { return static_cast<float>(RoundHalfEven(f)); }
    static int FloorToInt(float f) { return detail::ToIntLikeScript(std::floor(static_cast<double>(f))); }
    static int CeilToInt(float f) { return detail::ToIntLikeScript(std::ceil(static_cast<double>(f))); }
    static int RoundToInt(float f) { return detail::ToIntLikeScript(RoundHalfEven(f)); }

    static constexpr float Clamp(float value, float min, float max) {
        if (value < min) return min;
        if (value > max) return max;
        return value;
    }
    static constexpr int Clamp(int value, int min, int max) {
        if (value < min) return min;
        if (value > max) return max;
        return value;
    }
    template <typename V, typename A, typename B>
    requires detail::MixedWithFloat<V, A, B>
    static constexpr float Clamp(V value, A min, B max) {
        return Clamp(static_cast<float>(value), static_cast<float>(min), static_cast<float>(max));
    }
    static constexpr float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

    static constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    static constexpr float InverseLerp(float a, float b, float value) {
        return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
    }
    // Lerps along the shorter way round; the result is not wrapped (350 -> 10 at 0.5 gives 360).
    static float LerpAngle(float a, float b, float t) {
        float delta = Repeat(b - a, 360.0f);
        if (delta > 180.0f) delta -= 360.0f;
        return a + delta * Clamp01(t);
    }
    static constexpr float MoveTowards(float current, float target, float maxDelta) {
        if (Abs(target - current) <= maxDelta) return target;
        return current + Sign(target - current) * maxDelta;
    }
    static float MoveTowardsAngle(float current, float target, float maxDelta) {
        const float delta = DeltaAngle(current, target);
        if (-maxDelta < delta && delta < maxDelta) return target;
        return MoveTowards(current, current + delta, maxDelta);
    }
    // The shortest signed difference, in (-180, 180].
    static float DeltaAngle(float current, float target) {
        float delta = Repeat(target - current, 360.0f);
        if (delta > 180.0f) delta -= 360.0f;
        return delta;
    }
    static float Repeat(float t, float length) {
        return Clamp(t - std::floor(t / length) * length, 0.0f, length);
    }
    static float PingPong(float t, float length) {
        t = Repeat(t, length * 2.0f);
        return length - Abs(t - length);
    }
    static constexpr float SmoothStep(float from, float to, float t) {
        t = Clamp01(t);
        t = -2.0f * t * t * t + 3.0f * t * t;
        return to * t + from * (1.0f - t);
    }
    // Critically damped spring towards target; never overshoots. Pass Mathf::Infinity for no speed limit.
    // A non-positive deltaTime changes nothing (rather than poisoning currentVelocity with NaN).
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
        if (!(deltaTime > 0.0f)) return current;
        smoothTime = Max(0.0001f, smoothTime);
        const float omega = 2.0f / smoothTime;
        const float x = omega * deltaTime;
        const float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
        const float originalTo = target;
        const float maxChange = maxSpeed * smoothTime;
        const float change = Clamp(current - target, -maxChange, maxChange);
        target = current - change;
        const float temp = (currentVelocity + omega * change) * deltaTime;
        currentVelocity = (currentVelocity - omega * temp) * exp;
        float output = target + (change + temp) * exp;
        if ((originalTo - current > 0.0f) == (output > originalTo)) {
            output = originalTo;
            currentVelocity = (output - originalTo) / deltaTime;
        }
        return output;
    }

    // Equal within a millionth of the larger magnitude (or a few denormals near zero).
    static constexpr bool Approximately(float a, float b) {
        return Abs(b - a) < Max(0.000001f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
    }

    // Bit tests on the unsigned value, as the engine does: 0 counts as a power of two.
    static constexpr bool IsPowerOfTwo(int value) {
        const auto v = static_cast<std::uint32_t>(value);
        return (v & (v - 1u)) == 0u;
    }
    // The smallest power of two >= value; 0 for 0 and for values above 2^30.
    static constexpr int NextPowerOfTwo(int value) {
        auto v = static_cast<std::uint32_t>(value) - 1u;
        v |= v >> 16;
        v |= v >> 8;
        v |= v >> 4;
        v |= v >> 2;
        v |= v >> 1;
        return static_cast<int>(v + 1u);
    }
    static constexpr int ClosestPowerOfTwo(int value) {
        const int next = NextPowerOfTwo(value);
        const int previous = next >> 1;
        return value - previous < next - value ? previous : next;
    }

private:
    static double RoundHalfEven(float f) {
        const double d = f;  // exact, so the halfway test below is exact too
        const double floor = std::floor(d);
        const double diff = d - floor;
        if (diff > 0.5) return floor + 1.0;
        if (diff < 0.5) return floor;
        return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
    }
};

}  // namespace engine
