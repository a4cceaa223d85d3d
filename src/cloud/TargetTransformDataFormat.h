#pragma once
// TargetTransformDataFormat: the image target list document, {"targets": [entry, ...]}.
//
// Ownership: a plain value. Thread safety: any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/TargetTransformData.h"

namespace vellora {

class TargetTransformDataFormat {
public:
    TargetTransformDataFormat() = default;

    // Absent, with the reason in error, when the text is not JSON, is not an object, or "targets" is not an
    // array of objects. A missing or null "targets" reads as an empty list; null entries are left out; each
    // entry is read tolerantly (see TargetTransformData).
    static std::optional<TargetTransformDataFormat> DeserializeObject(std::string_view json,
                                                                      std::string* error = nullptr);
    // Compact.
    std::string ToJson() const;

    std::vector<TargetTransformData> targets;
};

}  // namespace vellora
