#pragma once
// IDataLink: the download addresses of a content bundle and of its transform data document.

#include <optional>
#include <string>

#include "engine/tasks/Task.h"

namespace UtilModule::Network {

class IDataLink {
public:
    virtual ~IDataLink() = default;

    // Absent when offline; empty when the storage gives no address.
    virtual engine::Task<std::optional<std::string>> GetARObjectLink(std::string bundlename) = 0;
    // Absent when offline; empty when no document is stored for the bundle.
    virtual engine::Task<std::optional<std::string>> GetARObjectTransformDataLink(std::string bundleName) = 0;
};

}  // namespace UtilModule::Network
