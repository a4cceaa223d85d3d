#pragma once
// GoogleFirebaseDataSet: uploads transform data documents and image target lists to cloud storage, for
// one platform's folder or both. Stateless: every operation is static.
//
// Each upload's outcome is written to the debug log when it completes, on the cloud transport's worker
// thread (logging only), and handed to the caller's report on the main thread as a Result. The cloud is
// CloudServices::Default().
// Threads: start uploads on the main thread.

#include <cstdint>
#include <functional>
#include <string>

#include "cloud/BundleTransformData.h"
#include "engine/core/Result.h"

namespace sdk::cloud {
class CloudStorage;
}

namespace vellora {

class GoogleFirebaseDataSet {
public:
    enum class TargetOS : std::int32_t { AOS = 0, IOS = 1, BOTH = 2 };

    // One stored object's outcome, for callers that must tell staff whether the upload landed.
    struct UploadReport {
        std::string objectPath;
        engine::Result<std::string> stored;  // the MD5 the cloud reports for the object, or why it failed
    };
    using UploadReported = std::function<void(const UploadReport&)>;
    // "TransformData/android" and/or "TransformData/iOS" / region folder + assetName (+ ".json"); each
    // object's outcome goes to onReport on the main thread (one call per platform; a missing cloud
    // reports a failure for each). Fails with BadInput, before anything is sent or reported, for a name
    // without a region code or one that is not a plain file name. A value outside TargetOS uploads nothing.
    static engine::Result<void> PutBundleTransformData(const std::string& assetName,
                                                       const BundleTransformData& bundleTransformData,
                                                       TargetOS targetOS, UploadReported onReport = {});
    // "TransformData/ImageTargetListAOS.json" and/or "TransformData/ImageTargetListIOS.json".
    static void PutImageTargetList(const std::string& json, TargetOS targetOS);

private:
    static void UploadJson(sdk::cloud::CloudStorage& storage, std::string json, std::string objectPath,
                           UploadReported onReport = {});
    static engine::Result<std::string> GetFilePath(const std::string& assetName);
    static std::string StorageAddress(const std::string& objectPath);  // "gs://<bucket>/<path>"
    static sdk::cloud::CloudStorage* Storage();                        // null (logged) without a cloud
};

}  // namespace vellora
