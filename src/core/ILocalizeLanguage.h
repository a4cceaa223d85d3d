#pragma once
// ILocalizeLanguage: what the UI reads from the localization loader.

#include "core/LocalizationFileSettings.h"

namespace vellora {

class ILocalizeLanguage {
public:
    virtual ~ILocalizeLanguage() = default;

    // table[key][language]; an index past a short row is the caller's error.
    virtual const LocalizationFileSettings::Table& LocalizationTable() const = 0;
    virtual bool LoadedCompleted() const = 0;
};

}  // namespace vellora
