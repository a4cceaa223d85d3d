/*
 * Places a ring of dot images once in Build and then only recolours them from the player's
 * unscaled time in Update, so the ring seems to turn although no dot moves.
 */
#include "ui/LoadingSpinner.h"

#include <cmath>
#include <numbers>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace vellora {

void LoadingSpinner::Build(float radius, float dot, engine::Color color) {
    color_ = color;
    for (int i = 0; i < kDots; ++i) {
        auto* go = engine::GameObject::Create("Dot" + std::to_string(i), transform());
        // Clockwise from the top.
        const double angle = std::numbers::pi / 2 - 2 * std::numbers::pi * i / kDots;
        go->AddComponent<engine::ui::RectTransform>()->Place(
            engine::Vector2(0.5f, 0.5f), engine::Vector2(dot, dot),
            engine::Vector2(float(radius * std::cos(angle)), float(radius * std::sin(angle))));
        auto* image = go->AddComponent<engine::ui::Image>();
        image->color = color;
        image->raycastTarget = false;
        dots_.emplace_back(image);
    }
    Update();
}

void LoadingSpinner::Update() {
    const double turns = engine::Player::Current().time().unscaledTime / kTurnSeconds;
    // The fraction of the current turn picks the dot: at 2.3 turns, 0.3 * 8 = 2.4 gives dot 2.
    leading_ = int(std::floor((turns - std::floor(turns)) * kDots)) % kDots;
    for (int i = 0; i < int(dots_.size()); ++i) {
        if (!dots_[std::size_t(i)]) continue;
        // The dots behind the leading one fade out: a tail that turns with it.
        const int behind = (leading_ - i + kDots) % kDots;
        engine::Color c = color_;
        // The leading dot keeps the full alpha; the one 7 behind, which is the next to lead, gets
        // 1 - 0.8 = 0.2 of it.
        c.a = color_.a * (1.0f - 0.8f * float(behind) / float(kDots - 1));
        dots_[std::size_t(i)]->color = c;
    }
}

}  // namespace vellora
