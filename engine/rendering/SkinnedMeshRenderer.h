#pragma once
// SkinnedMeshRenderer: a renderer whose mesh is deformed by bone transforms of the same tree.
//
// Ownership: a component of its game object; the mesh is shared (see Mesh); bones are borrowed handles,
// re-pointed into the copy by Instantiate. Thread safety: main thread only.

#include <memory>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/rendering/Bounds.h"
#include "engine/rendering/Mesh.h"
#include "engine/rendering/Renderer.h"

namespace engine {

class SkinnedMeshRenderer : public Renderer {
public:
    std::shared_ptr<Mesh> sharedMesh;
    std::vector<Ref<Transform>> bones;
    Ref<Transform> rootBone;
    Bounds localBounds;
    bool updateWhenOffscreen = false;
    std::vector<float> blendShapeWeights;  // per blend shape of the mesh, 0..1 (missing ones are 0)

    // Its local bounds (else its mesh's) in the root bone's frame (else its own).
    std::optional<LocalBox> BoundingBox() const override {
        Bounds local = localBounds;
        if (local.size == Vector3::zero() && sharedMesh) local = sharedMesh->bounds;
        return LocalBox{local, rootBone ? rootBone.get() : transform()};
    }

    static const FieldTable& Fields();  // see FieldTable.h

protected:
    void OnCloned(const CloneMap& map) override {
        for (auto& bone : bones) map.RemapInPlace(bone);
        map.RemapInPlace(rootBone);
    }
};

}  // namespace engine
