/*
 * Holds what all graphics share: finding their rectangle and canvas, working out their opacity,
 * and hashing their common drawing state.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

std::uint64_t HashBytes(std::uint64_t h, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        // XOR before multiply is what makes this FNV-1a; h carries over, so chained calls depend
        // on their order.
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h;
}

RectTransform* Graphic::rectTransform() const {
    return gameObject()->GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
    for (Transform* t = transform(); t != nullptr; t = t->parent()) {
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) return c;
    }
    return nullptr;
}

float Graphic::DrawnAlpha() const {
    return color.a * tint.a * crossFadeAlpha * CanvasGroup::AlphaAt(transform());
}

bool Graphic::IsVisible() const {
    if (!isActiveAndEnabled() || canvas() == nullptr) return false;
    const Canvas* c = canvas();
    if (!c->enabled()) return false;
    // Zero opacity only stops drawing: RaycastAll does not call IsVisible, so a graphic with a
    // transparent colour can still take hits.
    return DrawnAlpha() > 0.0f;
}

std::uint64_t Graphic::Hash(std::uint64_t h) const {
    h = HashValue(h, color);
    h = HashValue(h, tint);
    h = HashValue(h, crossFadeAlpha);
    return h;
}

}  // namespace engine::ui
