/*
 * Turns a time into a value for one tween and drives a sequence's children from the same clock. A
 * move enters at TweenCore::Goto, which splits the time into a loop index and a fraction, eases
 * the fraction and hands it to the virtual Apply. For a sequence, Apply turns that into a timeline
 * position and MoveTo calls Goto on the children, so nested sequences are plain recursion.
 * Callbacks may kill the tween they belong to, so killed is tested again as a move goes on. The
 * handles forward to the shared core and change nothing when they hold none.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/services/Debug.h"
#include "engine/tween/SequenceCore.h"

namespace engine::tween {

namespace detail {

namespace {
// Absorbs rounding in summed frame times: 0.1 added ten times gives a little under 1, and must
// still reach the end of a one-second tween.
constexpr double kTimeSlack = 1e-9;
}

// An endless tween has no finite end unless a sequence holds it, where it counts as one pass. With
// delay 0.5, duration 2 and 3 loops the result is 6.5.
double TweenCore::FullDuration(bool inSequence) const {
    if (loops < 0 && !inSequence) return INFINITY;
    const int n = loops < 0 ? 1 : std::max(1, loops);
    return delay + duration * n;
}

void TweenCore::Goto(double t) {
    if (killed) return;
    if (hasTargetRef && !targetRef) {
        killed = true;  // the target went away: no completion, no callbacks
        return;
    }
    if (!started) {
        if (t + kTimeSlack < delay) return;
        started = true;
        Startup();
        if (onStart) onStart();
        if (killed) return;
    }
    const double p = std::max(0.0, t - delay);
    const int count = loops < 0 ? (owner ? 1 : -1) : std::max(1, loops);
    int loop = 0;
    double fraction = 1;
    bool done = false;
    if (duration <= 0) {
        done = count > 0;
        loop = count > 0 ? count - 1 : 0;
    } else if (count > 0 && p + kTimeSlack >= duration * count) {
        // With duration 2 and 3 loops, p = 6 must be the end of loop 2; the division below would
        // give the start of a loop 3 that does not exist.
        done = true;
        loop = count - 1;
    } else {
        loop = static_cast<int>(std::floor(p / duration));
        fraction = std::clamp((p - loop * duration) / duration, 0.0, 1.0);
    }
    // Odd Yoyo loops mirror the fraction before easing, so the way back retraces the same curve:
    // 0.25 into loop 1 evaluates the ease at 0.75.
    const bool backward = loopType == LoopType::Yoyo && loop % 2 == 1;
    const float linear = static_cast<float>(backward ? 1.0 - fraction : fraction);
    Apply(Evaluate(ease, linear), linear, loop);
    if (killed) return;
    if (onUpdate) onUpdate();
    if (lastLoop >= 0 && loop > lastLoop && onStepComplete) {
        // One call for each loop boundary crossed since the last move: from loop 0 to loop 2 fires
        // twice. The last loop has no higher index after it, so its call is made below.
        for (int k = lastLoop; k < loop && !killed; ++k) onStepComplete();
    }
    lastLoop = loop;
    if (done && !complete && !killed) {
        // Set before the callbacks, so a move made from inside one cannot report completion a
        // second time.
        complete = true;
        if (onStepComplete) onStepComplete();
        if (!killed && onComplete) onComplete();
        // A child in a sequence stays alive, because the sequence may move it back or play it
        // again.
        if (!killed && autoKill && !owner) Kill(false);
    }
}

// An endless top-level tween skips the jump to the end, having none. If the jump itself leaves the
// tween killed, through a lost target or a callback, the method stops there.
void TweenCore::Kill(bool completeFirst) {
    if (killed) return;
    if (completeFirst && !complete && !(loops < 0 && !owner)) {
        const bool keep = autoKill;
        autoKill = false;  // finish here, kill below once
        Goto(FullDuration(owner != nullptr));
        autoKill = keep;
        if (killed) return;
    }
    killed = true;
    OnKilled();
    if (onKill) onKill();
}

// A tween that has not started has no start value to write back. Clearing complete and lastLoop
// lets the step and completion callbacks fire again.
void TweenCore::Rewind() {
    if (started && !killed) ApplyStart();
    complete = false;
    lastLoop = -1;
    elapsed = 0;
    OnRewind();
}

// Takes the tween over: with owner set, the manager no longer advances it. Its length is read once
// here, so set its delay and loops before placing it. Two seconds appended to a 3-second sequence
// land at 3 and grow the duration to 5.
bool SequenceCore::Place(double at, const std::shared_ptr<TweenCore>& tween) {
    if (!tween || tween->killed || tween->owner || tween->started || tween.get() == this) {
        Debug::LogWarning("[Tween] a tween that is killed, started or held by a sequence cannot be placed");
        return false;
    }
    if (started) {
        Debug::LogWarning("[Tween] a sequence that started cannot take more tweens");
        return false;
    }
    tween->owner = this;
    items_.push_back({at, tween, nullptr});
    lastPlacedAt = at;
    Grow(at + tween->FullDuration(true));
    return true;
}

void SequenceCore::PlaceCallback(double at, std::function<void()> callback) {
    if (started) {
        Debug::LogWarning("[Tween] a sequence that started cannot take more callbacks");
        return;
    }
    items_.push_back({at, nullptr, std::move(callback)});
    Grow(at);
}

void SequenceCore::ShiftAll(double by) {
    for (Item& item : items_) item.at += by;
    lastPlacedAt += by;
    duration += by;
}

void SequenceCore::Grow(double end) {
    duration = std::max(duration, end);
}

void SequenceCore::Apply(float eased, float /*linear*/, int loop) {
    const double position = static_cast<double>(eased) * duration;
    // A new pass began: the old one is first run to its own end, so children and callbacks near it
    // are not skipped by the jump.
    if (loop != passLoop_) {
        if (passLoop_ >= 0) {
            const bool wasBackward = loopType == LoopType::Yoyo && passLoop_ % 2 == 1;
            MoveTo(wasBackward ? 0.0 : duration);
            if (loopType == LoopType::Restart) {
                // Last to first, so where two tweens drive the same value the earlier one's start
                // value is written last and remains.
                for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
                    if (it->tween) it->tween->Rewind();
                }
                passPosition_ = -1;
            }
        }
        passLoop_ = loop;
    }
    MoveTo(position);
}

// Callbacks fire on a span that includes the new position and leaves out the old one: for a
// callback at 2, moving 1.5 to 2 fires it and 2 to 2.5 does not. Items are visited in the order
// they were placed, not by time, and in reverse when moving back.
void SequenceCore::MoveTo(double position) {
    const double previous = passPosition_;
    const bool forward = position >= previous;
    auto visit = [&](Item& item) {
        if (killed) return;
        if (item.callback) {
            const bool crossed = forward ? (item.at > previous && item.at <= position)
                                         : (item.at < previous && item.at >= position);
            if (crossed) item.callback();
            return;
        }
        TweenCore& tween = *item.tween;
        if (tween.killed) return;
        const double full = tween.FullDuration(true);
        const double local = position - item.at;
        if (local < 0 && !tween.started) return;
        // Leaves a finished child alone, so it does not overwrite a later tween on the same value.
        if (forward && tween.complete && local >= full) return;
        tween.Goto(std::clamp(local, 0.0, full));
    };
    if (forward) {
        for (std::size_t i = 0; i < items_.size(); ++i) visit(items_[i]);
    } else {
        for (std::size_t i = items_.size(); i-- > 0;) visit(items_[i]);
    }
    passPosition_ = position;
}

void SequenceCore::ApplyStart() {}  // OnRewind puts the children back

void SequenceCore::OnKilled() {
    for (Item& item : items_) {
        if (item.tween) item.tween->Kill(false);
    }
}

void SequenceCore::OnRewind() {
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (it->tween) it->tween->Rewind();
    }
    passPosition_ = -1;
    passLoop_ = -1;
}

}  // namespace detail

Tween& Tween::SetEase(Ease ease) {
    if (core_) core_->ease = ease;
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    if (core_ && !core_->started) core_->delay = std::max(0.0f, seconds);
    return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
    if (core_ && !core_->started) {
        core_->loops = loops == 0 ? 1 : loops;
        core_->loopType = type;
    }
    return *this;
}
Tween& Tween::SetUpdate(bool unscaledTime) {
    if (core_) core_->unscaled = unscaledTime;
    return *this;
}
Tween& Tween::SetId(std::int64_t id) {
    if (core_) core_->id = id;
    return *this;
}
Tween& Tween::SetId(std::string id) {
    if (core_) core_->id = std::move(id);
    return *this;
}
Tween& Tween::SetTarget(Object* target) {
    if (core_) {
        core_->targetKey = target;
        core_->targetRef = target;
        core_->hasTargetRef = target != nullptr;
    }
    return *this;
}
Tween& Tween::SetAutoKill(bool autoKill) {
    if (core_) core_->autoKill = autoKill;
    return *this;
}
Tween& Tween::SetRelative(bool relative) {
    if (core_ && !core_->started) core_->relative = relative;
    return *this;
}
Tween& Tween::OnStart(std::function<void()> callback) {
    if (core_) core_->onStart = std::move(callback);
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> callback) {
    if (core_) core_->onUpdate = std::move(callback);
    return *this;
}
Tween& Tween::OnStepComplete(std::function<void()> callback) {
    if (core_) core_->onStepComplete = std::move(callback);
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> callback) {
    if (core_) core_->onComplete = std::move(callback);
    return *this;
}
Tween& Tween::OnKill(std::function<void()> callback) {
    if (core_) core_->onKill = std::move(callback);
    return *this;
}

void Tween::Kill(bool complete) {
    if (core_) core_->Kill(complete);
}

void Tween::Complete() {
    if (!core_ || core_->killed || core_->complete) return;
    if (core_->loops < 0 && !core_->owner) return;  // an endless tween has no end to jump to
    core_->elapsed = core_->FullDuration(core_->owner != nullptr);
    core_->Goto(core_->elapsed);
}

void Tween::Pause() {
    if (core_) core_->paused = true;
}

void Tween::Play() {
    if (core_) core_->paused = false;
}

void Tween::Restart() {
    if (!core_ || core_->killed) return;
    core_->Rewind();
    core_->paused = false;
    core_->Goto(0);
}

void Tween::Goto(float seconds) {
    if (!core_ || core_->killed) return;
    // Going back needs cleared progress: without it a tween completed at 2 and moved to 0.5 would
    // still count as complete.
    if (seconds < core_->elapsed) core_->Rewind();
    core_->elapsed = std::max(0.0f, seconds);
    core_->Goto(core_->elapsed);
}

float Tween::Duration(bool includeLoops) const {
    if (!core_) return 0;
    if (!includeLoops) return static_cast<float>(core_->duration);
    if (core_->loops < 0) return INFINITY;
    return static_cast<float>(core_->duration * std::max(1, core_->loops));
}

const TweenId& Tween::id() const {
    static const TweenId none;
    return core_ ? core_->id : none;
}

// Unchecked cast: a Sequence must be built on a SequenceCore or on null.
detail::SequenceCore* Sequence::seq() const {
    return static_cast<detail::SequenceCore*>(core_.get());
}

Sequence& Sequence::Append(const Tween& tween) {
    if (auto* s = seq()) s->Place(s->duration, tween.core());
    return *this;
}
Sequence& Sequence::Join(const Tween& tween) {
    if (auto* s = seq()) s->Place(s->lastPlacedAt, tween.core());
    return *this;
}
Sequence& Sequence::Insert(float at, const Tween& tween) {
    if (auto* s = seq()) {
        const double keep = s->lastPlacedAt;
        // Place moves the Join position; restoring it keeps Join tied to the last appended or
        // joined tween.
        if (s->Place(std::max(0.0f, at), tween.core())) s->lastPlacedAt = keep;
    }
    return *this;
}
// Shifts first, then places at 0: prepending 2 seconds to a 3-second sequence moves its items by 2
// and gives 5. A started sequence goes through Append, where Place refuses and logs.
Sequence& Sequence::Prepend(const Tween& tween) {
    auto* s = seq();
    if (!s || !tween.core() || s->started) return Append(tween);
    const double length = tween.core()->FullDuration(true);
    s->ShiftAll(length);
    const double keep = s->lastPlacedAt;
    if (s->Place(0, tween.core())) s->lastPlacedAt = keep;
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    if (auto* s = seq(); s && !s->started) s->duration += std::max(0.0f, seconds);
    return *this;
}
Sequence& Sequence::PrependInterval(float seconds) {
    if (auto* s = seq(); s && !s->started) s->ShiftAll(std::max(0.0f, seconds));
    return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    if (auto* s = seq()) s->PlaceCallback(s->duration, std::move(callback));
    return *this;
}
Sequence& Sequence::InsertCallback(float at, std::function<void()> callback) {
    if (auto* s = seq()) s->PlaceCallback(std::max(0.0f, at), std::move(callback));
    return *this;
}

}  // namespace engine::tween
