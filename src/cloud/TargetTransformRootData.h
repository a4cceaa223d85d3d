#pragma once
// TargetTransformRootData: the recorded local pose of a content bundle's root object, with its version.
//
// A root object matches the record when its name with "(Clone)" removed equals Name. Name and FilePath are
// absent only when a downloaded document held null for them; such a record matches nothing.
//
// Ownership: a plain value, held by its BundleTransformData. Thread safety: main thread for the methods
// that take a live object; the rest is plain data.

#include <cstdint>
#include <optional>
#include <string>

#include "cloud/RecordedTransform.h"
#include "engine/core/Transform.h"
#include "engine/json/Json.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace vellora {

class TargetTransformRootData : public RecordedTransform {
public:
    // Removes "(Clone)" from name.
    TargetTransformRootData(const std::string& name, std::string filePath, const engine::Vector3& position,
                            const engine::Quaternion& rotation, const engine::Vector3& scale,
                            std::int32_t version);

    // The JSON reader's entry: every key required. Absent, with the reason in error, when a key is
    // missing or a number is not a number. The name is kept exactly as stored.
    static std::optional<TargetTransformRootData> FromObjectData(const engine::Json& info,
                                                                 std::string* error = nullptr);
    // The JSON writer's entry: the keys in document order, rotation as Euler degrees.
    engine::Json GetObjectData() const;

    const std::optional<std::string>& Name() const { return name_; }
    const std::optional<std::string>& FilePath() const { return filePath_; }

    // Same Name and FilePath; false for null.
    bool IsCompareData(const TargetTransformRootData* other) const;
    // Takes other's pose and version when other's version is higher; true if it did.
    bool UpdateData(const TargetTransformRootData* other);
    // Records the matching object's pose when any component differs exactly, raises the version and logs.
    bool EditData(const engine::Transform* object);
    // Puts the matching object into the recorded pose.
    bool SetupObjectTransform(engine::Transform* object) const;

private:
    TargetTransformRootData() = default;
    bool Matches(const engine::Transform* object) const;

    std::optional<std::string> name_;
    std::optional<std::string> filePath_;
};

}  // namespace vellora
