/*
 * Keeps a value within two bounds and mirrors its fraction into the anchors of the fill and
 * handle, which the next layout pass turns into positions. Pointer input is converted to a value
 * and takes the same path as SetValue: clamp, store, move the visuals, then raise the event.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"

namespace engine::ui {

void Slider::OnCloned(const CloneMap& map) {
    Selectable::OnCloned(map);
    map.RemapInPlace(fillRect);
    map.RemapInPlace(handleRect);
}

float Slider::ClampValue(float v) const {
    // std::clamp needs its bounds in order, so they are sorted here; minValue may be above
    // maxValue.
    v = std::clamp(v, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
    return wholeNumbers_ ? std::round(v) : v;
}

void Slider::SetMinValue(float v) {
    minValue_ = v;
    Set(value_, true);
    // Needed even when Set returns early: with value 1, raising the maximum from 1 to 2 leaves the
    // value alone but moves the fraction from 1 to 0.5.
    UpdateVisuals();
}
void Slider::SetMaxValue(float v) {
    maxValue_ = v;
    Set(value_, true);
    UpdateVisuals();
}
void Slider::SetWholeNumbers(bool v) {
    wholeNumbers_ = v;
    Set(value_, true);
    UpdateVisuals();
}

void Slider::Set(float v, bool sendCallback) {
    const float clamped = ClampValue(v);
    if (clamped == value_) return;
    value_ = clamped;
    UpdateVisuals();
    if (sendCallback) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
    // Equal bounds would divide by zero. Reversed bounds work, as the signs cancel: 4 between 10
    // and 0 gives 0.6.
    if (maxValue_ == minValue_) return 0;
    return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

void Slider::UpdateVisuals() {
    const float n = normalizedValue();
    if (RectTransform* fill = fillRect.get()) {
        fill->anchorMin = Vector2(0, 0);
        fill->anchorMax = Vector2(n, 1);
    }
    if (RectTransform* handle = handleRect.get()) {
        handle->anchorMin = Vector2(n, 0);
        handle->anchorMax = Vector2(n, 1);
    }
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Slider::SetFromPointer(const PointerEventData& data) {
    const RectTransform* rt = gameObject()->GetComponent<RectTransform>();
    // The screen rectangle comes from the last canvas pass; until one has given it a width, the
    // pointer is ignored.
    if (!rt || rt->screenRect().width <= 0) return;
    const Rect& r = rt->screenRect();
    const float n = std::clamp((data.position.x - r.x) / r.width, 0.0f, 1.0f);
    // A press at x 150 on a rectangle from 100 with width 200 gives 0.25; with bounds 0 and 10
    // that is 2.5, stored as 3 when wholeNumbers is set.
    SetValue(minValue_ + n * (maxValue_ - minValue_));
}

void Slider::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (IsInteractable()) SetFromPointer(data);
}

void Slider::OnDrag(PointerEventData& data) {
    if (IsInteractable()) SetFromPointer(data);
}

const FieldTable& Slider::Fields() {
    static const FieldTable table = FieldTable::Of<Slider>(
        "Slider", &Selectable::Fields(),
        {Field::Property("minValue", &Slider::minValue, &Slider::SetMinValue),
         Field::Property("maxValue", &Slider::maxValue, &Slider::SetMaxValue),
         Field::Property("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers),
         Field::Property("value", &Slider::value, &Slider::SetValueWithoutNotify),
         Field::Of("fillRect", &Slider::fillRect), Field::Of("handleRect", &Slider::handleRect)});
    return table;
}

}  // namespace engine::ui
