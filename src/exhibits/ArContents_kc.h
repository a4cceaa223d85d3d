#pragma once
// The exhibit behaviours of the Kimcheon markers (m-kc-*).
//
// Threads: main thread only. Ownership: owned by the content root's game object; materials are shared.

#include <array>
#include <memory>
#include <optional>

#include "engine/rendering/Material.h"
#include "engine/rendering/Shader.h"
#include "exhibits/BaseArContent.h"

namespace vellora {

class ArContent_mkc17 : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;
};

// SetClone takes the object to copy, not the bundle, so each hook decides which objects are
// cloned.
class ArContent_mkc20 : public BaseArContent {
public:
    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;

private:
    void SetClone(engine::GameObject* object);
};

// Holding shared pointers keeps up to three materials alive for as long as this behaviour lives,
// even if the images that used them are gone.
class ArContent_mkc22 : public BaseArContent {
public:
    // Three slots once made; empty slots are null.
    std::optional<std::array<std::shared_ptr<engine::Material>, 3>> contentsMaterials;

    void SetContentForAos(engine::GameObject* bundle) override;
    void SetContentForIos(engine::GameObject* bundle) override;
};

}  // namespace vellora
