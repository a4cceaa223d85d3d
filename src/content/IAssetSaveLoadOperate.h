#pragma once
// IAssetSaveLoadOperate: saving and loading of bundle records in their JSON form. No class implements it;
// the typed calls convert through engine::Json (nlohmann's to_json/from_json of T).

#include <optional>
#include <string>
#include <utility>

#include "engine/json/Json.h"
#include "engine/tasks/Task.h"

namespace UtilModule::AssetBundle {

class IAssetSaveLoadOperate {
public:
    virtual ~IAssetSaveLoadOperate() = default;

    virtual engine::Task<engine::Json> SaveBundle(std::string assetName, engine::Json bundle) = 0;
    // Absent when nothing is stored under assetName.
    virtual engine::Task<std::optional<engine::Json>> LoadBundle(std::string assetName) = 0;

    template <typename T>
    engine::Task<T> SaveBundle(std::string assetName, T bundle) {
        engine::Task<engine::Json> saving = SaveBundle(std::move(assetName), engine::Json(bundle));
        engine::Json saved = co_await saving;
        co_return saved.template get<T>();
    }

private:
    template <typename T>
    static std::optional<T> As(const std::optional<engine::Json>& json) {
        if (!json) return std::nullopt;
        return json->template get<T>();
    }
    template <typename T>
    engine::Task<std::optional<T>> LoadBundle(std::string assetName) {
        engine::Task<std::optional<engine::Json>> loading = LoadBundle(std::move(assetName));
        std::optional<engine::Json> loaded = co_await loading;
        co_return As<T>(loaded);
    }
};

}  // namespace UtilModule::AssetBundle
