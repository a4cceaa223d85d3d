#pragma once
// BundleTransformData: the versioned placement of one content bundle, captured from its live object tree,
// merged with the copy downloaded from the cloud, applied back, edited in developer mode, and written to
// and read from the bundle transform document.
//
// ChildTransformDatas holds one record per descendant of the root, in capture order (depth-first
// pre-order, inactive objects included). ChangeTransformData holds the records whose pose must be applied
// to the live tree; after capture or merge they are the very records of ChildTransformDatas, so an edit
// is seen through both lists. In a document read from JSON the two lists hold separate records. Neither
// list holds null.
//
// Ownership: owns its records (shared between its two lists); bundleTransform borrows the live root and
// reads null once it is destroyed. Not copyable, so that two holders never split one set of records;
// keep it in a shared_ptr where several parts need it.
// Thread safety: main thread only (capture, merge, apply, edit and reset touch live objects; ToJson and
// DeserializeObject touch none).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/TargetTransformElementData.h"
#include "cloud/TargetTransformRootData.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace vellora {

class BundleTransformData {
public:
    // Empty lists and no root record; what the JSON reader starts from.
    BundleTransformData() = default;
    // Capture: the root's and every descendant's current local pose, all at version 0.
    BundleTransformData(engine::Transform* rootTransform, const std::string& imageFileName);

    BundleTransformData(const BundleTransformData&) = delete;
    BundleTransformData& operator=(const BundleTransformData&) = delete;
    BundleTransformData(BundleTransformData&&) = default;
    BundleTransformData& operator=(BundleTransformData&&) = default;

    // Null, with the reason in error, when the text is not JSON or a root or element record lacks a key or
    // holds a non-number where a number belongs. Keys may come in any order; unknown keys are ignored.
    static std::unique_ptr<BundleTransformData> DeserializeObject(std::string_view json,
                                                                  std::string* error = nullptr);
    // The bundle transform document, compact.
    std::string ToJson() const;

    // Merge: downloaded records with a higher version replace the local ones and join ChangeTransformData.
    // Nothing changes for null or for a document of another root (name or file path).
    void UpdateBundleTransformData(const BundleTransformData* downloaded);
    // Applies RootData and ChangeTransformData to bundleTransform.
    void SetupObjectTransform();
    // Records object's current pose in its matching record (the root first, then in list order).
    void EditTransformData(const engine::Transform* object);
    // Puts object back into the pose of its matching record.
    void ResetTransformData(engine::Transform* object);
    // Puts the root and every recorded descendant back into their recorded poses.
    void AllResetTransformData();

    // Absent after the default constructor and for a document whose "RootData" is missing or null.
    std::optional<TargetTransformRootData> RootData;
    std::vector<std::shared_ptr<TargetTransformElementData>> ChildTransformDatas;
    std::vector<std::shared_ptr<TargetTransformElementData>> ChangeTransformData;

    // The live root of a capture; null for a document read from JSON or once the root is destroyed.
    engine::Transform* bundleTransform() const { return bundleTransform_.get(); }

private:
    // Steps shared by apply and reset all: the root-name check and the root's own pose. Null when the root
    // is missing or named otherwise (the error is logged).
    engine::Transform* ApplyRoot();
    std::vector<engine::Transform*> LiveTree() const;

    engine::Ref<engine::Transform> bundleTransform_;
};

}  // namespace vellora
