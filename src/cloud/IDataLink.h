#pragma once
// IDataLink: the download addresses of a content bundle and of its transform data document.

#include <string>

#include "engine/core/Result.h"
#include "engine/tasks/Task.h"

namespace UtilModule::Network {

class IDataLink {
public:
    virtual ~IDataLink() = default;

    // Fails Offline without asking anything when the device has no network, BadInput for a name without a
    // region code, and with the storage's error otherwise (NotFound: no such object, or no address).
    virtual engine::Task<engine::Result<std::string>> GetARObjectLink(std::string bundlename) = 0;
    // Fails the same way; a storage error is logged as well. A bundle may have no stored document: its
    // callers take any failure for "no stored placement".
    virtual engine::Task<engine::Result<std::string>> GetARObjectTransformDataLink(
        std::string bundleName) = 0;
};

}  // namespace UtilModule::Network
