#pragma once
// VirtualScene: what the virtual camera films: flat image targets placed in a world of scene units, in
// front of a background.
//
// World: the engine's (left-handed, Y up). A target's pose places its centre and its axes: +X towards the
// image's right edge, +Y towards its top edge, +Z into the wall behind it. Its printed face therefore looks
// along -Z, and a camera looking along +Z at it sees it upright and unmirrored: the target frame of
// PlanarPose.h, so a camera-relative target pose is exactly what EstimatePlanarPose reports.
// Background: a wall at infinity behind everything (it turns with the camera but does not move with it),
// seeded clutter or plain grey.
//
// Ownership: a plain value; a VirtualCamera keeps its own shared copy. Thread safety: none of its own; a
// const scene may be read from many threads.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "sdk/ar/Geometry.h"
#include "sdk/ar/GrayImage.h"

namespace sdk::ar {

struct WorldPose {
    engine::Vector3 position{};
    engine::Quaternion rotation{};
};

struct VirtualTarget {
    std::string name{};
    GrayImage image{};                // what the tracker sees; truth corners are in these pixels
    std::vector<std::uint8_t> rgb{};  // packed RGB of the same size for colour frames; empty: drawn grey
    WorldPose pose{};                 // of the image's centre
    float width = 1;                  // scene units along the image's width; the height keeps its aspect

    float height() const { return image.width > 0 ? width * float(image.height) / float(image.width) : 0; }
};

struct SceneBackground {
    enum class Kind { Clutter, Plain };
    Kind kind = Kind::Clutter;
    std::uint32_t seed = 1;   // of the clutter
    std::uint8_t grey = 128;  // level of the plain wall
};

struct CorridorLayout {
    float halfWidth = 1.5f;     // walls at x = -halfWidth (left) and +halfWidth (right)
    float centreHeight = 1.5f;  // y of every target's centre
    bool bothSides = true;      // alternate left and right; false: all on the left wall
};

class VirtualScene {
public:
    SceneBackground background;

    // The new target's index. Fails for an empty or repeated name, an invalid image, rgb of another size,
    // or a width that is not positive.
    Result<int> Add(VirtualTarget target);
    Result<int> Add(const std::string& name, const GrayImage& image, const WorldPose& pose, float width);
    // The image from a .png or .jpg; its colours are kept for rgb frames.
    Result<int> AddImageFile(const std::string& name, const std::string& path, const WorldPose& pose,
                             float width);

    const std::vector<VirtualTarget>& targets() const { return targets_; }
    const VirtualTarget* Find(const std::string& name) const;  // null when there is none
    int size() const { return int(targets_.size()); }

    // The targets (their poses replaced) hung along a corridor that runs from the origin along +Z: target i
    // at z = spacing * (i + 1), alternately on the left wall (facing +X) and the right (facing -X). Fails
    // like Add, or for a spacing that is not positive.
    static Result<VirtualScene> Corridor(std::vector<VirtualTarget> targets, float spacing,
                                         const CorridorLayout& layout = {});

private:
    std::vector<VirtualTarget> targets_;
};

}  // namespace sdk::ar
