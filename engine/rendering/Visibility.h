#pragma once
// Visibility: which renderers the cameras see, once per frame in the visibility phase (after the tweens,
// before drawing). The rule, per camera, is the one the drawing back end culls by: an enabled camera sees a
// renderer when the camera's culling mask holds the renderer's layer and the renderer's world bounds lie
// at least partly in the camera's view. When what a renderer is seen by changes, its isVisible flag
// follows and the behaviours of its object get OnBecameVisible / OnBecameInvisible, once per change (an
// inactive object or a disabled renderer is seen by no camera). Visibility is the flag's one writer.
//
// It reads the player's lists of live, enabled renderers and cameras (Player::Components); the first
// renderer that joins a player makes that player's Visibility (Player::Extension), which adds its phase.
//
// Bounds: a mesh filter's mesh, a skinned renderer's local bounds (else its mesh's), a unit box for
// particle renderers. Ownership: owned by its player. Thread safety: main thread only.

#include <optional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/rendering/Bounds.h"

namespace engine {

class Camera;
class Player;
class Renderer;

class Visibility {
public:
    explicit Visibility(Player& player);

    // World-space bounds of a renderer; none for renderers with nothing to bound.
    static std::optional<Bounds> WorldBounds(const Renderer& renderer);
    static bool IsInFrustum(const Camera& camera, const Bounds& bounds);
    // The per-camera rule: the layer in the culling mask and the bounds in view.
    static bool Sees(const Camera& camera, const Renderer& renderer, const Bounds& bounds);

    // The visibility phase: flags and events for this frame.
    void Update();

private:
    Player& player_;
    std::vector<Ref<Renderer>> visible_;  // isVisible after the last update
};

}  // namespace engine
