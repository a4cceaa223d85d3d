/*
 * Manages a renderer's material slots and its membership in the player's list. Two vectors run in
 * step, one with the materials and one with a flag per slot telling whether that material belongs
 * to this renderer, so whatever changes the number of slots must change both. The shared setters
 * clear the flags, the own setters raise them, and the getters that hand out own copies fill in
 * the slots still unflagged. Changes of enabled state and of liveness both end in Relist.
 */
#include "engine/rendering/Renderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/rendering/MeshFilter.h"
#include "engine/rendering/Visibility.h"

namespace engine {

namespace {
std::shared_ptr<Material> MakeInstance(const Material& original) {
    auto copy = std::make_shared<Material>(original);
    const std::string& name = original.name();
    static constexpr std::string_view kSuffix = " (Instance)";
    // The length test comes first because the sizes are unsigned: for "Rock", 4 - 11 would wrap
    // round and compare would throw. "Rock" becomes "Rock (Instance)", while a name already ending
    // so gets no second suffix.
    if (name.size() < kSuffix.size() ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
        copy->SetName(name + std::string(kSuffix));
    }
    return copy;
}
}  // namespace

const FieldTable& Renderer::Fields() {
    static const FieldTable table = FieldTable::Of<Renderer>(
        "Renderer", nullptr,
        {
            Field::Property("enabled", &Renderer::enabled, &Renderer::SetEnabled),
            Field::Property("materials", &Renderer::sharedMaterials, &Renderer::SetSharedMaterials),
            Field::Of("receiveShadows", &Renderer::receiveShadows),
            Field::Of("shadowCastingMode", &Renderer::shadowCastingMode,
                      {"Off", "On", "TwoSided", "ShadowsOnly"}),
            Field::Of("sortingOrder", &Renderer::sortingOrder),
            Field::Of("sortingLayerName", &Renderer::sortingLayerName),
            Field::Runtime<Renderer>(
                "propertyBlock",
                [](const Renderer& from, Renderer& to) { to.propertyBlock_ = from.propertyBlock_; }),
        });
    return table;
}

const FieldTable& MeshRenderer::Fields() {
    static const FieldTable table = FieldTable::Of<MeshRenderer>("MeshRenderer", &Renderer::Fields(), {});
    return table;
}

std::optional<Renderer::LocalBox> Renderer::BoundingBox() const {
    auto* filter = gameObject()->GetComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh) return std::nullopt;
    return LocalBox{filter->sharedMesh->bounds, transform()};
}

void Renderer::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // An object that is not live stays unlisted even when enabled here; OnLiveChanged lists it
    // later.
    Relist(IsLiveNow());
}

void Renderer::OnLiveChanged(bool live) {
    Relist(live);
}

void Renderer::Relist(bool live) {
    const bool member = live && enabled_;
    listed_.Set(*this, ComponentListKind<Renderer>(), member);
    // Visibility runs in every player that has something to see.
    if (member) {
        if (Player* player = Player::TryCurrent()) player->Extension<Visibility>();
    }
}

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
    // Sized from the member, since the parameter has been moved from.
    ownCopy_.assign(materials_.size(), false);
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    for (std::size_t i = 0; i < materials_.size(); ++i) {
        // An empty slot has nothing to copy, and a flagged one must keep its material, or changes
        // made through an earlier call would be lost.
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
    // Must follow the call above, which clears the flag and also makes the first slot when there
    // was none, so front() is valid.
    ownCopy_.front() = true;
}

void Renderer::SetMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    ownCopy_.assign(materials_.size(), true);
}

}  // namespace engine
