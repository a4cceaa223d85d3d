#pragma once
// What the cloud data reader and writer share: the region table that turns an asset name into cloud
// folders, the file-name rule for extensions, and the engine Error a failed cloud read carries.
//
// Thread safety: pure functions over constant tables, any thread.

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "sdk/cloud/client/CloudError.h"

namespace vellora {

struct CloudRegion {
    const char* code;             // "bs"
    const char* bundleFolder;     // "BS/2020_1_17/android/"
    const char* transformFolder;  // "BS/"
    const char* databaseFolder;   // "/BS/"
};

// The region of the first of "bs", "hd", "jj", "kc", "mx", "pk", "sg", "gy" the name contains. Names
// that could step out of their folder once joined into a storage path ("/", "\", "..", control
// characters) are refused like names without a code. Null (and the reason in problem) when refused.
const CloudRegion* FindCloudRegion(std::string_view assetName, std::string* problem = nullptr);
// The same, throwing std::invalid_argument with the reason.
const CloudRegion& RequireCloudRegion(std::string_view assetName);

// name, or name + extension when name does not already contain it anywhere.
std::string WithExtension(std::string_view name, std::string_view extension);

// "NotFound (404): object not found": kind, status when an answer came, reason.
std::string Describe(const sdk::cloud::CloudError& error);
// The same failure as the engine's Error: the kind mapped to a code, Describe() as the message.
engine::Error ToError(const sdk::cloud::CloudError& error);
// FindCloudRegion as a Result: BadInput with the reason for a name without a region code.
engine::Result<const CloudRegion*> CloudRegionOf(std::string_view assetName);

}  // namespace vellora
