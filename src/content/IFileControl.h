#pragma once
// IFileControl: bundles and records kept as local files. The typed calls convert through engine::Json
// (nlohmann's to_json/from_json of T); the virtual calls take and give that JSON.

#include <optional>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/json/Json.h"
#include "engine/tasks/Task.h"

class IFileControl {
public:
    virtual ~IFileControl() = default;

    virtual engine::Task<void> SaveBundle(std::string assetName, engine::Json saveObject) = 0;
    // Absent when there is no such file or it does not hold JSON.
    virtual engine::Task<std::optional<engine::Json>> Load(std::string assetName) = 0;
    // A copy, at the scene root, of the asset named assetName in the bundle file assetName.assetbundle;
    // null when the file is missing or is no such bundle.
    virtual engine::Task<engine::GameObject*> LoadBundle(std::string assetName) = 0;
    virtual bool FileExist(const std::string& assetName) const = 0;

    template <typename T>
    engine::Task<void> SaveBundle(std::string assetName, const T& saveObject) {
        return SaveBundle(std::move(assetName), engine::Json(saveObject));
    }
    // Absent (the default of T) when the file is missing or does not read as T.
    template <typename T>
    engine::Task<std::optional<T>> Load(std::string assetName) {
        // Awaited by name: GCC 12 may destroy a temporary inside a co_await expression twice.
        engine::Task<std::optional<engine::Json>> loading = Load(std::move(assetName));
        std::optional<engine::Json> loaded = co_await loading;
        co_return As<T>(loaded);
    }

private:
    template <typename T>
    static std::optional<T> As(const std::optional<engine::Json>& json) {
        if (!json) return std::nullopt;
        try {
            return json->template get<T>();
        } catch (const engine::Json::exception&) {
            return std::nullopt;
        }
    }
};
