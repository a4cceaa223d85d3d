#pragma once
// ExhibitBundleBuilder: one marker's content bundle: a scene named after the marker whose single root,
// also named after it, holds a few meshed children (materials naming the guide's shaders), and, as the
// marker's entry asks, a particle effect, an animated interactive model with a sound, or a dense relief.
//
// Ownership: returns values the caller owns. Thread safety: any thread.

#include <string>
#include <vector>

#include "MarkerCatalog.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace vellora::content {

// One node of the bundle's tree, in depth-first pre-order (the order a transform capture walks).
struct BundleNodePose {
    std::string name;
    std::string parentName;  // empty for the root
    int siblingIndex = 0;
    engine::Vector3 position;
    engine::Quaternion rotation = engine::Quaternion::identity();
    engine::Vector3 scale{1, 1, 1};
};

struct ExhibitBundle {
    std::string bytes;                  // the .glb; empty on failure
    std::vector<BundleNodePose> nodes;  // root first
};

// The bundle for entry; on failure the bytes are empty and error holds the reason.
ExhibitBundle BuildExhibitBundle(const MarkerEntry& entry, std::string* error);

}  // namespace vellora::content
