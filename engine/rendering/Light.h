#pragma once
// Light: a light source's settings. A live, enabled light is in its player's list
// (Player::Components<Light>()). Ownership: a component of its game object. Main thread only.

#include "engine/core/Behaviour.h"
#include "engine/core/ComponentList.h"
#include "engine/math/Color.h"

namespace engine {

enum class LightType { Spot, Directional, Point, Area };
enum class LightShadows { None, Hard, Soft };

class Light : public Behaviour {
public:
    LightType type = LightType::Point;
    Color color = Color::white();
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1.0f;
    int cullingMask = -1;

    static const FieldTable& Fields();  // see FieldTable.h

protected:
    void OnLiveChanged(bool live) override;
    void OnEnabledChanged() override;

private:
    ListEntry listed_;
};

}  // namespace engine
