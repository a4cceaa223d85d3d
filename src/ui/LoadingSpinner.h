#pragma once
// LoadingSpinner: a ring of dots whose brightest dot goes round, once a second: the sign that something
// is on its way (the start-up, the loading overlay). Made with its dots; they follow the player's time.
// Threads: main thread only. Ownership: a component of its UI object; the dots are its children.

#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"

namespace engine::ui {
class Image;
}

namespace vellora {

class LoadingSpinner : public engine::MonoBehaviour {
public:
    static constexpr int kDots = 8;
    static constexpr double kTurnSeconds = 1.0;

    // The ring's dots on this object, `radius` from its centre, each `dot` wide.
    void Build(float radius, float dot, engine::Color color);
    // The dot that is brightest now.
    int leadingDot() const { return leading_; }

    void Update() override;

private:
    std::vector<engine::Ref<engine::ui::Image>> dots_;
    engine::Color color_;
    int leading_ = 0;
};

}  // namespace vellora
