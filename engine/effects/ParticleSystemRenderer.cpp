/*
 * Builds the table that lists the particle renderer's own settings by name, passing along the
 * table of its base Renderer.
 */
#include "engine/effects/ParticleSystemRenderer.h"

#include "engine/core/GameObject.h"

namespace engine {

const FieldTable& ParticleSystemRenderer::Fields() {
    // Built once, on the first call, so the returned reference stays valid. The mode names follow
    // the enumerators' declaration order.
    static const FieldTable table = FieldTable::Of<ParticleSystemRenderer>(
        "ParticleSystemRenderer", &Renderer::Fields(),
        {
            Field::Of("renderMode", &ParticleSystemRenderer::renderMode,
                      {"Billboard", "Stretch", "HorizontalBillboard", "VerticalBillboard", "Mesh"}),
            Field::Of("mesh", &ParticleSystemRenderer::mesh),
            Field::Of("trailMaterial", &ParticleSystemRenderer::trailMaterial),
            Field::Of("sortingFudge", &ParticleSystemRenderer::sortingFudge),
            Field::Of("minParticleSize", &ParticleSystemRenderer::minParticleSize),
            Field::Of("maxParticleSize", &ParticleSystemRenderer::maxParticleSize),
        });
    return table;
}

}  // namespace engine
