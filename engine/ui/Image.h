#pragma once
// Image: a UI picture: a sprite, tinted, optionally filled in part.
//
// material() is the image's effective material: its own when set, else the default UI material shared by
// every image without one (changes to it apply to all of them, as in the engine).
// Ownership: a component of its game object; texture and material are shared (see Sprite, Material).
// Thread safety: main thread only.

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/rendering/Material.h"
#include "engine/rendering/Sprite.h"

namespace engine::ui {

enum class ImageType { Simple, Sliced, Tiled, Filled };

class Image : public Behaviour {
public:
    std::shared_ptr<Sprite> sprite;
    // The name of a sprite packaged with the app, for content that names one instead of carrying it.
    std::string spriteName;
    Color color = Color::white();
    ImageType type = ImageType::Simple;
    float fillAmount = 1.0f;  // [0, 1]
    bool raycastTarget = true;
    bool preserveAspect = false;

    static const FieldTable& Fields();  // see FieldTable.h

    std::shared_ptr<Material> material() const { return material_ ? material_ : DefaultMaterial(); }
    const std::shared_ptr<Material>& customMaterial() const { return material_; }
    void SetMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }

    // The shared "UI/Default" material.
    static std::shared_ptr<Material> DefaultMaterial();

private:
    std::shared_ptr<Material> material_;
};

}  // namespace engine::ui
