#pragma once
// RecordedTransform: the versioned local pose that root and element records share: what a merge takes
// over, what an edit records and what apply puts back. The records add their names and matching rule.
//
// Ownership: a plain value inside its record. Thread safety: main thread for the methods taking a live
// object; the rest is plain data.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Transform.h"
#include "engine/json/Json.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace vellora {

namespace detail {
class RecordReader;
}

class RecordedTransform {
public:
    const engine::Vector3& Position() const { return position_; }
    void SetPosition(const engine::Vector3& position) { position_ = position; }
    const engine::Quaternion& Rotation() const { return rotation_; }
    void SetRotation(const engine::Quaternion& rotation) { rotation_ = rotation; }
    const engine::Vector3& Scale() const { return scale_; }
    void SetScale(const engine::Vector3& scale) { scale_ = scale; }
    std::int32_t Version() const { return version_; }
    void SetVersion(std::int32_t version) { version_ = version; }

protected:
    RecordedTransform() = default;
    RecordedTransform(const engine::Vector3& position, const engine::Quaternion& rotation,
                      const engine::Vector3& scale, std::int32_t version)
        : position_(position), rotation_(rotation), scale_(scale), version_(version) {}

    // Takes other's pose and version when other's version is higher (equal never copies).
    bool TakeIfNewer(const RecordedTransform& other);
    // Records each of position, rotation and scale that differs exactly from the object; when any did,
    // raises the version and logs "zmt -- <kind> Edit : ...". True if anything changed.
    bool RecordFrom(const engine::Transform& object, const char* kind,
                    const std::optional<std::string>& name);
    void ApplyTo(engine::Transform& object) const;
    // The pose keys of a document: position_*, rotation_* (Euler degrees), scale_*, in document order,
    // then "version".
    void WritePose(engine::Json& info) const;
    // The same keys read back; a missing or mistyped key is left to the reader's error.
    void ReadPose(detail::RecordReader& reader);

    engine::Vector3 position_;
    engine::Quaternion rotation_;
    engine::Vector3 scale_ = engine::Vector3::one();
    std::int32_t version_ = 0;
};

}  // namespace vellora
