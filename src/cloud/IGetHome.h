#pragma once
// IGetHome: the homepage links record of one country.

#include <optional>
#include <string>

#include "engine/tasks/Task.h"

namespace UtilModule::Network {

class IGetHome {
public:
    virtual ~IGetHome() = default;

    // The record as raw JSON text (link keys to strings); absent when it does not exist.
    virtual engine::Task<std::optional<std::string>> GetHomepageLink(int index) = 0;
};

}  // namespace UtilModule::Network
