/*
 * Keeps the visitor's settings in memory as an optional record and mirrors each change to a JSON
 * file. Awake() settles which store survives and then loads; LoadSettings() reads the file through
 * Deserialize(), or makes a first record when there is no file. When the file exists but gives no
 * valid record, the record stays empty, the getters fall back to defaults and the setters refuse,
 * so nothing is written over the file. Setters change the record first and then call
 * SaveSettings().
 */
#include "core/UserSettingController.h"

#include <chrono>
#include <ctime>
#include <limits>
#include <system_error>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/SceneManager.h"
#include "engine/io/Files.h"
#include "engine/json/Json.h"
#include "engine/services/Debug.h"

namespace vellora {

namespace {

constexpr const char* kNoRecord = "ERROR :: Current user setting is NULL";

void LogNoRecord() {
    engine::Debug::LogError(kNoRecord);
}

// An int member, if present; false when it is there but not a 32-bit integer.
bool ReadInt(const engine::Json& object, const char* name, int& out, std::string* error) {
    const auto it = object.find(name);
    // An absent member counts as success and leaves out untouched, which is how the caller's
    // defaults survive.
    if (it == object.end()) return true;
    // Unsigned and signed values are compared in their own type, so no large number wraps before
    // the check. 3000000000 exceeds 2147483647 and is refused, -1 passes through the signed
    // branch, and 1.5 fails because it is not an integer.
    const bool fits =
        it->is_number_integer() &&
        (it->is_number_unsigned() ? it->get<std::uint64_t>() <= std::numeric_limits<int>::max()
                                  : it->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                        it->get<std::int64_t>() <= std::numeric_limits<int>::max());
    if (!fits) {
        if (error) *error = std::string("\"") + name + "\" is not a 32-bit integer";
        return false;
    }
    out = it->get<int>();
    return true;
}

}  // namespace

UserSettingController* UserSettingController::Instance() {
    std::lock_guard lock(_lock);
    // A duplicate that is on its way out is still found until the end of the frame; skip it.
    for (UserSettingController* store : engine::FindObjectsOfType<UserSettingController>()) {
        if (!store->retiring_) {
            instance = store;
            return store;
        }
    }
    auto* go = engine::GameObject::Create("UserSettingController");
    instance = go->AddComponent<UserSettingController>();
    return instance.get();
}

void UserSettingController::Awake() {
    // The search includes inactive objects, so a store that is switched off still counts as the
    // existing one. Stores already retiring are ignored, otherwise two duplicates could each give
    // way to the other.
    for (UserSettingController* other : engine::FindObjectsOfType<UserSettingController>(true)) {
        if (other != this && !other->retiring_) {
            // Set before Destroy, because the object can still be found for the rest of the frame
            // and Instance() relies on this mark to pass over it. Returning early also keeps a
            // duplicate from loading or creating the file.
            retiring_ = true;
            engine::Object::Destroy(gameObject());
            engine::Object::Destroy(this);
            return;
        }
    }
    engine::DontDestroyOnLoad(gameObject());
    LoadSettings();
}

void UserSettingController::OnDestroy() {
    // A duplicate being destroyed must not clear the reference to the store that stays.
    if (instance.get() == this) instance.Reset();
}

bool UserSettingController::HasRecord() const {
    return _currentUserSetting.has_value();
}

LanguageType UserSettingController::Language() const {
    if (!HasRecord()) {
        LogNoRecord();
        return LanguageType::English;
    }
    return _currentUserSetting->localization;
}

void UserSettingController::SetLanguage(LanguageType language) {
    if (!HasRecord()) {
        LogNoRecord();
        return;
    }
    _currentUserSetting->localization = language;
    SaveSettings();
}

std::pair<int, int> UserSettingController::Museum() const {
    if (!HasRecord()) {
        LogNoRecord();
        return {-1, -1};
    }
    return {_currentUserSetting->country, _currentUserSetting->region};
}

void UserSettingController::SetMuseum(std::pair<int, int> museum) {
    if (!HasRecord()) {
        LogNoRecord();
        return;
    }
    // Both numbers are set before the single save, so the file does not get a new country paired
    // with the old region.
    _currentUserSetting->country = museum.first;
    _currentUserSetting->region = museum.second;
    SaveSettings();
}

std::filesystem::path UserSettingController::SettingsPath() {
    return engine::Application::persistentDataPath() / SettingFilename;
}

// The three Chinese variants share one column of texts, and a device language without its own
// column falls back to English.
LanguageType UserSettingController::LanguageFor(engine::SystemLanguage systemLanguage) {
    using engine::SystemLanguage;
    switch (systemLanguage) {
        case SystemLanguage::Korean:
            return LanguageType::Korean;
        case SystemLanguage::Chinese:
        case SystemLanguage::ChineseSimplified:
        case SystemLanguage::ChineseTraditional:
            return LanguageType::Chinese;
        case SystemLanguage::Thai:
            return LanguageType::Thai;
        case SystemLanguage::Spanish:
            return LanguageType::Spanish;
        case SystemLanguage::Japanese:
            return LanguageType::Japanese;
        default:
            return LanguageType::English;
    }
}

void UserSettingController::LoadSettings() {
    // A record in memory wins over the file, so calling this again cannot discard changes.
    if (HasRecord()) return;
    const std::filesystem::path path = SettingsPath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        VelloraCommonSettings settings;
        settings.country = -1;
        settings.region = -1;
        settings.localization = LanguageFor(engine::Application::systemLanguage());
        // The record has to be in place before SaveSettings(), which refuses to write without one.
        // On a Korean device the first file holds localization 0, country -1 and region -1.
        _currentUserSetting = settings;
        SaveSettings();
        return;
    }
    // A directory or other special file at this path is treated like a failed read.
    const std::optional<std::string> text =
        std::filesystem::is_regular_file(path, ec) ? engine::ReadFileBytes(path) : std::nullopt;
    if (!text) {
        // Left in place: an unreadable file may be a passing condition, not bad content.
        engine::Debug::LogWarning(std::string("[UserSettingController] Cannot read ") + path.string());
        return;
    }
    std::string reason;
    std::optional<VelloraCommonSettings> settings = Deserialize(*text, &reason);
    if (!settings) {
        // Once the bad file has been moved away, the path is free, so a later load takes the
        // first-start branch and creates a new record.
        KeepAside(path, reason);
        return;
    }
    _currentUserSetting = *settings;
}

void UserSettingController::SaveSettings() {
    if (!HasRecord()) {
        LogNoRecord();
        return;
    }
    std::string error;
    // The write is atomic, so a failure part way does not leave a half-written file. The error is
    // only logged: the new value stays in memory for this run, but the next start will not see it.
    if (!engine::WriteFileAtomically(SettingsPath(), Serialize(*_currentUserSetting), &error)) {
        engine::Debug::LogError("[UserSettingController] Cannot save " + std::string(SettingFilename) + ": " +
                                error);
    }
}

std::string UserSettingController::Serialize(const VelloraCommonSettings& settings) {
    engine::Json json = engine::Json::object();
    json["localization"] = static_cast<int>(settings.localization);
    json["country"] = settings.country;
    json["region"] = settings.region;
    return json.dump();
}

std::optional<VelloraCommonSettings> UserSettingController::Deserialize(const std::string& text,
                                                                        std::string* error) {
    std::optional<engine::Json> json = engine::ParseJson(text, error);
    if (!json) return std::nullopt;
    if (!json->is_object()) {
        if (error) *error = "not a JSON object";
        return std::nullopt;
    }
    VelloraCommonSettings settings;
    // Read as a plain int first, starting from the default (English, 1), so that the range can be
    // checked before the number becomes a LanguageType.
    int language = static_cast<int>(settings.localization);
    // The chain stops at the first bad member, so error names that one. A single bad member
    // rejects the whole record instead of mixing stored values with defaults.
    if (!ReadInt(*json, "localization", language, error) ||
        !ReadInt(*json, "country", settings.country, error) ||
        !ReadInt(*json, "region", settings.region, error)) {
        return std::nullopt;
    }
    // The language indexes the localization table's columns, so an unknown one cannot be used.
    if (language < static_cast<int>(LanguageType::Korean) ||
        language > static_cast<int>(LanguageType::Japanese)) {
        if (error) *error = "\"localization\" " + std::to_string(language) + " is not a language";
        return std::nullopt;
    }
    settings.localization = static_cast<LanguageType>(language);
    return settings;
}

// Failure to move the file is only logged; the file then stays where it was, and the next load
// rejects it again.
void UserSettingController::KeepAside(const std::filesystem::path& file, const std::string& reason) {
    std::string error;
    const std::optional<std::filesystem::path> aside = engine::KeepCorruptCopy(file, &error);
    if (!aside) {
        engine::Debug::LogWarning("[UserSettingController] " + file.filename().string() +
                                  " does not parse (" + reason + ") and cannot be moved aside: " + error);
        return;
    }
    engine::Debug::LogWarning("[UserSettingController] " + file.filename().string() + " does not parse (" +
                              reason + "); kept as " + aside->filename().string());
}

}  // namespace vellora
