#pragma once
// IAssetTransform: the marker list and the placement records of spawned content.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud/BundleTransformData.h"
#include "cloud/TargetTransformData.h"

namespace UtilModule::AssetBundle {

class IAssetTransform {
public:
    using TargetListCallback = std::function<void(std::vector<vellora::TargetTransformData>)>;
    using BundleTransformCallback = std::function<void(std::shared_ptr<vellora::BundleTransformData>)>;

    virtual ~IAssetTransform() = default;

    // Starts reading the marker list; onComplete gets every entry of the list, duplicates included.
    virtual void GetAllAssetTransform(TargetListCallback onComplete) = 0;
    // Null when the marker list has no such name. Valid as long as the controller.
    virtual const vellora::TargetTransformData* GetAssetTransform(const std::string& assetName) const = 0;
    // Starts fetching the placement document at url (empty: none) unless a record is stored under
    // assetName already; onComplete may receive null.
    virtual void DownloadAssetBundleTransformData(std::string assetName, std::string url,
                                                  BundleTransformCallback onComplete,
                                                  std::function<void()> onFailed) = 0;
    virtual void SetLocalAssetBundleTransformData(const std::string& assetName,
                                                  std::shared_ptr<vellora::BundleTransformData> data) = 0;
    // Null when nothing is stored under assetName.
    virtual std::shared_ptr<vellora::BundleTransformData> GetAssetBundleTransformData(
        const std::string& assetName) const = 0;
};

}  // namespace UtilModule::AssetBundle
