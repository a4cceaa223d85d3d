/*
 * Builds the field table for skinned renderers, chained to Renderer's so that the materials,
 * shadow and sorting fields are declared once. Bones and the root bone need a further step when
 * cloned: OnCloned re-points them through the clone map.
 */
#include "engine/rendering/SkinnedMeshRenderer.h"

#include "engine/core/GameObject.h"

namespace engine {

const FieldTable& SkinnedMeshRenderer::Fields() {
    static const FieldTable table = FieldTable::Of<SkinnedMeshRenderer>(
        "SkinnedMeshRenderer", &Renderer::Fields(),
        {
            Field::Of("mesh", &SkinnedMeshRenderer::sharedMesh),
            Field::Of("bones", &SkinnedMeshRenderer::bones),
            Field::Of("rootBone", &SkinnedMeshRenderer::rootBone),
            Field::Of("updateWhenOffscreen", &SkinnedMeshRenderer::updateWhenOffscreen),
            Field::Runtime<SkinnedMeshRenderer>("localBounds",
                                                [](const SkinnedMeshRenderer& from, SkinnedMeshRenderer& to) {
                                                    to.localBounds = from.localBounds;
                                                }),
            Field::Runtime<SkinnedMeshRenderer>("blendShapeWeights",
                                                [](const SkinnedMeshRenderer& from, SkinnedMeshRenderer& to) {
                                                    // The vector is copied by value, so a clone's
                                                    // weights can change without moving the original's
                                                    // shapes.
                                                    to.blendShapeWeights = from.blendShapeWeights;
                                                }),
        });
    return table;
}

}  // namespace engine
