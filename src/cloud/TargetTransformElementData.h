#pragma once
// TargetTransformElementData: the recorded local pose of one object below a content bundle's root, with
// its version. Identified by (Name, ParentName, SiblingIndex) and nothing else.
//
// A live object matches when its own name equals Name, it has a parent whose name with "(Clone)" removed
// equals ParentName, and its sibling index equals SiblingIndex. Names are absent only when a downloaded
// document held null for them; such a record matches nothing.
//
// Ownership: shared between a BundleTransformData's ChildTransformDatas and ChangeTransformData lists.
// Thread safety: main thread for the methods that take a live object; the rest is plain data.

#include <cstdint>
#include <optional>
#include <string>

#include "cloud/RecordedTransform.h"
#include "engine/core/Transform.h"
#include "engine/json/Json.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace vellora {

class TargetTransformElementData : public RecordedTransform {
public:
    // Stores every argument unchanged.
    TargetTransformElementData(std::string name, std::string parentName, std::int32_t siblingIndex,
                               const engine::Vector3& position, const engine::Quaternion& rotation,
                               const engine::Vector3& scale, std::int32_t version);

    // The JSON reader's entry: every key required. Absent, with the reason in error, when a key is
    // missing or a number is not a number. context names the record in that reason.
    static std::optional<TargetTransformElementData> FromObjectData(const engine::Json& info,
                                                                    std::string* error = nullptr,
                                                                    const std::string& context = "element");
    // The JSON writer's entry: the keys in document order, rotation as Euler degrees.
    engine::Json GetObjectData() const;

    const std::optional<std::string>& Name() const { return name_; }
    const std::optional<std::string>& ParentName() const { return parentName_; }
    std::int32_t SiblingIndex() const { return siblingIndex_; }

    // Same Name, ParentName and SiblingIndex; false for null.
    bool IsCompareData(const TargetTransformElementData* other) const;
    // Takes other's pose and version when other's version is higher; true if it did.
    bool UpdateData(const TargetTransformElementData* other);
    // False if the object does not match. Otherwise true: the pose is recorded, and the version raised and
    // logged, only when some component differs exactly.
    bool EditData(const engine::Transform* object);
    // Puts the matching object into the recorded pose.
    bool SetupObjectTransform(engine::Transform* object) const;

private:
    TargetTransformElementData() = default;
    bool Matches(const engine::Transform* object) const;

    std::optional<std::string> name_;
    std::optional<std::string> parentName_;
    std::int32_t siblingIndex_ = 0;
};

}  // namespace vellora
