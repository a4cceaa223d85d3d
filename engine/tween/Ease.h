#pragma once
// Ease: the easing curves of the tween library, by value or by name ("Linear", "InOutQuad", "OutBounce").
// Evaluate maps a fraction of a tween's duration (0..1) to a fraction of its change; Back and Elastic
// curves leave 0..1 on the way. Thread safety: pure functions, any thread.

#include <optional>
#include <string_view>

namespace engine::tween {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The ease of a tween that sets none (sequences default to Linear).
inline constexpr Ease kDefaultEase = Ease::OutQuad;

float Evaluate(Ease ease, float t);
std::string_view NameOf(Ease ease);
std::optional<Ease> EaseFromName(std::string_view name);  // exact, case-sensitive

}  // namespace engine::tween
