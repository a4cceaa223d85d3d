#pragma once
// MeshFilter: which mesh an object's MeshRenderer draws.
//
// Ownership: a component of its game object; the mesh is shared through std::shared_ptr (see Mesh).
// Thread safety: main thread only.

#include <memory>

#include "engine/core/Component.h"
#include "engine/rendering/Mesh.h"

namespace engine {

class MeshFilter : public Component {
public:
    std::shared_ptr<Mesh> sharedMesh;

    static const FieldTable& Fields();  // see FieldTable.h

    // This filter's own copy of the mesh, made on first access.
    std::shared_ptr<Mesh> mesh() {
        if (sharedMesh && !ownCopy_) {
            sharedMesh = std::make_shared<Mesh>(*sharedMesh);
            ownCopy_ = true;
        }
        return sharedMesh;
    }

private:
    bool ownCopy_ = false;
};

}  // namespace engine
