#pragma once
// ExhibitResources: the objects packaged with the app that exhibit behaviours copy into content: the
// depth-mask cubes "DepthMaskCube_msg58", "DepthMaskCube_msg60", "DepthMaskCube_msg66" (a unit cube
// drawn with the "DepthMask" shader before the content, hiding what lies behind the marker's frame) and
// "Path" (an object with a MovePath of default flight paths, for the butterfly of m-sg-62).
//
// Threads: main thread only. Ownership: engine::Resources owns the templates; copies belong to their parent.

#include <string_view>

#include "engine/core/GameObject.h"

namespace vellora {

class ExhibitResources {
public:
    ExhibitResources() = delete;

    // Registers each builder not registered yet (safe to call again, also after Resources::UnloadAll).
    static void Register();
    // A copy of the resource as a child of parent, keeping the resource's local pose; null when the
    // resource or the parent is missing.
    static engine::GameObject* InstantiateUnder(std::string_view name, engine::GameObject* parent);
};

}  // namespace vellora
