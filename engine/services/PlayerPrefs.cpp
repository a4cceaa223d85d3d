/*
 * Keeps typed key-value pairs in memory and mirrors them to a JSON file. Each access goes through
 * Loaded, which reads the file on first use or when the storage path has changed; changes are made
 * to the in-memory object and then written out whole by Persist. Entries carry a type tag, and a
 * getter gives back its default unless both the tag and the JSON value fit.
 */
#include "engine/services/PlayerPrefs.h"

#include <nlohmann/json.hpp>

#include "engine/io/Files.h"
#include "engine/json/Json.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "engine/services/ServiceSlot.h"

namespace engine {

struct PlayerPrefsStore::Values {
    bool loaded = false;
    std::filesystem::path path;
    nlohmann::json values = nlohmann::json::object();
};

PlayerPrefsStore::PlayerPrefsStore() : values(std::make_unique<Values>()) {}
// Defined here because the unique_ptr needs the complete Values type to delete it, and the header
// only declares that type.
PlayerPrefsStore::~PlayerPrefsStore() = default;

namespace {

using Store = PlayerPrefsStore::Values;

// The store's values, or a discarded value when the bytes are not a JSON object. Depth is bounded: the
// store is copied and written again on every change.
nlohmann::json ParseStore(std::string_view bytes) {
    if (JsonTooDeep(bytes)) return nlohmann::json::value_t::discarded;
    // The last argument turns exceptions off: malformed text yields a discarded value, which fails
    // the callers' is_object check.
    return nlohmann::json::parse(bytes, nullptr, false);
}

Store& Loaded() {
    Store& store = *ServiceSlot<PlayerPrefsStore>::Get().values;
    const std::filesystem::path path = PlayerPrefs::storagePath();
    // The flag and path are set before reading, so a failed read is not retried on each access. If
    // no bytes are returned, the store is simply empty.
    if (!store.loaded || store.path != path) {
        store.loaded = true;
        store.path = path;
        store.values = nlohmann::json::object();
        if (auto bytes = ReadFileBytes(path)) {
            nlohmann::json parsed = ParseStore(*bytes);
            if (parsed.is_object()) {
                store.values = std::move(parsed);
            } else {
                // Keep the unreadable file for inspection rather than overwrite it on the next change.
                std::string error;
                if (auto aside = KeepCorruptCopy(path, &error)) {
                    Debug::LogWarning("PlayerPrefs: unreadable " + path.string() + " kept as " +
                                      aside->filename().string());
                } else {
                    Debug::LogWarning("PlayerPrefs: unreadable " + path.string() +
                                      " cannot be moved aside: " + error);
                }
            }
        }
    }
    return store;
}

// A failed write is only logged: the new values stay in memory, and the next change writes the
// whole store again.
void Persist(Store& store) {
    std::string error;
    if (!WriteFileAtomically(store.path, store.values.dump(2), &error))
        Debug::LogError("PlayerPrefs: " + error);
}

template <typename T>
void Set(const std::string& key, const char* type, T value) {
    Store& s = Loaded();
    // SetInt with 5 stores {"type": "int", "value": 5}, replacing an earlier entry under that key
    // even if its type differed.
    s.values[key] = {{"type", type}, {"value", value}};
    Persist(s);
}

// Null means absent, damaged or of another type. The pointer refers into the store, so read it
// before anything changes or reloads the values.
const nlohmann::json* Get(const std::string& key, const char* type) {
    Store& s = Loaded();
    auto it = s.values.find(key);
    if (it == s.values.end() || !it->is_object() || !it->contains("value")) return nullptr;
    // A "type" that is no string is a damaged entry, not a reason to throw.
    const auto stored = it->find("type");
    if (stored == it->end() || !stored->is_string() || stored->get_ref<const std::string&>() != type)
        return nullptr;
    return &(*it)["value"];
}

}  // namespace

bool PlayerPrefs::IsReadableStore(std::string_view bytes) {
    return ParseStore(bytes).is_object();
}

std::filesystem::path PlayerPrefs::storagePath() {
    return Application::persistentDataPath() / "PlayerPrefs.json";
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    const nlohmann::json* v = Get(key, "int");
    // The value is checked as well as the tag, because a file edited by hand could pair "int" with
    // a string and make get throw.
    return v && v->is_number_integer() ? v->get<int>() : defaultValue;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    const nlohmann::json* v = Get(key, "float");
    return v && v->is_number() ? v->get<float>() : defaultValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    const nlohmann::json* v = Get(key, "string");
    return v && v->is_string() ? v->get<std::string>() : defaultValue;
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    Set(key, "int", value);
}
void PlayerPrefs::SetFloat(const std::string& key, float value) {
    Set(key, "float", value);
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    Set(key, "string", value);
}

bool PlayerPrefs::HasKey(const std::string& key) {
    // The type is not looked at, so this can be true while a getter of another type returns its
    // default.
    return Loaded().values.contains(key);
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    Store& s = Loaded();
    // Deleting a missing key leaves the file untouched.
    if (s.values.erase(key) > 0) Persist(s);
}

void PlayerPrefs::DeleteAll() {
    Store& s = Loaded();
    // The file is not removed but rewritten as an empty object.
    s.values = nlohmann::json::object();
    Persist(s);
}

void PlayerPrefs::Save() {
    Persist(Loaded());
}

}  // namespace engine
