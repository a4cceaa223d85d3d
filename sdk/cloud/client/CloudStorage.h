#pragma once
// CloudStorage: download links of stored objects and byte uploads.
//
// Object URL: {storage}/v0/b/<bucket>/o/<object path as one encoded segment>. Requests carry
// "Authorization: Firebase <ID token>" when someone is signed in. Object paths are checked before
// anything is sent (no empty, "." or ".." segment, not absolute).
//
// Threads: GetDownloadUrlAsync is a main-thread task. PutBytesAsync's completion runs on the transport's
// worker thread ("vellora-http"), except for a path refused before sending (then at once, on the
// caller's thread). Ownership: owned by whoever made it (CloudServices for the app); borrows the
// CloudAuth it was given, which must outlive it. Requests in flight hold copies of what they need.

#include <functional>
#include <optional>
#include <string>

#include "engine/json/Json.h"
#include "engine/tasks/Task.h"
#include "sdk/cloud/client/CloudConfig.h"
#include "sdk/cloud/client/CloudError.h"

namespace engine {
class HttpTransport;
}

namespace sdk::cloud {

class CloudAuth;

// A download link; empty (and no error) when the object has no download token.
struct LinkResult {
    std::string url;
    CloudError error;

    bool ok() const { return !error; }
};

struct UploadResult {
    std::string md5Hash;    // base64 of the stored object's 16-byte MD5, as the service reports it
    engine::Json metadata;  // the stored object's whole metadata
    CloudError error;

    bool ok() const { return !error; }
};

class CloudStorage {
public:
    using UploadDone = std::function<void(UploadResult)>;

    CloudStorage(CloudConfig config, CloudAuth& auth, engine::HttpTransport* transport = nullptr);

    // Metadata GET, first download token -> "{object URL}?alt=media&token=<token>". A missing object is
    // NotFound ("object not found"), refused access PermissionDenied. Resumes on the main thread.
    engine::Task<LinkResult> GetDownloadUrlAsync(std::string objectPath,
                                                 std::optional<double> timeoutSeconds = {}) const;

    // Multipart upload (metadata JSON, then the bytes); an existing object is replaced. An empty
    // contentType stores the bytes as application/octet-stream. timeoutSeconds: the config's upload time-out.
    void PutBytesAsync(std::string objectPath, std::string bytes, std::string contentType, UploadDone done,
                       std::optional<double> timeoutSeconds = {}) const;

    // {storage}/v0/b/<bucket>/o/<path>, both encoded.
    std::string ObjectUrl(const std::string& objectPath) const;

private:
    CloudConfig config_;
    CloudAuth* auth_;
    engine::HttpTransport* transport_;
};

}  // namespace sdk::cloud
