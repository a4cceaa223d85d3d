/*
 * Ties a recorded pose to a content root by name, ignoring the (Clone) mark on live objects. Two
 * records are the same when name and file path agree, but a live object is matched by name alone.
 * Editing and applying both pass through Matches before they touch the pose held in the base
 * class.
 */
#include "cloud/TargetTransformRootData.h"

#include <utility>

#include "cloud/TransformDataSupport.h"
#include "engine/services/Debug.h"

namespace vellora {

// Removes the mark on the way in, so a record made from an instance named X(Clone) stores X and
// matches either form.
TargetTransformRootData::TargetTransformRootData(const std::string& name, std::string filePath,
                                                 const engine::Vector3& position,
                                                 const engine::Quaternion& rotation,
                                                 const engine::Vector3& scale, std::int32_t version)
    : RecordedTransform(position, rotation, scale, version),
      name_(detail::RemoveClone(name)),
      filePath_(std::move(filePath)) {}

std::optional<TargetTransformRootData> TargetTransformRootData::FromObjectData(const engine::Json& info,
                                                                               std::string* error) {
    detail::RecordReader reader(info, "RootData");
    TargetTransformRootData data;
    data.name_ = reader.String("name");
    data.filePath_ = reader.String("filePath");
    data.ReadPose(reader);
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
    WritePose(info);
    return info;
}

bool TargetTransformRootData::IsCompareData(const TargetTransformRootData* other) const {
    return other != nullptr && other->name_ == name_ && other->filePath_ == filePath_;
}

bool TargetTransformRootData::UpdateData(const TargetTransformRootData* other) {
    // Neither name nor path is checked here; a higher version is enough.
    return other != nullptr && TakeIfNewer(*other);
}

bool TargetTransformRootData::Matches(const engine::Transform* object) const {
    return object != nullptr && name_ == detail::RemoveClone(object->name());
}

bool TargetTransformRootData::EditData(const engine::Transform* object) {
    if (!Matches(object)) return false;
    // False also when the matching object has not moved; unlike an element record, the result
    // tells whether something changed.
    return RecordFrom(*object, "RootData", name_);
}

bool TargetTransformRootData::SetupObjectTransform(engine::Transform* object) const {
    if (!Matches(object)) return false;
    ApplyTo(*object);
    return true;
}

}  // namespace vellora
