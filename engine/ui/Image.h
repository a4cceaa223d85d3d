#pragma once
// Image: a UI picture: a sprite (or a plain colour), tinted, optionally filled in part.
//
// material() is the image's effective material: its own when set, else the default UI material shared by
// every image without one (changes to it apply to all of them, as in the engine).
// Ownership: a component of its game object; texture and material are shared (see Sprite, Material).
// Thread safety: main thread only.

#include <memory>
#include <string>

#include "engine/rendering/Material.h"
#include "engine/rendering/Sprite.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

enum class ImageType { Simple, Sliced, Tiled, Filled };

class Image : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;
    // The name of a sprite packaged with the app, for content that names one instead of carrying it.
    std::string spriteName;
    ImageType type = ImageType::Simple;
    float fillAmount = 1.0f;  // [0, 1]
    bool preserveAspect = false;

    static const FieldTable& Fields();  // see FieldTable.h

    std::shared_ptr<Material> material() const { return material_ ? material_ : DefaultMaterial(); }
    const std::shared_ptr<Material>& customMaterial() const { return material_; }
    void SetMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }

    // The shared "UI/Default" material.
    static std::shared_ptr<Material> DefaultMaterial();

    void Populate(UIDrawList& out, const Rect& screenRect, float alpha) const override;
    std::uint64_t Hash(std::uint64_t h) const override;

private:
    std::shared_ptr<Material> material_;
};

}  // namespace engine::ui
