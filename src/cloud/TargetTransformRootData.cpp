#include "cloud/TargetTransformRootData.h"

#include <utility>

#include "cloud/TransformDataSupport.h"
#include "engine/services/Debug.h"

namespace vellora {

TargetTransformRootData::TargetTransformRootData(const std::string& name, std::string filePath,
                                                 const engine::Vector3& position,
                                                 const engine::Quaternion& rotation,
                                                 const engine::Vector3& scale, std::int32_t version)
    : name_(detail::RemoveClone(name)),
      filePath_(std::move(filePath)),
      position_(position),
      rotation_(rotation),
      scale_(scale),
      version_(version) {}

std::optional<TargetTransformRootData> TargetTransformRootData::FromObjectData(const engine::Json& info,
                                                                               std::string* error) {
    detail::RecordReader reader(info, "RootData");
    TargetTransformRootData data;
    data.name_ = reader.String("name");
    data.filePath_ = reader.String("filePath");
    data.position_ = reader.Vector("position");
    data.rotation_ = reader.EulerRotation();
    data.scale_ = reader.Vector("scale");
    data.version_ = reader.Int32("version");
    if (!reader.ok()) {
        if (error) *error = reader.error();
        return std::nullopt;
    }
    return data;
}

engine::Json TargetTransformRootData::GetObjectData() const {
    engine::Json info = engine::Json::object();
    detail::WriteString(info, "name", name_);
    detail::WriteString(info, "filePath", filePath_);
    detail::WriteVector(info, "position", position_);
    detail::WriteEulerRotation(info, rotation_);
    detail::WriteVector(info, "scale", scale_);
    info["version"] = version_;
    return info;
}

bool TargetTransformRootData::IsCompareData(const TargetTransformRootData* other) const {
    return other != nullptr && other->name_ == name_ && other->filePath_ == filePath_;
}

bool TargetTransformRootData::UpdateData(const TargetTransformRootData* other) {
    if (other == nullptr || !(version_ < other->version_)) return false;
    position_ = other->position_;
    rotation_ = other->rotation_;
    scale_ = other->scale_;
    version_ = other->version_;
    return true;
}

bool TargetTransformRootData::Matches(const engine::Transform* object) const {
    return object != nullptr && name_ == detail::RemoveClone(object->name());
}

bool TargetTransformRootData::EditData(const engine::Transform* object) {
    if (!Matches(object)) return false;
    detail::RecordedPose pose{position_, rotation_, scale_};
    const bool changed = pose.TakeChangesFrom(*object);
    if (!changed) return false;
    version_ = detail::NextVersion(version_);
    engine::Debug::Log(pose.EditLine("RootData", name_, version_));
    return true;
}

bool TargetTransformRootData::SetupObjectTransform(engine::Transform* object) const {
    if (!Matches(object)) return false;
    detail::ApplyPose(*object, position_, rotation_, scale_);
    return true;
}

}  // namespace vellora
