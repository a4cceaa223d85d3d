/*
 * Keeps the 32 layer names in one table whose index is the layer number, and converts between
 * names, numbers and bit masks. A shadow distance is held beside it as a plain process-wide value.
 */
#include "engine/services/Layers.h"

#include <array>

namespace engine {

namespace {
std::array<std::string, LayerMask::kLayerCount>& Names() {
    static std::array<std::string, LayerMask::kLayerCount> names = [] {
        std::array<std::string, LayerMask::kLayerCount> n{};
        // Slots 3, 6 and 7 stay unnamed, and SetLayerName refuses them too.
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}
float shadowDistanceValue = 150.0f;
}  // namespace

int LayerMask::NameToLayer(const std::string& name) {
    // Without this, an empty name would match the first unnamed slot. If two layers share a name,
    // the lower number is returned.
    if (name.empty()) return -1;
    const auto& names = Names();
    for (int i = 0; i < kLayerCount; ++i) {
        if (names[static_cast<std::size_t>(i)] == name) return i;
    }
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    return Names()[static_cast<std::size_t>(layer)];
}

int LayerMask::GetMask(std::initializer_list<std::string> names) {
    int mask = 0;
    for (const auto& name : names) {
        const int layer = NameToLayer(name);
        // Unknown names add no bit. "Default" and "UI" give 1 << 0 | 1 << 5, which is 33.
        if (layer >= 0) mask |= 1 << layer;
    }
    return mask;
}

bool LayerMask::SetLayerName(int layer, const std::string& name) {
    if (layer < 8 || layer >= kLayerCount) return false;
    Names()[static_cast<std::size_t>(layer)] = name;
    return true;
}

float QualitySettings::shadowDistance() {
    return shadowDistanceValue;
}
void QualitySettings::SetShadowDistance(float distance) {
    shadowDistanceValue = distance;
}

}  // namespace engine
