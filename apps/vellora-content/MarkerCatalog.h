#pragma once
// MarkerCatalog: which markers the builder makes and what each one gets (image format, bundle features,
// transform document, list entry form, published version). The names come from the guide's own tables
// (its exhibits, the markers every branch shows, the scale table), so the sample museum holds every
// marker the guide treats specially; the rest of the choices follow the seed.
//
// Ownership: plain values. Thread safety: any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vellora::content {

struct MarkerEntry {
    std::string name;                // "m-bs-03"
    std::uint32_t seed = 0;          // this marker's random stream
    int version = 1;                 // markerData/markerList value, 1..3
    bool pngOnly = false;            // storage holds Markers/<name>.png and no .jpg
    bool transformData = false;      // a TransformData document is published
    bool defaultBundleName = false;  // the list entry names "default_Bundle" instead of the asset
    bool fineMesh = false;           // a dense relief mesh (bundle near 1 MB)
    bool animated = false;           // Animator with an "Interaction" trigger and an AudioSource
    bool particles = false;          // a ParticleSystem child
};

// Every marker name the builder knows, exhibits first.
const std::vector<std::string>& AllMarkerNames();

// The first `count` markers (all when count is 0 or larger than the list).
std::vector<MarkerEntry> BuildCatalog(std::uint32_t seed, std::size_t count);

}  // namespace vellora::content
