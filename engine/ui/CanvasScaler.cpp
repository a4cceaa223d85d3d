/*
 * Turns a screen size into one canvas scale factor, which CanvasUpdate's walk stores in the canvas
 * before it resolves the rectangles.
 */
#include "engine/ui/CanvasScaler.h"

#include <cmath>
#include "engine/core/GameObject.h"

namespace engine::ui {

float CanvasScaler::ScaleFor(Vector2 screenSize) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    // Non-positive sizes have no usable ratio or logarithm.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenSize.x <= 0 || screenSize.y <= 0)
        return 1.0f;
    const float logWidth = std::log2(screenSize.x / referenceResolution.x);
    const float logHeight = std::log2(screenSize.y / referenceResolution.y);
    // With a width ratio of 2, a height ratio of 0.5 and a match of 0.5, the logs 1 and -1 meet at
    // 0, giving scale 1; averaging the ratios would give 1.25.
    return std::exp2(logWidth + (logHeight - logWidth) * matchWidthOrHeight);
}

const FieldTable& CanvasScaler::Fields() {
    static const FieldTable table = FieldTable::Of<CanvasScaler>(
        "CanvasScaler", &Behaviour::Fields(),
        {Field::Of("uiScaleMode", &CanvasScaler::uiScaleMode, {"ConstantPixelSize", "ScaleWithScreenSize"}),
         Field::Of("referenceResolution", &CanvasScaler::referenceResolution),
         Field::Of("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight),
         Field::Of("scaleFactor", &CanvasScaler::scaleFactor)});
    return table;
}

}  // namespace engine::ui
