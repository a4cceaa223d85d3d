/*
 * Builds the library's tweens: a factory function fills a core with a target, an end value and a
 * duration, and Launch hands it to the current player's TweenManager. Nothing is read from the
 * target at that moment; the core's Startup takes the start value later, and Apply then writes the
 * interpolated value for the eased fraction it is given. Value tweens reach their target through a
 * getter and a setter, while path tweens move a transform directly. The callbacks made here for
 * transforms, images and materials hold a Ref, so once the target is gone they read a fallback
 * value and write nothing.
 */
#include "engine/tween/Tweens.h"

#include <string>

#include "engine/core/Player.h"
#include "engine/rendering/Material.h"
#include "engine/tween/SequenceCore.h"
#include "engine/ui/Image.h"

namespace engine::tween {

namespace detail {

namespace {

// Unclamped, like the overloads below, because Back and Elastic easing leave 0..1: from 10 to 20
// with t = 1.1 gives 21, the overshoot such a curve is meant to show.
float LerpValue(float a, float b, float t) {
    return a + (b - a) * t;
}
Vector2 LerpValue(const Vector2& a, const Vector2& b, float t) {
    return Vector2::LerpUnclamped(a, b, t);
}
Vector3 LerpValue(const Vector3& a, const Vector3& b, float t) {
    return Vector3::LerpUnclamped(a, b, t);
}
Vector4 LerpValue(const Vector4& a, const Vector4& b, float t) {
    return Vector4::LerpUnclamped(a, b, t);
}
Color LerpValue(const Color& a, const Color& b, float t) {
    return Color::LerpUnclamped(a, b, t);
}
Quaternion LerpValue(const Quaternion& a, const Quaternion& b, float t) {
    return Quaternion::SlerpUnclamped(a, b, t);
}

// Turns a relative end value into an absolute one. Plain sums suit numbers, vectors and colours;
// the Quaternion overload is preferred over this template when T is Quaternion.
template <typename T>
T Offset(const T& start, const T& by) {
    return start + by;
}
// Rotations combine by multiplication, and the order matters: swapping the factors would generally
// give a different end rotation.
inline Quaternion Offset(const Quaternion& start, const Quaternion& by) {
    return start * by;
}

// Tweens one value of type T through callbacks, so the same core serves numbers, vectors, colours
// and rotations. T needs a LerpValue and an Offset that accept it.
template <typename T>
class ValueTweenCore final : public TweenCore {
public:
    std::function<T()> getter;
    std::function<void(T)> setter;
    T start{};
    // Holds the caller's value until Startup; for a relative tween that is a distance from the
    // start, not a destination.
    T end{};
    // When set, it takes the place of the getter, for tweens with no current value to read.
    std::optional<T> fixedStart;

protected:
    void Startup() override {
        // Reading the value here and not at creation lets a delayed or sequenced tween begin from
        // where its target is by then. With neither a fixed start nor a getter, it begins from T's
        // default value.
        start = fixedStart ? *fixedStart : (getter ? getter() : T{});
        // With start 10 and a relative end of 5, end becomes 15, and Apply can then treat it like
        // an absolute end.
        if (relative) end = Offset(start, end);
    }
    void Apply(float eased, float, int) override {
        if (setter) setter(LerpValue(start, end, eased));
    }
};

// Moves a transform along a path that is built when the tween starts, and can turn it to face
// along the way. The options must be in place before Startup where they shape the path; those for
// facing and locked axes are read on each Apply.
class PathTweenCore final : public TweenCore {
public:
    Ref<Transform> transform;
    // Chooses the space for reading and writing both position and rotation; the waypoints must be
    // given in that same space.
    bool local = false;
    // Excludes the starting point, which Startup puts in front: three waypoints make a path of
    // four points.
    std::vector<Vector3> waypoints;
    PathType type = PathType::Linear;
    PathMode mode = PathMode::Full3D;
    int resolution = 10;
    bool closed = false;
    AxisConstraint lockPosition = AxisConstraint::None;
    AxisConstraint lockRotation = AxisConstraint::None;
    bool lookAt = false;
    // How far ahead to look, as a fraction of the path's length.
    float lookAhead = 0;
    // The object's own direction that should point along the path; when empty, LookRotation's
    // result is used as it is.
    std::optional<Vector3> forward;
    Vector3 up = Vector3::up();

protected:
    void Startup() override {
        Transform* t = transform.get();
        start_ = t ? (local ? t->localPosition() : t->position()) : Vector3::zero();
        std::vector<Vector3> points;
        points.reserve(waypoints.size() + 1);
        points.push_back(start_);
        points.insert(points.end(), waypoints.begin(), waypoints.end());
        // The path copies its settings when it is constructed, so changing closed, type or
        // resolution after this has no effect on it.
        path_.emplace(std::move(points), type, closed, resolution);
    }

    void Apply(float eased, float, int) override {
        Transform* t = transform.get();
        // The path does not exist before Startup, and the transform may have been destroyed since.
        if (!t || !path_) return;
        // PointAt measures by length, so speed follows the ease alone and not the spacing of the
        // waypoints. An open path clamps, so an ease that overshoots 1 rests at the end point.
        Vector3 p = path_->PointAt(eased);
        // A locked axis keeps its value from the start of the tween: with start y = 2 and a path
        // point at y = 5, y is written as 2.
        if (Has(lockPosition, AxisConstraint::X)) p.x = start_.x;
        if (Has(lockPosition, AxisConstraint::Y)) p.y = start_.y;
        if (Has(lockPosition, AxisConstraint::Z)) p.z = start_.z;
        if (local) {
            t->SetLocalPosition(p);
        } else {
            t->SetPosition(p);
        }
        // Runs after the position is written and gets the point with its locks applied, so the
        // facing is worked out from where the object really stands.
        if (lookAt && mode != PathMode::Ignore) Orient(*t, p, eased);
    }

private:
    // Aims from the current point at a point further along the path, flattens that direction for
    // the 2D modes, then corrects it for the object's own forward axis and the rotation locks.
    void Orient(Transform& t, const Vector3& at, float percent) {
        const float ahead = percent + lookAhead;
        Vector3 target;
        // A closed path wraps: at 0.95 with a look-ahead of 0.1, the fraction 1.05 reads the point
        // at 0.05.
        if (ahead <= 1.0f || closed) {
            target = path_->PointAt(ahead);
        } else {
            // Past the end of an open path: keep heading the way the path ends.
            const Vector3 end = path_->PointAt(1.0f);
            // With a look-ahead of 0.1 this takes the point at 0.9, so end minus before is the
            // path's final heading. The lower limit on the distance keeps the two fractions apart,
            // and the outer max stops a look-ahead above 1 from going before the start.
            const Vector3 before = path_->PointAt(std::max(0.0f, 1.0f - std::max(lookAhead, 0.0001f)));
            target = at + (end - before);
        }
        Vector3 direction = target - at;
        // Dropping y keeps the heading in the xz plane; the side-scroller case below drops z to
        // stay in the xy plane.
        if (mode == PathMode::TopDown2D) direction.y = 0;
        if (mode == PathMode::Sidescroller2D) direction.z = 0;
        // Below a length of about 1e-6 there is no usable heading, so the present rotation stays.
        if (direction.sqrMagnitude() < 1e-12f) return;
        Quaternion look = Quaternion::LookRotation(direction, up);
        // The inverse first undoes the rotation that belongs to the object's forward axis, so that
        // axis ends up along the heading. If forward already equals the heading, the two rotations
        // cancel and the result is the identity.
        if (forward && forward->sqrMagnitude() > 0.0f)
            look = look * Quaternion::Inverse(Quaternion::LookRotation(*forward, up));
        if (lockRotation != AxisConstraint::None) {
            // Unlike the position locks, these keep the angle the transform has now, not the one
            // from the tween's start, so another script may still turn a locked axis.
            const Vector3 current = local ? t.localEulerAngles() : t.eulerAngles();
            Vector3 euler = look.eulerAngles();
            if (Has(lockRotation, AxisConstraint::X)) euler.x = current.x;
            if (Has(lockRotation, AxisConstraint::Y)) euler.y = current.y;
            if (Has(lockRotation, AxisConstraint::Z)) euler.z = current.z;
            look = Quaternion::Euler(euler);
        }
        if (local) {
            t.SetLocalRotation(look);
        } else {
            t.SetRotation(look);
        }
    }

    Vector3 start_;
    std::optional<CatmullRomPath> path_;
};

std::int64_t CurrentFrame() {
    return Player::Current().time().frameCount;
}

// Gives a filled core its duration and target and registers it as a top-level tween. A negative
// duration becomes 0. The returned pointer is shared with the manager, so the caller's handle and
// the manager see the same state.
template <typename Core>
std::shared_ptr<Core> Launch(std::shared_ptr<Core> core, float duration, Object* target) {
    core->duration = std::max(0.0f, duration);
    if (target) {
        // The key is an address that is compared in kill-by-target, while targetRef tells whether
        // the object still exists.
        core->targetKey = target;
        core->targetRef = target;
        // Needed beside the Ref because an empty Ref alone cannot tell a destroyed target from a
        // tween that never had one.
        core->hasTargetRef = true;
    }
    TweenManager::Current().Add(core, CurrentFrame());
    return core;
}

// Callers name T explicitly, since it cannot be deduced from a lambda passed as a std::function.
template <typename T>
Tween MakeValue(std::function<T()> getter, std::function<void(T)> setter, T end, float duration,
                Object* target) {
    auto core = std::make_shared<ValueTweenCore<T>>();
    core->getter = std::move(getter);
    core->setter = std::move(setter);
    core->end = end;
    return Tween(Launch(core, duration, target));
}

// One axis of a transform's vector: get, set.
template <typename Get, typename Set>
Tween AxisTween(Transform* target, int axis, float end, float duration, Get get, Set set) {
    Ref<Transform> ref(target);
    return MakeValue<float>([ref, axis, get] { return ref ? (ref.get()->*get)()[axis] : 0.0f; },
                            [ref, axis, get, set](float v) {
                                if (Transform* t = ref.get()) {
                                    // Reads the whole vector again on each step and replaces one
                                    // component: (1, 2, 3) with axis 1 and v = 5 becomes (1, 5,
                                    // 3). Tweens on different axes of the same transform can
                                    // therefore run together.
                                    Vector3 value = (t->*get)();
                                    value[axis] = v;
                                    (t->*set)(value);
                                }
                            },
                            end, duration, target);
}

// Writes all three components, so it overrides an axis tween on the same property that was applied
// earlier in the frame.
template <typename Get, typename Set>
Tween VectorTween(Transform* target, Vector3 end, float duration, Get get, Set set) {
    Ref<Transform> ref(target);
    return MakeValue<Vector3>([ref, get] { return ref ? (ref.get()->*get)() : Vector3::zero(); },
                              [ref, set](Vector3 v) {
                                  if (Transform* t = ref.get()) (t->*set)(v);
                              },
                              end, duration, target);
}

}  // namespace

}  // namespace detail

using detail::MakeValue;

PathTween& PathTween::SetOptions(bool closePath, AxisConstraint lockPosition, AxisConstraint lockRotation) {
    // Ignored once the tween has started, because Startup has already built the path with the old
    // closed flag. An empty handle or another kind of core fails the cast and is ignored too.
    if (auto* p = dynamic_cast<detail::PathTweenCore*>(core_.get()); p && !p->started) {
        p->closed = closePath;
        p->lockPosition = lockPosition;
        p->lockRotation = lockRotation;
    }
    return *this;
}

PathTween& PathTween::SetLookAt(float lookAhead, std::optional<Vector3> forward, std::optional<Vector3> up) {
    // Has no started check, unlike SetOptions: Orient reads these fields on each step, so a change
    // takes effect while the tween runs.
    if (auto* p = dynamic_cast<detail::PathTweenCore*>(core_.get())) {
        p->lookAt = true;
        // With a look-ahead of 0 the tween would aim at the point it stands on, and Orient would
        // return without turning anything.
        p->lookAhead = std::max(0.0001f, lookAhead);
        p->forward = forward;
        p->up = up.value_or(Vector3::up());
    }
    return *this;
}

void Init() {}

// These overloads have no target, so nothing ends the tween when an object goes away. What the
// callbacks capture must outlive the tween, unless the caller sets a target or kills it first.
Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration) {
    return MakeValue<float>(std::move(getter), std::move(setter), end, duration, nullptr);
}
Tween To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 end, float duration) {
    return MakeValue<Vector2>(std::move(getter), std::move(setter), end, duration, nullptr);
}
Tween To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 end, float duration) {
    return MakeValue<Vector3>(std::move(getter), std::move(setter), end, duration, nullptr);
}
Tween To(std::function<Vector4()> getter, std::function<void(Vector4)> setter, Vector4 end, float duration) {
    return MakeValue<Vector4>(std::move(getter), std::move(setter), end, duration, nullptr);
}
Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color end, float duration) {
    return MakeValue<Color>(std::move(getter), std::move(setter), end, duration, nullptr);
}

// Starts from the given number instead of reading one, so it needs no getter; the value exists
// just in the calls to onValue.
Tween Float(float from, float to, float duration, std::function<void(float)> onValue) {
    auto core = std::make_shared<detail::ValueTweenCore<float>>();
    core->fixedStart = from;
    core->end = to;
    core->setter = std::move(onValue);
    return Tween(detail::Launch(core, duration, nullptr));
}

Tween DOMove(Transform* target, Vector3 end, float duration) {
    return detail::VectorTween(target, end, duration, &Transform::position, &Transform::SetPosition);
}
Tween DOMoveX(Transform* target, float end, float duration) {
    return detail::AxisTween(target, 0, end, duration, &Transform::position, &Transform::SetPosition);
}
Tween DOMoveY(Transform* target, float end, float duration) {
    return detail::AxisTween(target, 1, end, duration, &Transform::position, &Transform::SetPosition);
}
Tween DOMoveZ(Transform* target, float end, float duration) {
    return detail::AxisTween(target, 2, end, duration, &Transform::position, &Transform::SetPosition);
}
Tween DOLocalMove(Transform* target, Vector3 end, float duration) {
    return detail::VectorTween(target, end, duration, &Transform::localPosition,
                               &Transform::SetLocalPosition);
}
Tween DOLocalMoveX(Transform* target, float end, float duration) {
    return detail::AxisTween(target, 0, end, duration, &Transform::localPosition,
                             &Transform::SetLocalPosition);
}
Tween DOLocalMoveY(Transform* target, float end, float duration) {
    return detail::AxisTween(target, 1, end, duration, &Transform::localPosition,
                             &Transform::SetLocalPosition);
}
Tween DOLocalMoveZ(Transform* target, float end, float duration) {
    return detail::AxisTween(target, 2, end, duration, &Transform::localPosition,
                             &Transform::SetLocalPosition);
}
Tween DOScale(Transform* target, Vector3 end, float duration) {
    return detail::VectorTween(target, end, duration, &Transform::localScale, &Transform::SetLocalScale);
}
Tween DOScale(Transform* target, float end, float duration) {
    return DOScale(target, Vector3(end, end, end), duration);
}
Tween DOScaleX(Transform* target, float end, float duration) {
    return detail::AxisTween(target, 0, end, duration, &Transform::localScale, &Transform::SetLocalScale);
}
Tween DOScaleY(Transform* target, float end, float duration) {
    return detail::AxisTween(target, 1, end, duration, &Transform::localScale, &Transform::SetLocalScale);
}
Tween DOScaleZ(Transform* target, float end, float duration) {
    return detail::AxisTween(target, 2, end, duration, &Transform::localScale, &Transform::SetLocalScale);
}

namespace {
// Interpolates the rotation as a whole with Slerp, so the three angles do not move independently.
Tween QuaternionTween(Transform* target, Quaternion end, float duration, bool local) {
    Ref<Transform> ref(target);
    return MakeValue<Quaternion>(
        [ref, local] {
            return ref ? (local ? ref->localRotation() : ref->rotation()) : Quaternion::identity();
        },
        [ref, local](Quaternion q) {
            if (!ref) return;
            if (local) {
                ref->SetLocalRotation(q);
            } else {
                ref->SetRotation(q);
            }
        },
        end, duration, target);
}

// Euler angles: beyond 360 degrees they tween as three numbers, else as the rotation they make.
Tween RotateTween(Transform* target, Vector3 endEuler, float duration, RotateMode mode, bool local) {
    // An end of 370 degrees is the same rotation as 10, so the quaternion tween loses the extra
    // turn. FastBeyond360 keeps the number: from 0 to 370, the halfway point of a linear ease is
    // 185.
    if (mode != RotateMode::FastBeyond360)
        return QuaternionTween(target, Quaternion::Euler(endEuler), duration, local);
    Ref<Transform> ref(target);
    // The angles are read at Startup and then interpolated as stored numbers. Reading them back on
    // each step could return an equivalent but different set of angles and break a long turn.
    return MakeValue<Vector3>(
        [ref, local] {
            return ref ? (local ? ref->localEulerAngles() : ref->eulerAngles()) : Vector3::zero();
        },
        [ref, local](Vector3 e) {
            if (!ref) return;
            if (local) {
                ref->SetLocalEulerAngles(e);
            } else {
                ref->SetEulerAngles(e);
            }
        },
        endEuler, duration, target);
}

PathTween MakePath(Transform* target, std::vector<Vector3> waypoints, float duration, PathType type,
                   PathMode mode, int resolution, bool local) {
    auto core = std::make_shared<detail::PathTweenCore>();
    core->transform = target;
    core->local = local;
    core->waypoints = std::move(waypoints);
    core->type = type;
    core->mode = mode;
    core->resolution = resolution;
    // Registering the core does not start it, which leaves time for SetOptions to be chained onto
    // the returned handle.
    return PathTween(detail::Launch(core, duration, target));
}
}  // namespace

Tween DORotate(Transform* target, Vector3 endEuler, float duration, RotateMode mode) {
    return RotateTween(target, endEuler, duration, mode, false);
}
Tween DOLocalRotate(Transform* target, Vector3 endEuler, float duration, RotateMode mode) {
    return RotateTween(target, endEuler, duration, mode, true);
}
Tween DORotateQuaternion(Transform* target, Quaternion end, float duration) {
    return QuaternionTween(target, end, duration, false);
}
Tween DOLocalRotateQuaternion(Transform* target, Quaternion end, float duration) {
    return QuaternionTween(target, end, duration, true);
}

PathTween DOPath(Transform* target, std::vector<Vector3> waypoints, float duration, PathType type,
                 PathMode mode, int resolution) {
    return MakePath(target, std::move(waypoints), duration, type, mode, resolution, false);
}
PathTween DOLocalPath(Transform* target, std::vector<Vector3> waypoints, float duration, PathType type,
                      PathMode mode, int resolution) {
    return MakePath(target, std::move(waypoints), duration, type, mode, resolution, true);
}

Tween DOFade(ui::Image* target, float endAlpha, float duration) {
    Ref<ui::Image> ref(target);
    return MakeValue<float>([ref] { return ref ? ref->color.a : 0.0f; },
                            [ref](float a) {
                                // Changes alpha alone, so the red, green and blue written by other
                                // code survive the fade.
                                if (ref) ref->color.a = a;
                            },
                            endAlpha, duration, target);
}

Tween DOColor(ui::Image* target, Color end, float duration) {
    Ref<ui::Image> ref(target);
    return MakeValue<Color>([ref] { return ref ? ref->color : Color::white(); },
                            [ref](Color c) {
                                // Writes alpha as well, so a fade running on the same image
                                // competes with it and the later write in a frame wins.
                                if (ref) ref->color = c;
                            },
                            end, duration, target);
}

Tween DOFade(Material* target, float endAlpha, float duration, const char* property) {
    Ref<Material> ref(target);
    // The name is copied into a string because the tween outlives this call, and the caller's
    // pointer may not.
    std::string name = property ? property : "_Color";
    return MakeValue<float>([ref, name] { return ref ? ref->GetColor(name).a : 0.0f; },
                            [ref, name](float a) {
                                if (!ref) return;
                                // Fetches the colour again on each step so that changes made to
                                // its other channels during the fade are kept.
                                Color c = ref->GetColor(name);
                                c.a = a;
                                ref->SetColor(name, c);
                            },
                            endAlpha, duration, target);
}

Tween DOColor(Material* target, Color end, float duration, const char* property) {
    Ref<Material> ref(target);
    std::string name = property ? property : "_Color";
    return MakeValue<Color>([ref, name] { return ref ? ref->GetColor(name) : Color::white(); },
                            [ref, name](Color c) {
                                if (ref) ref->SetColor(name, c);
                            },
                            end, duration, target);
}

// The sequence is registered at once with zero length and no target, so it plays without a further
// call. Tweens placed in it get an owner, after which the manager skips them and drops them from
// its list.
Sequence MakeSequence() {
    auto core = std::make_shared<detail::SequenceCore>();
    return Sequence(detail::Launch(core, 0.0f, nullptr));
}

int Kill(const void* target, bool complete) {
    return TweenManager::Current().Kill(target, complete);
}
int KillById(const TweenId& id, bool complete) {
    return TweenManager::Current().KillById(id, complete);
}
int KillAll(bool complete) {
    return TweenManager::Current().KillAll(complete);
}
bool IsTweening(const void* target) {
    return TweenManager::Current().IsTweening(target);
}
// Counts a sequence as one tween, and includes paused tweens and completed ones that are kept
// alive.
std::size_t TotalActiveTweens() {
    return TweenManager::Current().activeCount();
}

}  // namespace engine::tween
