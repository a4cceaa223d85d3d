#pragma once
// IAssetInteraction: gives tap interactions to the content of the markers that have them.

#include <string>

#include "engine/core/GameObject.h"

namespace UtilModule::AssetBundle {

class IAssetInteraction {
public:
    virtual ~IAssetInteraction() = default;

    virtual void CheckObjectIneteraction(const std::string& assetName, engine::GameObject* asset) = 0;
};

}  // namespace UtilModule::AssetBundle
