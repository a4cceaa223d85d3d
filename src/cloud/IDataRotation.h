#pragma once
// IDataRotation: the per-exhibit data node of a content bundle.

#include <optional>
#include <string>

#include "engine/core/Result.h"
#include "engine/tasks/Task.h"

namespace UtilModule::Network {

class IDataRotation {
public:
    virtual ~IDataRotation() = default;

    // The node as raw JSON text; absent when it does not exist. Fails on a read error or a name without a
    // region code.
    virtual engine::Task<engine::Result<std::optional<std::string>>> GetARObjectRotation(
        std::string bundlename) = 0;
};

}  // namespace UtilModule::Network
