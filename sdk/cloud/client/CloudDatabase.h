#pragma once
// CloudDatabase: reads of the realtime JSON database, one node at a time.
//
// A read is `GET {database}/<segments>.json?auth=<ID token>[&ns=<namespace>]`, each segment
// percent-encoded; without a signed-in user no auth is sent (and the access rules decide). Keys are
// checked before anything is sent.
//
// Ownership: owned by whoever made it (CloudServices for the app); it borrows the CloudAuth it was
// given, which must outlive it. A read in flight holds copies of what it needs, so the client may go first.
// Thread safety: start reads and await them on the main thread.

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

// The node's JSON (null for a node that does not exist), or an error.
struct DatabaseResult {
    engine::Json value;
    CloudError error;

    bool ok() const { return !error; }
};

class CloudDatabase {
public:
    CloudDatabase(CloudConfig config, CloudAuth& auth, engine::HttpTransport* transport = nullptr);
    ~CloudDatabase();

    // path: "a/b/c"; leading, trailing and doubled slashes are ignored; "" or "/" is the root.
    // timeoutSeconds: the config's read time-out, for the token refresh and the read together.
    // Resumes on the main thread; never throws for cloud trouble.
    engine::Task<DatabaseResult> GetValueAsync(std::string path,
                                               std::optional<double> timeoutSeconds = {}) const;

    // "{database}/a/b.json" with encoded segments, or nullopt and a reason for a key that cannot be used.
    std::optional<std::string> NodeUrl(const std::string& path, std::string* problem = nullptr) const;

private:
    CloudConfig config_;
    CloudAuth* auth_;
    engine::HttpTransport* transport_;
};

}  // namespace sdk::cloud
