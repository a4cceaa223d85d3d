#pragma once
// LocalizationFileSettings: the data asset that holds the localization table for the whole run, so that
// a scene loaded later finds the texts already there.
//
// Ownership: shared by the components that point at it (shared_ptr); ForThisRun() keeps the run's one
// asset. Thread safety: main thread only.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"

namespace vellora {

class LocalizationFileSettings : public engine::Object {
public:
    // key -> texts; position i is the text for LanguageType i.
    using Table = std::unordered_map<std::string, std::vector<std::string>>;

    LocalizationFileSettings() : engine::Object("LocalizationFileSettings") {}

    Table& LocalizeFile() { return localizeFile; }
    const Table& LocalizeFile() const { return localizeFile; }
    void SetLocalizeFile(Table table) { localizeFile = std::move(table); }

    // The asset of the current app run (one per player): the stand-in for the asset packed with the app.
    static std::shared_ptr<LocalizationFileSettings> ForThisRun();

private:
    Table localizeFile;
};

}  // namespace vellora
