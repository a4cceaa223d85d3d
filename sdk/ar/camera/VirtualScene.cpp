/*
 * Builds the list of flat image targets that make up a scene. Whether a target comes ready-made,
 * from a grey image, from an image file or from a corridor layout, it ends up in the Add that
 * takes a VirtualTarget, which checks it before storing it. Failures come back as a Result, and a
 * rejected target leaves the list as it was.
 */
#include "sdk/ar/camera/VirtualScene.h"

#include <cmath>

#include "sdk/ar/camera/detail/Pixels.h"

namespace sdk::ar {

Result<int> VirtualScene::Add(VirtualTarget target) {
    using R = Result<int>;
    if (target.name.empty()) return R::Fail("a scene target needs a name");
    if (Find(target.name) != nullptr) return R::Fail("scene target " + target.name + " is already there");
    if (!target.image.valid()) return R::Fail("scene target " + target.name + ": invalid image");
    if (!target.rgb.empty() && target.rgb.size() != target.image.bytes.size() * 3) {
        return R::Fail("scene target " + target.name + ": rgb is not the image's size");
    }
    // Negated so that NaN, which fails every comparison, is refused along with zero and negative
    // widths.
    if (!(target.width > 0) || !std::isfinite(target.width)) {
        return R::Fail("scene target " + target.name + ": width must be positive");
    }
    target.pose.rotation = target.pose.rotation.normalized();
    targets_.push_back(std::move(target));
    return R::Ok(int(targets_.size()) - 1);
}

Result<int> VirtualScene::Add(const std::string& name, const GrayImage& image, const WorldPose& pose,
                              float width) {
    return Add(VirtualTarget{name, image, {}, pose, width});
}

Result<int> VirtualScene::AddImageFile(const std::string& name, const std::string& path,
                                       const WorldPose& pose, float width) {
    auto decoded = detail::ReadImageFile(path, true);
    if (!decoded) return Result<int>::Fail("scene target " + name + ": " + decoded.error.message);
    return Add(
        VirtualTarget{name, std::move(decoded.value->gray), std::move(decoded.value->rgb), pose, width});
}

// A linear search on the exact name, which Add uses to keep names unique. The pointer leads into
// the vector, so a later Add may invalidate it.
const VirtualTarget* VirtualScene::Find(const std::string& name) const {
    for (const auto& t : targets_) {
        if (t.name == name) return &t;
    }
    return nullptr;
}

Result<VirtualScene> VirtualScene::Corridor(std::vector<VirtualTarget> targets, float spacing,
                                            const CorridorLayout& layout) {
    using R = Result<VirtualScene>;
    if (!(spacing > 0) || !std::isfinite(spacing)) return R::Fail("corridor spacing must be positive");
    VirtualScene scene;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const bool left = !layout.bothSides || i % 2 == 0;
        // The face looks along the target's -Z, so +Z points into the wall.
        const engine::Vector3 intoWall = left ? engine::Vector3::left() : engine::Vector3::right();
        // With the default layout and spacing 2, target 0 hangs at (-1.5, 1.5, 2) and target 1 at
        // (1.5, 1.5, 4).
        targets[i].pose.position = {left ? -layout.halfWidth : layout.halfWidth, layout.centreHeight,
                                    spacing * float(i + 1)};
        targets[i].pose.rotation = engine::Quaternion::LookRotation(intoWall, engine::Vector3::up());
        // One refused target, such as a repeated name, fails the whole corridor and drops the
        // partial scene.
        auto added = scene.Add(std::move(targets[i]));
        if (!added) return R::Fail(added.error);
    }
    return R::Ok(std::move(scene));
}

}  // namespace sdk::ar
