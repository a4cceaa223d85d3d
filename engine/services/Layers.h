#pragma once
// Layers by name, as the engine's LayerMask and QualitySettings offer them.
// Process-wide tables. Thread safety: main thread only.

#include <initializer_list>
#include <string>

namespace engine {

class LayerMask {
public:
    static constexpr int kLayerCount = 32;
    // -1 when no layer has that name.
    static int NameToLayer(const std::string& name);
    static std::string LayerToName(int layer);
    static int GetMask(std::initializer_list<std::string> names);
    // Names user layers (8..31); the built-in ones (Default, TransparentFX, Ignore Raycast, Water, UI) are
    // fixed.
    static bool SetLayerName(int layer, const std::string& name);
};

class QualitySettings {
public:
    static float shadowDistance();
    static void SetShadowDistance(float distance);
};

}  // namespace engine
