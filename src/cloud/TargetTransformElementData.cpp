/*
 * Ties a recorded pose to one child object by its name, its parent's name and its sibling index.
 * IsCompareData applies that identity between two records and Matches between a record and a live
 * object. EditData and SetupObjectTransform go through Matches first, then copy the pose from or
 * to the object by the base class.
 */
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
    : RecordedTransform(position, rotation, scale, version),
      name_(std::move(name)),
      parentName_(std::move(parentName)),
      siblingIndex_(siblingIndex) {}

std::optional<TargetTransformElementData> TargetTransformElementData::FromObjectData(
    const engine::Json& info, std::string* error, const std::string& context) {
    detail::RecordReader reader(info, context);
    TargetTransformElementData data;
    data.name_ = reader.String("name");
    data.parentName_ = reader.String("parentName");
    data.siblingIndex_ = reader.Int32("siblingIndex");
    data.ReadPose(reader);
    // One check after the last read covers all the keys, names and pose alike; on failure the
    // partly filled data is dropped.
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
    WritePose(info);
    return info;
}

bool TargetTransformElementData::IsCompareData(const TargetTransformElementData* other) const {
    // Two absent names compare equal here, although neither record could match a live object.
    return other != nullptr && other->name_ == name_ && other->parentName_ == parentName_ &&
           other->siblingIndex_ == siblingIndex_;
}

bool TargetTransformElementData::UpdateData(const TargetTransformElementData* other) {
    // Identity is not tested here, so a caller that needs the same object must ask IsCompareData
    // first.
    return other != nullptr && TakeIfNewer(*other);
}

bool TargetTransformElementData::Matches(const engine::Transform* object) const {
    // An absent name_ differs from any string, so such a record stops here. The object's own name
    // is compared as it is, with nothing removed.
    if (object == nullptr || name_ != object->name()) return false;
    const engine::Transform* parent = object->parent();
    if (parent == nullptr || parentName_ != detail::RemoveClone(parent->name())) return false;
    return object->GetSiblingIndex() == siblingIndex_;
}

bool TargetTransformElementData::EditData(const engine::Transform* object) {
    if (!Matches(object)) return false;
    RecordFrom(*object, "ElementData", name_);
    return true;  // the matching record was found, changed or not, so the caller's search ends here
}

bool TargetTransformElementData::SetupObjectTransform(engine::Transform* object) const {
    if (!Matches(object)) return false;
    ApplyTo(*object);
    return true;
}

}  // namespace vellora
