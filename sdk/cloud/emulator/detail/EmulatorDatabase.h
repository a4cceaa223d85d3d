#pragma once
// The realtime database: one JSON tree kept in memory and in database.json, read and written by path.
// Stored the way the service stores it: no nulls, no empty objects, arrays as objects keyed "0", "1"...;
// reads turn mostly-dense integer-keyed objects back into arrays, as the service answers.
//
// Ownership: owned by the emulator's Impl. Thread safety: thread-safe; one mutex over the tree, held while a
// write is persisted so the file always matches some order of the writes.

#include "sdk/cloud/emulator/CloudEmulator.h"
#include "sdk/cloud/emulator/detail/EmulatorStore.h"
#include "sdk/cloud/emulator/detail/HttpExchange.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::cloud::emulator_detail {

class EmulatorDatabase {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using Path = std::vector<std::string>;

    EmulatorDatabase(const EmulatorStore& store, std::vector<std::string> namespaces, Clock clock);

    bool Load(std::string* error);  // database.json, or an empty tree when there is none

    // "a/b/c", not percent-encoded; "" and "/" are the root.
    static std::optional<Path> ParsePlainPath(std::string_view path, std::string* error);
    // "/a/b%20c.json" as sent: the ".json" suffix removed, each segment percent-decoded, then checked.
    static std::optional<Path> ParseUrlPath(std::string_view rawPath, std::string* error);
    // UTF-8, at most 768 bytes, none of . $ # [ ] / or control characters.
    static bool IsValidKey(std::string_view key, std::string* error);

    nlohmann::json Get(const Path& path) const;                   // null when missing; as stored (no arrays)
    static nlohmann::json Present(const nlohmann::json& stored);  // as the service answers reads
    bool Set(const Path& path, const nlohmann::json& value, std::string* error);  // PUT; null deletes
    // PATCH. *notStored: the children were valid but the disk refused them (the tree is as before).
    bool Update(const Path& path, const nlohmann::json& children, std::string* error,
                bool* notStored = nullptr);

    HttpReply Handle(const HttpRequest& request, const Caller& caller, const AccessRules& rules);

private:
    std::optional<nlohmann::json> Normalize(const nlohmann::json& value, int depth, std::string* error) const;
    void SetLocked(const Path& path, nlohmann::json value);
    bool PersistLocked(std::string* error) const;
    std::string NextPushId();

    const EmulatorStore& store_;
    const std::vector<std::string> namespaces_;
    const Clock clock_;

    mutable std::mutex mutex_;
    nlohmann::json root_;  // null or an object

    std::mutex pushMutex_;
    int64_t lastPushMillis_ = 0;
    std::string lastPushRandom_;
};

}  // namespace sdk::cloud::emulator_detail
