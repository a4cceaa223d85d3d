#include "engine/ui/Image.h"

namespace engine::ui {

std::shared_ptr<Material> Image::DefaultMaterial() {
    static const std::shared_ptr<Material> material =
        std::make_shared<Material>(Shader::Find("UI/Default"), "Default UI Material");
    return material;
}

}  // namespace engine::ui
