#pragma once
// The timeline behind Sequence: tweens and callbacks placed at times, moved together. Internal to
// engine/tween (Sequence is the public face).

#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/Tween.h"

namespace engine::tween::detail {

class SequenceCore final : public TweenCore {
public:
    SequenceCore() { ease = Ease::Linear; }

    // False (and logged) when the tween cannot join: empty, killed, started, or held elsewhere.
    bool Place(double at, const std::shared_ptr<TweenCore>& tween);
    void PlaceCallback(double at, std::function<void()> callback);
    void ShiftAll(double by);

    double lastPlacedAt = 0;  // where Join puts the next tween

private:
    struct Item {
        double at = 0;
        std::shared_ptr<TweenCore> tween;
        std::function<void()> callback;
    };

    void Apply(float eased, float linear, int loop) override;
    void ApplyStart() override;
    void OnKilled() override;
    void OnRewind() override;
    void MoveTo(double position);
    void Grow(double end);

    std::vector<Item> items_;
    double passPosition_ = -1;  // -1: nothing crossed yet in this pass
    int passLoop_ = -1;
};

}  // namespace engine::tween::detail
