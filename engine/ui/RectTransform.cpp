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

const FieldTable& RectTransform::Fields() {
    static const FieldTable table =
        FieldTable::Of<RectTransform>("RectTransform", nullptr,
                                      {
                                          Field::Of("anchoredPosition", &RectTransform::anchoredPosition),
                                          Field::Of("sizeDelta", &RectTransform::sizeDelta),
                                          Field::Of("pivot", &RectTransform::pivot),
                                          Field::Of("anchorMin", &RectTransform::anchorMin),
                                          Field::Of("anchorMax", &RectTransform::anchorMax),
                                      });
    return table;
}

}  // namespace engine::ui
