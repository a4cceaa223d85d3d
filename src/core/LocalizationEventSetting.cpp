#include "core/LocalizationEventSetting.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Player.h"
#include "engine/services/Debug.h"

namespace vellora {

namespace {

// Rethrowing is the only standard way to read the message out of an exception_ptr. The pointer
// must not be null, which holds because the caller checks IsFaulted() first.
std::string Describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

void LocalizationEventSetting::Initialize() {
    if (localizationlink) return;
    if (!localizeFile) {
        engine::Debug::LogError("[LocalizationEventSetting] No LocalizationFileSettings asset");
        return;
    }
    localizationlink = engine::FindObjectOfType<UtilModule::Network::ILocalizationLink>();
    // An earlier scene has already filled the shared asset, so this loader is ready without a
    // download or even a reader.
    if (!localizeFile->LocalizeFile().empty()) {
        loadedCompleted = true;
        return;
    }
    if (!localizationlink) {
        engine::Debug::LogError("[LocalizationEventSetting] No cloud data reader in the scene");
        return;
    }
    // Cleared first because the routine sets it as soon as its body runs; if it is still false
    // after StartCoroutine, the body never began.
    routineRan_ = false;
    StartCoroutine("LoadLocalization", LoadLocalization());
    // An inactive object cannot run routines; stay unset so that a later call can start the load.
    if (!routineRan_) localizationlink = nullptr;
}

engine::Routine LocalizationEventSetting::LoadLocalization() {
    routineRan_ = true;
    engine::Debug::Log("테이블 로딩 시작.");
    // A cloud that failed once (a 503, a refused token refresh) usually answers soon: try again with
    // growing waits rather than leave the start-up waiting for a table that never comes.
    double retryIn = kFirstRetrySeconds;
    while (true) {
        if (!localizationlink) {
            LoadFailed("no cloud data reader");
            co_return;
        }
        engine::Task<engine::Result<std::string>> task = localizationlink->GetLocalizationSetting();
        while (!task.IsCompleted()) co_await engine::NextFrame{};
        std::string reason;
        if (task.IsFaulted()) {
            reason = Describe(task.Exception());
        } else if (!task.Result()) {
            reason = task.Result().error.message;
        } else {
            LoadFromString(*task.Result());
            lastError_.clear();
            loadedCompleted = true;
            co_return;
        }
        lastError_ = reason;
        char wait[32];
        std::snprintf(wait, sizeof wait, "%g", retryIn);
        engine::Debug::LogError("[LocalizationEventSetting] Localization table not loaded: " + reason +
                                "; trying again in " + wait + " s");
        co_await engine::WaitForSeconds{retryIn};
        retryIn = std::min(retryIn * 2, kMaxRetrySeconds);
        // The reader may have gone with its scene in the meantime.
        localizationlink = engine::FindObjectOfType<UtilModule::Network::ILocalizationLink>();
    }
}

void LocalizationEventSetting::LoadFailed(const std::string& reason) {
    lastError_ = reason;
    engine::Debug::LogError("[LocalizationEventSetting] Localization table not loaded: " + reason);
    // Unsetting the link lets a later Initialize() start over.
    localizationlink = nullptr;
}

void LocalizationEventSetting::LoadFromString(std::string_view str) {
    if (!localizeFile) {
        engine::Debug::LogError("[LocalizationEventSetting] No LocalizationFileSettings asset");
        return;
    }
    ParseInto(str, localizeFile->LocalizeFile());
}

// Splits by hand on newlines and commas. "K,a,,b" gives key K with the texts "a", "" and "b", so
// an empty field keeps its column and later languages do not shift. A line without a comma becomes
// a key with no texts, and an empty line becomes the empty key.
void LocalizationEventSetting::ParseInto(std::string_view str, LocalizationFileSettings::Table& table) {
    std::size_t lineStart = 0;
    while (true) {
        // The min turns "not found" into the end of the text, so a last line without a newline is
        // still read.
        const std::size_t lineEnd = std::min(str.find('\n', lineStart), str.size());
        const std::string_view line = str.substr(lineStart, lineEnd - lineStart);

        std::size_t fieldEnd = std::min(line.find(','), line.size());
        std::string key(line.substr(0, fieldEnd));
        // A repeated key is skipped as a whole row, also when it was in the table before this
        // call.
        if (!table.contains(key)) {
            std::vector<std::string> texts;
            while (fieldEnd < line.size()) {
                const std::size_t fieldStart = fieldEnd + 1;
                fieldEnd = std::min(line.find(',', fieldStart), line.size());
                texts.emplace_back(line.substr(fieldStart, fieldEnd - fieldStart));
            }
            table.emplace(std::move(key), std::move(texts));
        }

        if (lineEnd == str.size()) break;
        lineStart = lineEnd + 1;
    }
}

const LocalizationFileSettings::Table& LocalizationEventSetting::LocalizationTable() const {
    // Static, so the returned reference stays valid when there is no asset.
    static const LocalizationFileSettings::Table kEmpty;
    return localizeFile ? localizeFile->LocalizeFile() : kEmpty;
}

}  // namespace vellora
