#pragma once
// ExhibitFeatures: what each exhibit's behaviour looks for in its bundle, added to the marker's tree:
// the named child objects, materials with the quoted shader names and properties, particle systems with
// the named modules, animators with "Interaction" and the animation events, sounds, touch-point hints on
// world-space canvases, balloon colliders with event triggers, and the BoxPivot / MovePath carriers.
// The objects the museum table's exhibit edits name (Museum::ExhibitEditsOf) come from the table: those
// the marker's own features do not model are added as plain objects. Markers without a behaviour of
// their own get nothing here.
//
// Ownership: adds to the caller's writer. Thread safety: any thread.

#include <functional>
#include <string>

#include "MarkerCatalog.h"
#include "engine/content/AssetBundleWriter.h"
#include "engine/json/Json.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace vellora::content {

struct FeatureTree {
    engine::AssetBundleWriter& writer;
    int root = -1;
    // Adds a node (recording its pose for the transform capture) and returns its index.
    std::function<int(const std::string& name, int parent, const engine::Vector3& position,
                      const engine::Quaternion& rotation, const engine::Vector3& scale, engine::Json extras)>
        add;
    // A node added before by name (-1 when none).
    std::function<int(const std::string& name)> find;
};

// True when the marker gets features (its tree is built by AddExhibitFeatures).
bool HasExhibitFeatures(const std::string& marker);
void AddExhibitFeatures(const MarkerEntry& entry, FeatureTree& tree);

}  // namespace vellora::content
