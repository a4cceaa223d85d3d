#include "engine/rendering/Renderer.h"

namespace engine {

namespace {
std::shared_ptr<Material> MakeInstance(const Material& original) {
    auto copy = std::make_shared<Material>(original);
    const std::string& name = original.name();
    static constexpr std::string_view kSuffix = " (Instance)";
    if (name.size() < kSuffix.size() ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
        copy->SetName(name + std::string(kSuffix));
    }
    return copy;
}
}  // namespace

Renderer::Renderer(const Renderer& other)
    : Component(other),
      receiveShadows(other.receiveShadows),
      shadowCastingMode(other.shadowCastingMode),
      sortingOrder(other.sortingOrder),
      sortingLayerName(other.sortingLayerName),
      isVisible(false),
      enabled_(other.enabled_),
      materials_(other.materials_),
      ownCopy_(other.materials_.size(), false),
      propertyBlock_(other.propertyBlock_) {}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return materials_.empty() ? nullptr : materials_.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (materials_.empty()) {
        materials_.push_back(std::move(material));
        ownCopy_.push_back(false);
        return;
    }
    materials_.front() = std::move(material);
    ownCopy_.front() = false;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    ownCopy_.assign(materials_.size(), false);
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    for (std::size_t i = 0; i < materials_.size(); ++i) {
        if (ownCopy_[i] || !materials_[i]) continue;
        materials_[i] = MakeInstance(*materials_[i]);
        ownCopy_[i] = true;
    }
    return materials_;
}

std::shared_ptr<Material> Renderer::material() {
    if (materials_.empty() || !materials_.front()) return nullptr;
    if (!ownCopy_.front()) {
        materials_.front() = MakeInstance(*materials_.front());
        ownCopy_.front() = true;
    }
    return materials_.front();
}

void Renderer::SetMaterial(std::shared_ptr<Material> material) {
    SetSharedMaterial(std::move(material));
    ownCopy_.front() = true;
}

void Renderer::SetMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    ownCopy_.assign(materials_.size(), true);
}

}  // namespace engine
