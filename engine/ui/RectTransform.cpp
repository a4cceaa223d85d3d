#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"

namespace engine::ui {

Vector2 RectTransform::size() const {
    Vector2 parentSize{0.0f, 0.0f};
    if (Transform* parent = transform()->parent()) {
        if (auto* rect = parent->gameObject()->GetComponent<RectTransform>()) parentSize = rect->size();
    }
    return {parentSize.x * (anchorMax.x - anchorMin.x) + sizeDelta.x,
            parentSize.y * (anchorMax.y - anchorMin.y) + sizeDelta.y};
}

}  // namespace engine::ui
