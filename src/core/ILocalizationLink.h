#pragma once
// ILocalizationLink: how the localization loader reaches the cloud data reader.

#include <string>

#include "engine/core/Result.h"
#include "engine/tasks/Task.h"

namespace UtilModule::Network {

class ILocalizationLink {
public:
    virtual ~ILocalizationLink() = default;

    // The whole localization table file as text, or why it could not be had.
    virtual engine::Task<engine::Result<std::string>> GetLocalizationSetting() = 0;
};

}  // namespace UtilModule::Network
