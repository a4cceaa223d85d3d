/*
 * Exposes sharedMesh under the name "mesh", bound to the member itself, so table access doesn't
 * trigger the copy that mesh() makes.
 */
#include "engine/rendering/MeshFilter.h"

#include "engine/core/GameObject.h"

namespace engine {

const FieldTable& MeshFilter::Fields() {
    static const FieldTable table =
        FieldTable::Of<MeshFilter>("MeshFilter", nullptr, {Field::Of("mesh", &MeshFilter::sharedMesh)});
    return table;
}

}  // namespace engine
