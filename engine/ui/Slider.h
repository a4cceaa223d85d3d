#pragma once
// Slider: a value between minValue and maxValue (whole numbers only if asked), shown by its fill rect's
// right anchor, set by a press or drag along its rectangle (left to right).
//
// SetValue (the `value = x` of scripts) clamps, rounds when wholeNumbers, and raises onValueChanged when
// the stored value changes; SetValueWithoutNotify never raises it.
// Ownership: a component of its game object; fillRect and handleRect are borrowed. Main thread only.

#include "engine/services/Event.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

class Slider : public Selectable, public IDragHandler {
public:
    Slider() = default;
    Slider(const Slider& other) = default;

    static const FieldTable& Fields();  // see FieldTable.h

    Event<float> onValueChanged;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool v);

    float value() const { return value_; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float normalizedValue() const;

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEnable() override;

protected:
    void OnCloned(const CloneMap& map) override;

private:
    void Set(float v, bool sendCallback);
    float ClampValue(float v) const;
    void UpdateVisuals();
    void SetFromPointer(const PointerEventData& data);

    float minValue_ = 0, maxValue_ = 1, value_ = 0;
    bool wholeNumbers_ = false;
};

}  // namespace engine::ui
