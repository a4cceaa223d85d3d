#pragma once
// The tween library's entry points: tweens of transforms (move, scale, rotate), fades and colours of
// images and materials, value tweens with a setter, path tweens, sequences, and kills by target or id.
//
//   DOLocalMove(panel, {0, 0, 0}, 0.3f).SetEase(Ease::InOutQuad).OnComplete([] { ... });
//   Sequence s = MakeSequence();
//   s.Append(DOLocalMoveY(panel, 0, 0.3f)).Join(DOScaleY(panel, 1, 0.3f).SetDelay(0.2f));
//   PathTween p = DOPath(butterfly, points, 8, PathType::CatmullRom, PathMode::Full3D, 10);
//   p.SetOptions(false, AxisConstraint::None, AxisConstraint::X | AxisConstraint::Z).SetLookAt(0.01f);
//
// Every tween is owned by the current player's TweenManager and advanced after LateUpdate. A tween of
// an engine object (transform, image, material) has it as its target: it dies with it and is found by
// Kill(target). Thread safety: main thread only.

#include <functional>
#include <optional>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/tween/CatmullRomPath.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenManager.h"

namespace engine {
namespace ui {
class Image;
}
class Material;
}  // namespace engine

namespace engine::tween {

// Flags, as bits: a locked position axis keeps its start value, a locked rotation axis its current angle.
enum class AxisConstraint : int { None = 0, X = 2, Y = 4, Z = 8, W = 16 };
constexpr AxisConstraint operator|(AxisConstraint a, AxisConstraint b) {
    return static_cast<AxisConstraint>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool Has(AxisConstraint set, AxisConstraint axis) {
    return (static_cast<int>(set) & static_cast<int>(axis)) != 0;
}

// Ignore: no orientation; Full3D: look along the path in 3D; TopDown2D/Sidescroller2D: turn only in the
// XZ or XY plane.
enum class PathMode { Ignore, Full3D, TopDown2D, Sidescroller2D };
// Fast: the shortest turn to the end rotation; FastBeyond360: the Euler angles themselves, beyond 360.
enum class RotateMode { Fast, FastBeyond360 };

class PathTween : public Tween {
public:
    PathTween() = default;
    explicit PathTween(std::shared_ptr<detail::TweenCore> core) : Tween(std::move(core)) {}
    PathTween& SetOptions(bool closePath, AxisConstraint lockPosition = AxisConstraint::None,
                          AxisConstraint lockRotation = AxisConstraint::None);
    // Faces lookAhead (0..1 of the path) ahead; forward: the object's own axis to point along the path.
    PathTween& SetLookAt(float lookAhead, std::optional<Vector3> forward = std::nullopt,
                         std::optional<Vector3> up = Vector3::up());
};

void Init();  // the library's defaults (nothing to set up: the player owns the state)

// Value tweens: getter read when the tween starts, setter called on every step.
Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
Tween To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 end, float duration);
Tween To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 end, float duration);
Tween To(std::function<Vector4()> getter, std::function<void(Vector4)> setter, Vector4 end, float duration);
Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color end, float duration);
// From a fixed start value, with no target (a "virtual" tween).
Tween Float(float from, float to, float duration, std::function<void(float)> onValue);

// Transforms
Tween DOMove(Transform* target, Vector3 end, float duration);
Tween DOMoveX(Transform* target, float end, float duration);
Tween DOMoveY(Transform* target, float end, float duration);
Tween DOMoveZ(Transform* target, float end, float duration);
Tween DOLocalMove(Transform* target, Vector3 end, float duration);
Tween DOLocalMoveX(Transform* target, float end, float duration);
Tween DOLocalMoveY(Transform* target, float end, float duration);
Tween DOLocalMoveZ(Transform* target, float end, float duration);
Tween DOScale(Transform* target, Vector3 end, float duration);
Tween DOScale(Transform* target, float end, float duration);
Tween DOScaleX(Transform* target, float end, float duration);
Tween DOScaleY(Transform* target, float end, float duration);
Tween DOScaleZ(Transform* target, float end, float duration);
Tween DORotate(Transform* target, Vector3 endEuler, float duration, RotateMode mode = RotateMode::Fast);
Tween DOLocalRotate(Transform* target, Vector3 endEuler, float duration, RotateMode mode = RotateMode::Fast);
Tween DORotateQuaternion(Transform* target, Quaternion end, float duration);
Tween DOLocalRotateQuaternion(Transform* target, Quaternion end, float duration);
// Through the way points (the target's position when the tween starts comes first).
PathTween DOPath(Transform* target, std::vector<Vector3> waypoints, float duration,
                 PathType type = PathType::Linear, PathMode mode = PathMode::Full3D, int resolution = 10);
PathTween DOLocalPath(Transform* target, std::vector<Vector3> waypoints, float duration,
                      PathType type = PathType::Linear, PathMode mode = PathMode::Full3D,
                      int resolution = 10);

// Fades and colours
Tween DOFade(ui::Image* target, float endAlpha, float duration);
Tween DOColor(ui::Image* target, Color end, float duration);
Tween DOFade(Material* target, float endAlpha, float duration, const char* property = "_Color");
Tween DOColor(Material* target, Color end, float duration, const char* property = "_Color");

Sequence MakeSequence();

// Kill-by-target (the object a shortcut was made on, or SetTarget's), by id, or all.
int Kill(const void* target, bool complete = false);
int KillById(const TweenId& id, bool complete = false);
int KillAll(bool complete = false);
bool IsTweening(const void* target);
std::size_t TotalActiveTweens();

}  // namespace engine::tween
