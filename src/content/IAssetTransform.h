#pragma once
// IAssetTransform: the marker list and the placement records of spawned content.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud/BundleTransformData.h"
#include "cloud/TargetTransformData.h"
#include "engine/core/Result.h"
#include "engine/tasks/Task.h"

namespace UtilModule::AssetBundle {

class IAssetTransform {
public:
    using TargetListCallback = std::function<void(std::vector<vellora::TargetTransformData>)>;
    using BundleTransformOutcome = engine::Result<std::shared_ptr<vellora::BundleTransformData>>;

    virtual ~IAssetTransform() = default;

    // Starts reading the marker list; onComplete gets every entry of the list, duplicates included. A read
    // that fails is logged and tried again a few times with growing waits; a list that never comes (or
    // does not parse) is logged and onComplete is not called.
    virtual void GetAllAssetTransform(TargetListCallback onComplete) = 0;
    // Null when the marker list has no such name. Valid as long as the controller.
    virtual const vellora::TargetTransformData* GetAssetTransform(const std::string& assetName) const = 0;
    // The record stored under assetName, else the placement document at url (empty: none, a null
    // record), or why it could not be had. Progress 1 is raised either way.
    virtual engine::Task<BundleTransformOutcome> DownloadAssetBundleTransformData(std::string assetName,
                                                                                  std::string url) = 0;
    virtual void SetLocalAssetBundleTransformData(const std::string& assetName,
                                                  std::shared_ptr<vellora::BundleTransformData> data) = 0;
    // Null when nothing is stored under assetName.
    virtual std::shared_ptr<vellora::BundleTransformData> GetAssetBundleTransformData(
        const std::string& assetName) const = 0;
};

}  // namespace UtilModule::AssetBundle
