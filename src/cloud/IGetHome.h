#pragma once
// IGetHome: the homepage links record of one country.

#include <optional>
#include <string>

#include "engine/core/Result.h"
#include "engine/tasks/Task.h"

namespace UtilModule::Network {

class IGetHome {
public:
    virtual ~IGetHome() = default;

    // The record as raw JSON text (link keys to strings); absent when it does not exist. Fails on a read
    // error.
    virtual engine::Task<engine::Result<std::optional<std::string>>> GetHomepageLink(int index) = 0;
};

}  // namespace UtilModule::Network
