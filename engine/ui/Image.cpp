#include "engine/ui/Image.h"

#include "engine/core/GameObject.h"

namespace engine::ui {

std::shared_ptr<Material> Image::DefaultMaterial() {
    static const std::shared_ptr<Material> material =
        std::make_shared<Material>(Shader::Find("UI/Default"), "Default UI Material");
    return material;
}

const FieldTable& Image::Fields() {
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
