#pragma once
// AssetTransformData: a position and a rotation, in the JSON form of the first six keys of a root record
// ("position_x" ... "rotation_z", rotation as Euler degrees both ways).
//
// Ownership: a plain value. Thread safety: any thread.

#include <optional>
#include <string>

#include "engine/json/Json.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace vellora {

class AssetTransformData {
public:
    AssetTransformData(const engine::Vector3& position, const engine::Quaternion& rotation)
        : position_(position), rotation_(rotation) {}

    // The JSON reader's entry: all six keys required; absent, with the reason in error, otherwise.
    static std::optional<AssetTransformData> FromObjectData(const engine::Json& info,
                                                            std::string* error = nullptr);
    // The JSON writer's entry.
    engine::Json GetObjectData() const;

    const engine::Vector3& Position() const { return position_; }
    const engine::Quaternion& Rotation() const { return rotation_; }

private:
    engine::Vector3 position_;
    engine::Quaternion rotation_;
};

}  // namespace vellora
