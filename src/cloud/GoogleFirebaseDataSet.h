#pragma once
// GoogleFirebaseDataSet: uploads transform data documents and image target lists to cloud storage, for
// one platform's folder or both. Stateless: every operation is static.
//
// Callers get no result: each upload's outcome is written to the debug log when it completes, on the
// cloud transport's worker thread (logging only). The cloud is CloudServices::Default().
// Threads: start uploads on the main thread.

#include <cstdint>
#include <functional>
#include <string>

#include "cloud/BundleTransformData.h"

namespace sdk::cloud {
class CloudStorage;
}

namespace vellora {

class GoogleFirebaseDataSet {
public:
    enum class TargetOS : std::int32_t { AOS = 0, IOS = 1, BOTH = 2 };

    // "TransformData/android" and/or "TransformData/iOS" / region folder + assetName (+ ".json").
    // Throws std::invalid_argument, before anything is sent, for a name without a region code or one
    // that is not a plain file name. A value outside TargetOS uploads nothing.
    static void PutBundleTransformData(const std::string& assetName,
                                       const BundleTransformData& bundleTransformData, TargetOS targetOS);

    // One stored object's outcome, for callers that must tell staff whether the upload landed.
    struct UploadReport {
        std::string objectPath;
        bool ok = false;
        std::string error;  // the cloud's reason when not ok
    };
    using UploadReported = std::function<void(const UploadReport&)>;
    // As above, and reports each object's outcome on the main thread (one call per platform; a missing
    // cloud reports a failure for each). Throws as above, before anything is sent or reported.
    static void PutBundleTransformData(const std::string& assetName,
                                       const BundleTransformData& bundleTransformData, TargetOS targetOS,
                                       UploadReported onReport);
    // "TransformData/ImageTargetListAOS.json" and/or "TransformData/ImageTargetListIOS.json".
    static void PutImageTargetList(const std::string& json, TargetOS targetOS);

private:
    static void UploadJson(sdk::cloud::CloudStorage& storage, std::string json, std::string objectPath,
                           UploadReported onReport = {});
    static std::string GetFilePath(const std::string& assetName);
    static std::string StorageAddress(const std::string& objectPath);  // "gs://<bucket>/<path>"
    static sdk::cloud::CloudStorage* Storage();                        // null (logged) without a cloud
};

}  // namespace vellora
