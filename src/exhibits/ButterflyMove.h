#pragma once
// ButterflyMove: on the flying object of m-sg-62; each time the object is enabled it shrinks to its
// flight size and, when it has a path, flies it (MovePath::DoMovePath).
//
// Threads: main thread only. Ownership: owned by its game object; the path is borrowed.

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "exhibits/MovePath.h"

namespace vellora {

class ButterflyMove : public engine::MonoBehaviour {
public:
    engine::Ref<MovePath> path;

    void SetPath(MovePath* p) { path = p; }
    void OnEnable() override;

protected:
    void OnCloned(const engine::CloneMap& map) override { map.RemapInPlace(path); }
};

}  // namespace vellora
