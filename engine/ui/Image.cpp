/*
 * Turns an image into one quad for the draw list and hashes the state that quad depends on. The
 * base hash covers the colours; this one adds sprite, type and fill.
 */
#include "engine/ui/Image.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UIDrawList.h"

namespace engine::ui {

std::shared_ptr<Material> Image::DefaultMaterial() {
    static const std::shared_ptr<Material> material =
        std::make_shared<Material>(Shader::Find("UI/Default"), "Default UI Material");
    return material;
}

void Image::Populate(UIDrawList& out, const Rect& screenRect, float alpha) const {
    UIDrawItem item;
    item.kind = UIDrawItem::Kind::Quad;
    item.rect = screenRect;
    // The alpha argument replaces color.a and tint.a, which DrawnAlpha already multiplies in;
    // applying a color.a of 0.5 again would give 0.25.
    item.color = Color(color.r * tint.r, color.g * tint.g, color.b * tint.b, alpha);
    item.source = this;
    if (sprite) item.texture = sprite->texture();
    item.filled = type == ImageType::Filled;
    item.fillAmount = fillAmount;
    out.items.push_back(std::move(item));
}

std::uint64_t Image::Hash(std::uint64_t h) const {
    h = Graphic::Hash(h);
    // The sprite counts by address, with null for none, so assigning another sprite object changes
    // the hash.
    const void* texture = sprite ? sprite.get() : nullptr;
    h = HashValue(h, texture);
    h = HashValue(h, type);
    return HashValue(h, fillAmount);
}

const FieldTable& Image::Fields() {
    // The imageType names follow the order of ImageType. The material property reads
    // customMaterial, so an image without its own yields null, not the shared default.
    static const FieldTable table = FieldTable::Of<Image>(
        "Image", &Behaviour::Fields(),
        {
            Field::Of("sprite", &Image::sprite),
            Field::Of("spriteName", &Image::spriteName),
            Field::Of("color", &Image::color),
            Field::Of("imageType", &Image::type, {"Simple", "Sliced", "Tiled", "Filled"}),
            Field::Of("fillAmount", &Image::fillAmount),
            Field::Of("raycastTarget", &Image::raycastTarget),
            Field::Of("preserveAspect", &Image::preserveAspect),
            Field::Property("material", &Image::customMaterial, &Image::SetMaterial),
        });
    return table;
}

}  // namespace engine::ui
