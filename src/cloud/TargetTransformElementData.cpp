#include "cloud/TargetTransformElementData.h"

#include <utility>

#include "cloud/TransformDataSupport.h"
#include "engine/services/Debug.h"

namespace vellora {

TargetTransformElementData::TargetTransformElementData(std::string name, std::string parentName,
                                                       std::int32_t siblingIndex,
                                                       const engine::Vector3& position,
                                                       const engine::Quaternion& rotation,
                                                       const engine::Vector3& scale, std::int32_t version)
    : name_(std::move(name)),
      parentName_(std::move(parentName)),
      siblingIndex_(siblingIndex),
      position_(position),
      rotation_(rotation),
      scale_(scale),
      version_(version) {}

std::optional<TargetTransformElementData> TargetTransformElementData::FromObjectData(
    const engine::Json& info, std::string* error, const std::string& context) {
    detail::RecordReader reader(info, context);
    TargetTransformElementData data;
    data.name_ = reader.String("name");
    data.parentName_ = reader.String("parentName");
    data.siblingIndex_ = reader.Int32("siblingIndex");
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

engine::Json TargetTransformElementData::GetObjectData() const {
    engine::Json info = engine::Json::object();
    detail::WriteString(info, "name", name_);
    detail::WriteString(info, "parentName", parentName_);
    info["siblingIndex"] = siblingIndex_;
    detail::WriteVector(info, "position", position_);
    detail::WriteEulerRotation(info, rotation_);
    detail::WriteVector(info, "scale", scale_);
    info["version"] = version_;
    return info;
}

bool TargetTransformElementData::IsCompareData(const TargetTransformElementData* other) const {
    return other != nullptr && other->name_ == name_ && other->parentName_ == parentName_ &&
           other->siblingIndex_ == siblingIndex_;
}

bool TargetTransformElementData::UpdateData(const TargetTransformElementData* other) {
    if (other == nullptr || !(version_ < other->version_)) return false;
    position_ = other->position_;
    rotation_ = other->rotation_;
    scale_ = other->scale_;
    version_ = other->version_;
    return true;
}

bool TargetTransformElementData::Matches(const engine::Transform* object) const {
    if (object == nullptr || name_ != object->name()) return false;
    const engine::Transform* parent = object->parent();
    if (parent == nullptr || parentName_ != detail::RemoveClone(parent->name())) return false;
    return object->GetSiblingIndex() == siblingIndex_;
}

bool TargetTransformElementData::EditData(const engine::Transform* object) {
    if (!Matches(object)) return false;
    detail::RecordedPose pose{position_, rotation_, scale_};
    const bool changed = pose.TakeChangesFrom(*object);
    // The matching record was found either way, so the caller's search ends here.
    if (!changed) return true;
    version_ = detail::NextVersion(version_);
    engine::Debug::Log(pose.EditLine("ElementData", name_, version_));
    return true;
}

bool TargetTransformElementData::SetupObjectTransform(engine::Transform* object) const {
    if (!Matches(object)) return false;
    detail::ApplyPose(*object, position_, rotation_, scale_);
    return true;
}

}  // namespace vellora
