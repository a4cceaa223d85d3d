#pragma once
// LocalizationEventSetting: loads the localization table from the cloud once per run and says when the
// texts are ready. The table lives in a LocalizationFileSettings asset, so later scenes are ready at once.
//
// Ownership: its game object; localizeFile is shared with every loader of the run. Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "core/ILocalizationLink.h"
#include "core/ILocalizeLanguage.h"
#include "core/LocalizationFileSettings.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/routines/Routine.h"

namespace vellora {

class LocalizationEventSetting : public engine::MonoBehaviour, public ILocalizeLanguage {
public:
    // Set by the scene; the run's asset unless the scene gives another.
    std::shared_ptr<LocalizationFileSettings> localizeFile = LocalizationFileSettings::ForThisRun();

    // Finds the cloud data reader and starts loading, unless this loader already did or the asset is
    // filled. A failed download is tried again after 1, 2, 4... s (at most 30 s apart) until it loads.
    void Initialize();
    engine::Routine LoadLocalization();
    // Adds every line of a whole file to the asset's table: no trimming, no quoting, first key wins.
    void LoadFromString(std::string_view str);
    // The parse itself, into any table (no component, no player needed).
    static void ParseInto(std::string_view str, LocalizationFileSettings::Table& table);

    const LocalizationFileSettings::Table& LocalizationTable() const override;
    bool LoadedCompleted() const override { return loadedCompleted; }
    // Why the last download failed; empty once loaded or before any failure.
    const std::string& lastError() const { return lastError_; }

    static constexpr double kFirstRetrySeconds = 1;
    static constexpr double kMaxRetrySeconds = 30;

private:
    void LoadFailed(const std::string& reason);

    // Only tested for being set once the download has begun; the reader may be gone by then.
    UtilModule::Network::ILocalizationLink* localizationlink = nullptr;
    bool loadedCompleted = false;
    bool routineRan_ = false;
    std::string lastError_;
};

}  // namespace vellora
