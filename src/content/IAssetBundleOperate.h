#pragma once
// IAssetBundleOperate: content bundle downloads. The app only ever loads scene objects from a bundle, so
// the operation is fixed to engine::GameObject instead of being generic over the asset type.

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Result.h"
#include "engine/tasks/Task.h"

namespace UtilModule::AssetBundle {

class IAssetBundleOperate {
public:
    virtual ~IAssetBundleOperate() = default;

    // The template named after the bundle (assetBundleName "default_Bundle") or assetBundleName, taken
    // from the bundle at bundleurl; a failure on a failed download, a body that is no bundle or a missing
    // asset, each with its reason. The template belongs to the bundle kept by the scene registry; copy it
    // with Instantiate.
    virtual engine::Task<engine::Result<engine::GameObject*>> DownloadBundle(std::string bundleurl,
                                                                             std::string bundlename,
                                                                             std::string assetBundleName) = 0;
};

}  // namespace UtilModule::AssetBundle
