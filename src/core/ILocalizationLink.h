#pragma once
// ILocalizationLink: how the localization loader reaches the cloud data reader.

#include <optional>
#include <string>

#include "engine/tasks/Task.h"

namespace UtilModule::Network {

class ILocalizationLink {
public:
    virtual ~ILocalizationLink() = default;

    // The whole localization table file as text; absent or failed when it could not be had.
    virtual engine::Task<std::optional<std::string>> GetLocalizationSetting() = 0;
};

}  // namespace UtilModule::Network
