/*
 * Moves a versioned local pose between records, live objects and documents. RecordFrom copies from
 * an object and raises the version on a difference; that higher version is what lets TakeIfNewer
 * carry the edit to another record, and ApplyTo puts the pose back on an object. ReadPose and
 * WritePose handle the document form.
 */
#include "cloud/RecordedTransform.h"

#include "cloud/TransformDataSupport.h"
#include "engine/services/Debug.h"

namespace vellora {

bool RecordedTransform::TakeIfNewer(const RecordedTransform& other) {
    // Version 3 takes over from 4, but not from 3 or 2, and a refusal leaves the pose untouched.
    if (!(version_ < other.version_)) return false;
    position_ = other.position_;
    rotation_ = other.rotation_;
    scale_ = other.scale_;
    version_ = other.version_;
    return true;
}

bool RecordedTransform::RecordFrom(const engine::Transform& object, const char* kind,
                                   const std::optional<std::string>& name) {
    bool changed = false;
    if (!detail::SameExactly(position_, object.localPosition())) {
        position_ = object.localPosition();
        changed = true;
    }
    if (!detail::SameExactly(rotation_, object.localRotation())) {
        rotation_ = object.localRotation();
        changed = true;
    }
    if (!detail::SameExactly(scale_, object.localScale())) {
        scale_ = object.localScale();
        changed = true;
    }
    // One step per call, however many components differed; an unchanged object leaves the version
    // alone, so repeated calls do not outrank other records.
    if (!changed) return false;
    version_ = detail::NextVersion(version_);
    engine::Debug::Log(std::string("zmt -- ") + kind + " Edit : name: " + name.value_or("") + ", position: " +
                       position_.ToString() + ", rotation: " + rotation_.eulerAngles().ToString() +
                       ", scale: " + scale_.ToString() + ", version: " + std::to_string(version_));
    return true;
}

void RecordedTransform::ApplyTo(engine::Transform& object) const {
    object.SetLocalPosition(position_);
    object.SetLocalRotation(rotation_);
    object.SetLocalScale(scale_);
}

// Fills the fields without checking them; the caller must test the reader's ok() before using the
// record.
void RecordedTransform::ReadPose(detail::RecordReader& reader) {
    position_ = reader.Vector("position");
    rotation_ = reader.EulerRotation();
    scale_ = reader.Vector("scale");
    version_ = reader.Int32("version");
}

void RecordedTransform::WritePose(engine::Json& info) const {
    detail::WriteVector(info, "position", position_);
    detail::WriteEulerRotation(info, rotation_);
    detail::WriteVector(info, "scale", scale_);
    info["version"] = version_;
}

}  // namespace vellora
