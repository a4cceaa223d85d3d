#pragma once
// ParticleSystemRenderer: how a particle system's particles are drawn.
// Ownership: a component of its game object (meshes shared, see Mesh). Main thread only.

#include <memory>

#include "engine/rendering/Mesh.h"
#include "engine/rendering/Renderer.h"

namespace engine {

enum class ParticleSystemRenderMode { Billboard, Stretch, HorizontalBillboard, VerticalBillboard, Mesh };

class ParticleSystemRenderer : public Renderer {
public:
    ParticleSystemRenderMode renderMode = ParticleSystemRenderMode::Billboard;
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> trailMaterial;
    float sortingFudge = 0.0f;
    float minParticleSize = 0.0f;
    float maxParticleSize = 0.5f;

    // A unit box about the object: particles are not bounded one by one.
    std::optional<LocalBox> BoundingBox() const override {
        return LocalBox{{Vector3::zero(), Vector3::one()}, transform()};
    }

    static const FieldTable& Fields();  // see FieldTable.h
};

}  // namespace engine
