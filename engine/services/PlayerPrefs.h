#pragma once
// PlayerPrefs: small per-user values (ints, floats, strings) kept in the data folder.
//
// Stored as "PlayerPrefs.json" in Application::persistentDataPath, rewritten atomically on every change,
// so no value set before a crash or a quit is lost. The store is the current player's (PlayerPrefsStore)
// and follows its data folder.
// Thread safety: main thread only.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// The values of one player's run, read from disk on first use. Owned by the player (ServiceSlot).
class PlayerPrefsStore {
public:
    PlayerPrefsStore();
    ~PlayerPrefsStore();
    PlayerPrefsStore(const PlayerPrefsStore&) = delete;
    PlayerPrefsStore& operator=(const PlayerPrefsStore&) = delete;

    struct Values;
    std::unique_ptr<Values> values;
};

class PlayerPrefs {
public:
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static void Save();  // values are already saved on every change; kept for callers that ask

    static std::filesystem::path storagePath();
    // Whether the bytes are a store this class would load (a JSON object of bounded depth); the loader's
    // own check, callable on any buffer without a player.
    static bool IsReadableStore(std::string_view bytes);
};

}  // namespace engine
