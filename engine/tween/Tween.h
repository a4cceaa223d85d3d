#pragma once
// Tween and Sequence: handles on running tweens of the tween library.
//
// A tween changes one value over a duration, eased, after an optional delay, for one or more loops
// (-1: endless), and reports through OnStart/OnUpdate/OnStepComplete/OnComplete/OnKill. A sequence
// places tweens, intervals and callbacks on one timeline (Append, Join, Insert, AppendInterval,
// AppendCallback) and plays them as one tween. Start values are read when a tween starts (after its
// delay), so a tween made now and started later begins from where its target is then.
//
// Timing: the player advances every top-level tween once per frame after LateUpdate (TweenManager),
// by the frame's scaled delta, or unscaled after SetUpdate(true). A tween made inside a frame before
// that point starts in it with no time elapsed. A tween whose target was destroyed is killed silently.
//
// Ownership: the player's TweenManager owns top-level tweens, a sequence owns what it holds; a handle
// keeps the tween's state readable after it was killed (IsActive() false) and is a no-op then.
// Thread safety: main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

namespace engine::tween {

enum class LoopType { Restart, Yoyo };

// A tween's id: none, a number or a text.
using TweenId = std::variant<std::monostate, std::int64_t, std::string>;

namespace detail {

class SequenceCore;

class TweenCore {
public:
    virtual ~TweenCore() = default;

    // Moves to t seconds since the tween began (its delay included), firing what was crossed.
    void Goto(double t);
    // The whole length: delay + duration × loops (endless loops count once inside a sequence).
    double FullDuration(bool inSequence) const;
    void Kill(bool complete);
    // Back to its beginning inside a restarting sequence: start values are read again.
    void Rewind();

    double duration = 0;
    double delay = 0;
    Ease ease = kDefaultEase;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    bool autoKill = true;
    bool paused = false;
    bool relative = false;
    TweenId id;
    const void* targetKey = nullptr;
    Ref<Object> targetRef;  // when set, the tween dies with its target
    bool hasTargetRef = false;

    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;

    double elapsed = 0;  // top-level clock, delay included
    std::int64_t createdFrame = -1;
    bool started = false;
    bool complete = false;
    bool killed = false;
    SequenceCore* owner = nullptr;  // set while a sequence holds it
    int lastLoop = -1;

protected:
    virtual void Startup() {}
    // Applies the eased fraction of one pass; loop is the pass index (sequences use it).
    virtual void Apply(float eased, float linear, int loop) = 0;
    virtual void ApplyStart() { Apply(Evaluate(ease, 0.0f), 0.0f, 0); }
    virtual void OnKilled() {}
    virtual void OnRewind() {}
};

}  // namespace detail

class Tween {
public:
    Tween() = default;
    explicit Tween(std::shared_ptr<detail::TweenCore> core) : core_(std::move(core)) {}

    Tween& SetEase(Ease ease);
    Tween& SetDelay(float seconds);
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetUpdate(bool unscaledTime);  // true: advance by unscaled time (ignores Time.timeScale)
    Tween& SetId(std::int64_t id);
    Tween& SetId(std::string id);
    Tween& SetId(const char* id) { return SetId(std::string(id)); }
    Tween& SetTarget(Object* target);          // for kill-by-target; the tween dies with it
    Tween& SetAutoKill(bool autoKill);         // false: stays alive (and replayable) after completing
    Tween& SetRelative(bool relative = true);  // end value = start + the given value
    Tween& OnStart(std::function<void()> callback);
    Tween& OnUpdate(std::function<void()> callback);
    Tween& OnStepComplete(std::function<void()> callback);  // after each loop
    Tween& OnComplete(std::function<void()> callback);
    Tween& OnKill(std::function<void()> callback);

    void Kill(bool complete = false);  // complete: jump to the end first (OnComplete runs)
    void Complete();                   // to the end now; killed after if auto-kill
    void Pause();
    void Play();
    void Restart();            // from the beginning, delay included
    void Goto(float seconds);  // seconds since the tween began, delay included

    bool IsActive() const { return core_ && !core_->killed; }
    bool IsPlaying() const { return IsActive() && !core_->paused && !core_->complete; }
    bool IsComplete() const { return core_ && core_->complete; }
    float Duration(bool includeLoops = true) const;
    float Elapsed() const { return core_ ? static_cast<float>(core_->elapsed) : 0.0f; }
    const TweenId& id() const;
    explicit operator bool() const { return static_cast<bool>(core_); }

    const std::shared_ptr<detail::TweenCore>& core() const { return core_; }

protected:
    std::shared_ptr<detail::TweenCore> core_;
};

class Sequence : public Tween {
public:
    Sequence() = default;
    explicit Sequence(std::shared_ptr<detail::TweenCore> core) : Tween(std::move(core)) {}

    Sequence& Append(const Tween& tween);  // after everything so far
    Sequence& Join(const Tween& tween);    // together with the last appended or joined
    Sequence& Insert(float at, const Tween& tween);
    Sequence& Prepend(const Tween& tween);  // everything else moves later
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float at, std::function<void()> callback);

private:
    detail::SequenceCore* seq() const;
};

}  // namespace engine::tween
