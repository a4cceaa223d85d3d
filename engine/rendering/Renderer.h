#pragma once
// Renderer: the drawing state of an object: materials, property block, shadows, sorting, visibility.
//
// sharedMaterials are the assets as loaded (shared with other renderers); materials() replaces each slot
// with a copy of its own on first access (named "<name> (Instance)"), as the engine does, so changes
// through it touch this renderer only; afterwards sharedMaterial reads the copy. A cloned renderer
// (Instantiate) shares the original's current materials and makes its own copies on its first materials()
// access.
//
// A live, enabled renderer is in its player's list (Player::Components<Renderer>()), which visibility and
// the drawing back end read.
//
// Ownership: a component of its game object; materials are held by std::shared_ptr (see Material).
// Thread safety: main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentList.h"
#include "engine/rendering/Bounds.h"
#include "engine/rendering/Material.h"

namespace engine {

class Transform;

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };

class Renderer : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // In the player's list: live and enabled.
    bool listed() const { return listed_.member(); }

    // First slot, or null.
    std::shared_ptr<Material> sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> material);
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);

    // This renderer's own copies (made on first access).
    const std::vector<std::shared_ptr<Material>>& materials();
    // The first slot's own copy, or null without materials.
    std::shared_ptr<Material> material();
    // Assigns as this renderer's own (no further copy is made).
    void SetMaterial(std::shared_ptr<Material> material);
    void SetMaterials(std::vector<std::shared_ptr<Material>> materials);

    void GetPropertyBlock(MaterialPropertyBlock& block) const { block = propertyBlock_; }
    void SetPropertyBlock(const MaterialPropertyBlock& block) { propertyBlock_ = block; }
    bool HasPropertyBlock() const { return !propertyBlock_.isEmpty(); }

    bool receiveShadows = true;
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    int sortingOrder = 0;
    std::string sortingLayerName = "Default";
    // Seen by an enabled camera this frame (a camera whose culling mask holds the layer, with the bounds
    // in its view). Written by Visibility alone, which raises OnBecameVisible / OnBecameInvisible once per
    // change; content code only reads it.
    bool isVisible = false;

    // What visibility bounds: a box and the transform it is local to; none for nothing to bound. By
    // default the mesh filter's mesh in this object's frame.
    struct LocalBox {
        Bounds bounds;
        const Transform* frame = nullptr;
    };
    virtual std::optional<LocalBox> BoundingBox() const;

    // A copy shares the original's current materials (none of them its own) and its property block.
    static const FieldTable& Fields();  // see FieldTable.h

protected:
    Renderer() = default;
    void OnLiveChanged(bool live) override;

private:
    void Relist(bool live);

    bool enabled_ = true;
    ListEntry listed_;
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<bool> ownCopy_;  // per slot: the material is this renderer's own
    MaterialPropertyBlock propertyBlock_;
};

class MeshRenderer : public Renderer {
public:
    static const FieldTable& Fields();
};

}  // namespace engine
