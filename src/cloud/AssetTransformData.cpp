/*
 * Turns a pose into flat JSON keys and back, using the shared reader and write helpers so that
 * both directions agree on key names.
 */
#include "cloud/AssetTransformData.h"

#include "cloud/TransformDataSupport.h"

namespace vellora {

std::optional<AssetTransformData> AssetTransformData::FromObjectData(const engine::Json& info,
                                                                     std::string* error) {
    detail::RecordReader reader(info, "AssetTransformData");
    const engine::Vector3 position = reader.Vector("position");
    const engine::Quaternion rotation = reader.EulerRotation();
    // Tested once, after both reads: position and rotation may be used only when the reader
    // reports no failure.
    if (!reader.ok()) {
        if (error) *error = reader.error();
        return std::nullopt;
    }
    return AssetTransformData(position, rotation);
}

engine::Json AssetTransformData::GetObjectData() const {
    engine::Json info = engine::Json::object();
    detail::WriteVector(info, "position", position_);
    detail::WriteEulerRotation(info, rotation_);
    return info;
}

}  // namespace vellora
