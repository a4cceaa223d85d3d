/*
 * Lists a light with its player only while it is both live and enabled, re-evaluated whenever
 * either state changes, and describes its settings by name.
 */
#include "engine/rendering/Light.h"

#include "engine/core/GameObject.h"

namespace engine {

void Light::OnLiveChanged(bool live) {
    listed_.Set(*this, ComponentListKind<Light>(), live && enabled());
}

void Light::OnEnabledChanged() {
    listed_.Set(*this, ComponentListKind<Light>(), enabled() && IsLiveNow());
}

const FieldTable& Light::Fields() {
    // Built once, on the first call. The name lists follow the order of the enumerators in
    // Light.h, so a new enumerator needs its name at the same position.
    static const FieldTable table = FieldTable::Of<Light>(
        "Light", &Behaviour::Fields(),
        {
            Field::Of("lightType", &Light::type, {"Spot", "Directional", "Point", "Area"}),
            Field::Of("color", &Light::color),
            Field::Of("intensity", &Light::intensity),
            Field::Of("range", &Light::range),
            Field::Of("spotAngle", &Light::spotAngle),
            Field::Of("shadows", &Light::shadows, {"None", "Hard", "Soft"}),
            Field::Of("shadowStrength", &Light::shadowStrength),
            Field::Of("cullingMask", &Light::cullingMask),
        });
    return table;
}

}  // namespace engine
