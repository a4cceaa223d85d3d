#pragma once
// CanvasScaler: sets its root canvas's scaleFactor from the screen size, so a layout made for a
// reference resolution (a phone's 1080x1920) fills any screen: ScaleWithScreenSize blends the width and
// height ratios in log space by matchWidthOrHeight (0 width, 1 height), as the engine does.
// Ownership: a component of the canvas's object. Thread safety: main thread only.

#include "engine/core/Behaviour.h"
#include "engine/core/FieldTable.h"
#include "engine/math/Vector2.h"

namespace engine::ui {

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class CanvasScaler : public Behaviour {
public:
    static const FieldTable& Fields();  // see FieldTable.h

    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{1080.0f, 1920.0f};
    float matchWidthOrHeight = 0.0f;
    float scaleFactor = 1.0f;  // ConstantPixelSize

    // The factor for a screen of that size.
    float ScaleFor(Vector2 screenSize) const;
};

}  // namespace engine::ui
