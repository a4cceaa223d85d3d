#pragma once
// UserSettingController: the visitor's display language and museum branch, kept in "settings.json" in
// the persistent data folder. One store per run; it survives scene changes. On the very first start the
// language follows the device and the branch stays unset, which makes the UI open the branch menu.
//
// Ownership: its game object (moved to the DontDestroyOnLoad scene). Instance() is guarded by a lock;
// everything else belongs to the main thread.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/LanguageType.h"
#include "core/VelloraCommonSettings.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/services/Application.h"

namespace vellora {

class UserSettingController : public engine::MonoBehaviour {
public:
    static constexpr const char* SettingFilename = "settings.json";

    // The running store; creates "UserSettingController" (which loads the settings) if there is none.
    static UserSettingController* Instance();

    // Without a loaded record the getters log the error line and give English / (-1, -1); the setters
    // log it and change nothing. Each setter saves the file at once.
    LanguageType Language() const;
    void SetLanguage(LanguageType language);
    std::pair<int, int> Museum() const;  // (country, region)
    void SetMuseum(std::pair<int, int> museum);

    // Loads at most once per store: the file if it exists, else a new record from the system language.
    void LoadSettings();
    void SaveSettings();

    void Awake() override;
    void OnDestroy() override;

    // The file's bytes for a record: compact, members in declaration order, the language as its number.
    static std::string Serialize(const VelloraCommonSettings& settings);
    // Nullopt (and the reason) unless text is a JSON object whose present members are valid; absent
    // members keep their defaults.
    static std::optional<VelloraCommonSettings> Deserialize(const std::string& text,
                                                            std::string* error = nullptr);
    static LanguageType LanguageFor(engine::SystemLanguage systemLanguage);

    static std::filesystem::path SettingsPath();

private:
    bool HasRecord() const;
    // Moves an unreadable settings file out of the way so that a later first-start save cannot
    // overwrite what the visitor had.
    static void KeepAside(const std::filesystem::path& file, const std::string& reason);

    std::optional<VelloraCommonSettings> _currentUserSetting;
    bool retiring_ = false;  // a duplicate that destroys itself at the end of this frame

    static inline engine::Ref<UserSettingController> instance;
    static inline std::recursive_mutex _lock;  // creating the store runs its Awake inside the lock
};

}  // namespace vellora
