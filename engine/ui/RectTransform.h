#pragma once
// RectTransform: the 2D layout of a UI object relative to its parent's rectangle, kept beside the
// object's Transform (which still holds its 3D pose).
//
// Ownership: a component of its game object. Thread safety: main thread only.

#include "engine/core/Component.h"
#include "engine/math/Vector2.h"

namespace engine::ui {

class RectTransform : public Component {
public:
    Vector2 anchoredPosition{0.0f, 0.0f};
    Vector2 sizeDelta{100.0f, 100.0f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};

    static const FieldTable& Fields();  // see FieldTable.h

    // The rectangle's size: the parent's size spread by the anchors, plus sizeDelta. Without a parent
    // RectTransform the parent size is zero, so the size is sizeDelta.
    Vector2 size() const;
};

}  // namespace engine::ui
