#pragma once
// ShaderLoading: holds materials of the scene so that they, and with them their shaders, stay part of
// the app; downloaded content looks those shaders up by name. Logs the material names on its first frame.
//
// Threads: main thread only. Ownership: owned by its game object; shares ownership of the materials.

#include <memory>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/rendering/Material.h"

namespace vellora {

class ShaderLoading : public engine::MonoBehaviour {
public:
    std::vector<std::shared_ptr<engine::Material>> mats;  // chosen by the scene set-up

    void Start() override;
};

}  // namespace vellora
