#pragma once
// ExhibitSupport: what the exhibit behaviours need from the app around them, installed once at start-up:
// the layer "HDContentsLayer" in the app's layer table, the packaged resources (ExhibitResources), and
// the behaviour types content bundles carry (BoxPivot, MovePath, ButterflyMove, GiraffeAniControl,
// HumpAniControl, SampleMovement and the empty classes) in the bundles' component registry.
//
// Threads: main thread only. Ownership: process-wide tables; safe to call again.

namespace engine {
class ComponentRegistry;
}

namespace vellora {

inline constexpr int kHDContentsLayer = 8;

class ExhibitSupport {
public:
    ExhibitSupport() = delete;

    // Into AssetBundle::DefaultComponentRegistry() and the process tables.
    static void Install();
    static void RegisterComponentTypes(engine::ComponentRegistry& registry);
};

}  // namespace vellora
