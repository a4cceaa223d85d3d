#pragma once
// IAssetShaderSet: attaches the exhibit behaviour chosen by the content root's name.

#include <string>

#include "engine/core/GameObject.h"

namespace UtilModule::AssetBundle {

class IAssetShaderSet {
public:
    virtual ~IAssetShaderSet() = default;

    // Works on the root of asset; assetName is not consulted.
    virtual void ForceShader(const std::string& assetName, engine::GameObject* asset) = 0;
};

}  // namespace UtilModule::AssetBundle
