/*
 * Uploads placement documents and image target lists as JSON to the Android folder, the iOS folder
 * or both. A public call works out the object paths, fetches the default storage through Storage()
 * and starts one UploadJson per object. It returns without waiting for the uploads; their outcome
 * goes to the log and, for placement documents, to an optional report callback on the main thread.
 */
#include "cloud/GoogleFirebaseDataSet.h"

#include <utility>

#include "cloud/CloudDataSupport.h"
#include "core/Constants.h"
#include "engine/services/Debug.h"
#include "engine/tasks/MainThread.h"
#include "sdk/cloud/client/CloudServices.h"

namespace vellora {

namespace {

using engine::Debug;
using GF = Constants::GFirebase;

// Calls back at once on the caller's own thread, before the put call returns, whereas the report
// of a started upload is posted to the main thread later.
void ReportMissingCloud(const GoogleFirebaseDataSet::UploadReported& onReport,
                        const std::string& objectPath) {
    if (onReport)
        onReport({objectPath, engine::Result<std::string>::Fail("no cloud services are configured")});
}

std::string Join(const char* folder, const std::string& file) {
    return std::string(folder) + "/" + file;
}

}  // namespace

// The returned Result covers the asset name alone. It is Ok even when no cloud is configured or an
// upload fails later; those outcomes arrive through onReport, once per object path, so BOTH
// reports twice.
engine::Result<void> GoogleFirebaseDataSet::PutBundleTransformData(
    const std::string& assetName, const BundleTransformData& bundleTransformData, TargetOS targetOS,
    UploadReported onReport) {
    const engine::Result<std::string> file = GetFilePath(assetName);
    if (!file) return engine::Result<void>::Fail(file.error);
    const std::string& filePath = *file;
    switch (targetOS) {
        case TargetOS::AOS:
        case TargetOS::IOS: {
            const std::string objectPath =
                Join(targetOS == TargetOS::AOS ? GF::storage_ImageTargetTransformData_Directory_AOS
                                               : GF::storage_ImageTargetTransformData_Directory_iOS,
                     filePath);
            // Logged before the storage lookup, so the intended path appears in the log even when
            // nothing can be uploaded.
            Debug::Log("zmt -- UpLoad Json Path: " + StorageAddress(objectPath));
            if (sdk::cloud::CloudStorage* storage = Storage()) {
                UploadJson(*storage, bundleTransformData.ToJson(), objectPath, onReport);
            } else {
                ReportMissingCloud(onReport, objectPath);
            }
            break;
        }
        case TargetOS::BOTH: {
            const std::string android = Join(GF::storage_ImageTargetTransformData_Directory_AOS, filePath);
            const std::string ios = Join(GF::storage_ImageTargetTransformData_Directory_iOS, filePath);
            Debug::Log("zmt -- AOS UpLoad Json Path: " + StorageAddress(android));
            Debug::Log("zmt -- iOS UpLoad Json Path: " + StorageAddress(ios));
            if (sdk::cloud::CloudStorage* storage = Storage()) {
                // Serialized once, so both platforms receive the same text; each UploadJson call
                // takes its own copy.
                const std::string json = bundleTransformData.ToJson();
                UploadJson(*storage, json, android, onReport);
                UploadJson(*storage, json, ios, onReport);
            } else {
                ReportMissingCloud(onReport, android);
                ReportMissingCloud(onReport, ios);
            }
            break;
        }
    }
    return engine::Result<void>::Ok();
}

void GoogleFirebaseDataSet::PutImageTargetList(const std::string& json, TargetOS targetOS) {
    // The guard is needed because the tests below work by exclusion: an unlisted value differs
    // from both IOS and AOS and would otherwise upload to both.
    if (targetOS != TargetOS::AOS && targetOS != TargetOS::IOS && targetOS != TargetOS::BOTH) return;
    sdk::cloud::CloudStorage* storage = Storage();
    // Storage() has already logged the reason. This method takes no callback, so the log is where
    // a failure shows.
    if (!storage) return;
    if (targetOS != TargetOS::IOS) UploadJson(*storage, json, GF::storage_ImageTargetListAOS);
    if (targetOS != TargetOS::AOS) UploadJson(*storage, json, GF::storage_ImageTargetListIOS);
}

void GoogleFirebaseDataSet::UploadJson(sdk::cloud::CloudStorage& storage, std::string json,
                                       std::string objectPath, UploadReported onReport) {
    // Runs on the transport's worker thread: it only logs, and posts the report to the main thread.
    std::string path = objectPath;
    // objectPath is moved into the call, which is why path was copied first. The callback captures
    // copies, since this function's locals may be gone when the answer arrives.
    storage.PutBytesAsync(
        std::move(objectPath), std::move(json), {}, [path, onReport](sdk::cloud::UploadResult result) {
            if (onReport) {
                // On success the report carries the MD5 hash, on failure the mapped engine error.
                UploadReport report{path, result.ok()
                                              ? engine::Result<std::string>::Ok(result.md5Hash)
                                              : engine::Result<std::string>::Fail(ToError(result.error))};
                // The posted closure owns the callback and the report, so both outlive this worker
                // callback. Whatever onReport captures must stay valid until the main thread runs
                // it.
                engine::MainThread::Post([onReport, report] { onReport(report); });
            }
            if (!result.ok()) {
                Debug::Log(Describe(result.error));
                return;
            }
            Debug::Log("업로드 성공하였습니다.");
            Debug::Log("md5 hash = " + result.md5Hash);
        });
}

engine::Result<std::string> GoogleFirebaseDataSet::GetFilePath(const std::string& assetName) {
    const engine::Result<const CloudRegion*> region = CloudRegionOf(assetName);
    if (!region) return engine::Result<std::string>::Fail(region.error);
    // "m-bs-18" gives "BS/m-bs-18.json"; the platform directory is put in front by the caller.
    return engine::Result<std::string>::Ok((*region)->transformFolder + WithExtension(assetName, ".json"));
}

std::string GoogleFirebaseDataSet::StorageAddress(const std::string& objectPath) {
    const sdk::cloud::CloudServices* services = sdk::cloud::CloudServices::Default();
    // Serves the log lines; uploads use the bare objectPath. Without services the bucket part is
    // left empty.
    return "gs://" + (services ? services->config().bucket : std::string()) + "/" + objectPath;
}

sdk::cloud::CloudStorage* GoogleFirebaseDataSet::Storage() {
    // Looked up on each call, so a default set later is picked up. The returned pointer is
    // borrowed from the services and must not be deleted.
    sdk::cloud::CloudServices* services = sdk::cloud::CloudServices::Default();
    if (!services) {
        Debug::Log("GoogleFirebaseDataSet: no cloud services are configured; nothing uploaded");
        return nullptr;
    }
    return &services->storage();
}

}  // namespace vellora
