#pragma once
// Utility: lookups and settings over an object's whole subtree. Static functions, no state.
//
// Threads: main thread only. Ownership: borrows its arguments for the call.

#include <string_view>

#include "engine/core/GameObject.h"

namespace vellora {

class Utility {
public:
    Utility() = delete;

    // Depth-first: parent's direct children (or a relative path "a/b"), then for each child in order its
    // direct children followed by its deeper descendants. Inactive objects count. Null when name is empty,
    // parent is null or nothing matches.
    static engine::GameObject* GetChild(const engine::GameObject* parent, std::string_view name);
    // obj and every descendant, inactive ones included; a null obj is ignored.
    static void SetLayer(engine::GameObject* obj, int newLayer);
};

}  // namespace vellora
