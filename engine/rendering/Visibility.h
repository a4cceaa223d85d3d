#pragma once
// Visibility: which renderers the cameras see, once per frame after the tweens: a renderer's world
// bounds against each enabled camera's view frustum. When a renderer's visibility changes, its
// isVisible flag follows and the behaviours of its object get OnBecameVisible / OnBecameInvisible (an
// inactive object or a disabled renderer is seen by no camera).
//
// Bounds: a mesh filter's mesh, a skinned renderer's local bounds (else its mesh's), a unit box for
// particle renderers. Thread safety: main thread only.

#include <optional>

#include "engine/rendering/Bounds.h"

namespace engine {

class Camera;
class Player;
class Renderer;

class Visibility {
public:
    // World-space bounds of a renderer; none for renderers with nothing to bound.
    static std::optional<Bounds> WorldBounds(const Renderer& renderer);
    static bool IsInFrustum(const Camera& camera, const Bounds& bounds);
    static void Update(Player& player);
};

}  // namespace engine
