#pragma once
// TargetTransformData: one entry of the image target list: which marker image belongs to which content
// bundle. Name is the marker (and image target) name and also the content's asset name, such as "m-bs-18".
//
// Ownership: a plain value. Thread safety: any thread.

#include <string>
#include <string_view>

#include "engine/json/Json.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace vellora {

class TargetTransformData {
public:
    // The pose arguments are accepted and discarded.
    TargetTransformData(std::string name, std::string filePath, const engine::Vector3& position,
                        const engine::Quaternion& rotation, const engine::Vector3& scale,
                        std::string assetBundleName);
    // The JSON reader's entry, tolerant: a missing key gives its default silently, a value that is not a
    // string gives it with a warning. Never fails.
    explicit TargetTransformData(const engine::Json& info);
    // The JSON writer's entry: "name", "filePath", "assetBundleName".
    engine::Json GetObjectData() const;

    const std::string& Name() const { return name_; }
    const std::string& FilePath() const { return filePath_; }
    const std::string& AssetBundleName() const { return assetBundleName_; }

private:
    // The value of the first entry named key converted to T; defaultValue (with a warning when the
    // conversion fails) otherwise.
    template <typename T>
    static T GetSafeValue(const engine::Json& info, std::string_view key, T defaultValue);

    std::string name_;
    std::string filePath_;
    std::string assetBundleName_;
};

}  // namespace vellora
