#pragma once
// IAssetController: the content bundle controller as the AR controller and the main UI hold it.

#include "content/IAssetBundleOperate.h"
#include "content/IAssetInteraction.h"
#include "content/IAssetShaderSet.h"
#include "content/IAssetTransfer.h"
#include "content/IAssetTransform.h"

namespace UtilModule::AssetBundle {

class IAssetController : public IAssetBundleOperate,
                         public IAssetShaderSet,
                         public IAssetTransfer,
                         public IAssetInteraction,
                         public IAssetTransform {
public:
    ~IAssetController() override = default;
};

}  // namespace UtilModule::AssetBundle
