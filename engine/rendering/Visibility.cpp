/*
 * Once per frame this works out which listed renderers at least one camera sees, and reports
 * changes to the behaviours on their objects. Update takes each renderer's world box, tests it
 * against the cameras until one passes, and calls Notify only when the answer differs from the
 * stored flag. A second pass over the previous frame's visible_ list catches renderers that are no
 * longer listed. The list is replaced only after that pass, because the pass needs the old one.
 */
#include "engine/rendering/Visibility.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Player.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/Renderer.h"
#include "engine/services/Debug.h"
#include "engine/services/Screen.h"

namespace engine {

namespace {

// Gives the axis-aligned world box around a local box by transforming all eight corners, since
// rotation can make any corner the extreme one. The bits of i pick each corner: i = 5 (binary 101)
// takes hi.x, lo.y, hi.z. A rotated box therefore grows: a 2 x 2 x 2 cube turned 45 degrees about
// y comes out about 2.83 wide in x and z.
Bounds Transformed(const Transform& t, const Bounds& local) {
    const Vector3 lo = local.min(), hi = local.max();
    Vector3 min(INFINITY, INFINITY, INFINITY), max(-INFINITY, -INFINITY, -INFINITY);
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        const Vector3 w = t.TransformPoint(corner);
        min = Vector3::Min(min, w);
        max = Vector3::Max(max, w);
    }
    return {(min + max) * 0.5f, max - min};
}

void Notify(Renderer& renderer, bool visible) {
    // Set before the callbacks, so a behaviour that reads the flag inside its event sees the new
    // state.
    renderer.isVisible = visible;
    for (MonoBehaviour* behaviour : renderer.gameObject()->GetComponents<MonoBehaviour>()) {
        // Caught per behaviour, so a std::exception from one does not keep the others from their
        // event.
        try {
            if (visible) {
                behaviour->OnBecameVisible();
            } else {
                behaviour->OnBecameInvisible();
            }
        } catch (const std::exception& e) {
            Debug::LogError(std::string(visible ? "OnBecameVisible" : "OnBecameInvisible") + " of " +
                            renderer.gameObject()->name() + ": " + e.what());
        }
    }
}

}  // namespace

std::optional<Bounds> Visibility::WorldBounds(const Renderer& renderer) {
    const auto box = renderer.BoundingBox();
    // Update counts a renderer without bounds as unseen, so one that loses its box also gets the
    // invisible event.
    if (!box || !box->frame) return std::nullopt;
    return Transformed(*box->frame, box->bounds);
}

bool Visibility::IsInFrustum(const Camera& camera, const Bounds& bounds) {
    const Transform& t = *camera.transform();
    // The lower limit of 1 keeps a zero screen size from dividing by zero.
    const float aspect =
        static_cast<float>(std::max(1, Screen::width())) / static_cast<float>(std::max(1, Screen::height()));
    // The field of view is the full vertical angle in degrees. At 60 the tangent of the half angle
    // is 0.577, so 10 units ahead the view reaches 5.77 up and down, and with an aspect of 0.5625
    // it reaches 3.25 to each side.
    const float tanHalf = std::tan(camera.fieldOfView * 0.5f * 0.017453292f);
    const Vector3 lo = bounds.min(), hi = bounds.max();
    Vector3 corners[8];
    for (int i = 0; i < 8; ++i) {
        const Vector3 world(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        // The camera's frame without its scale: the view looks along +z.
        corners[i] = Quaternion::Inverse(t.rotation()) * (world - t.position());
    }
    // Outside when every corner lies beyond one and the same plane.
    auto allBeyond = [&](auto beyond) {
        for (const Vector3& c : corners) {
            if (!beyond(c)) return false;
        }
        return true;
    };
    const float near = camera.nearClipPlane, far = camera.farClipPlane;
    // A box that merely straddles a plane is kept. The test errs towards visible: a large box near
    // an edge of the view can be outside without lying wholly beyond any single plane.
    if (allBeyond([&](const Vector3& c) { return c.z < near; })) return false;
    if (allBeyond([&](const Vector3& c) { return c.z > far; })) return false;
    const float halfW = camera.orthographic ? camera.orthographicSize * aspect : tanHalf * aspect;
    const float halfH = camera.orthographic ? camera.orthographicSize : tanHalf;
    // In perspective the half extent grows with depth. For a corner behind the camera it turns
    // negative, which still describes the same side plane through the camera's position, so such
    // corners need no special case.
    auto extent = [&](const Vector3& c, float half) { return camera.orthographic ? half : c.z * half; };
    if (allBeyond([&](const Vector3& c) { return c.x > extent(c, halfW); })) return false;
    if (allBeyond([&](const Vector3& c) { return c.x < -extent(c, halfW); })) return false;
    if (allBeyond([&](const Vector3& c) { return c.y > extent(c, halfH); })) return false;
    if (allBeyond([&](const Vector3& c) { return c.y < -extent(c, halfH); })) return false;
    return true;
}

Visibility::Visibility(Player& player) : player_(player) {
    // The hook captures this, so the object must stay at the same address for as long as the
    // player can run the hook.
    player.AddFrameHook(
        FramePhase::Visibility, [this] { Update(); }, "visibility");
}

bool Visibility::Sees(const Camera& camera, const Renderer& renderer, const Bounds& bounds) {
    // The mask holds one bit per layer: layer 3 is seen when bit value 8 is set. This cheap test
    // comes first and spares the corner work.
    return (camera.cullingMask & (1 << renderer.gameObject()->layer())) != 0 && IsInFrustum(camera, bounds);
}

void Visibility::Update() {
    const std::vector<Camera*> cameras = player_.Components<Camera>().Snapshot<Camera>();
    std::vector<Ref<Renderer>> visible;
    player_.Components<Renderer>().ForEach<Renderer>([&](Renderer& renderer) {
        bool seen = false;
        if (const auto bounds = WorldBounds(renderer)) {
            for (const Camera* camera : cameras) {
                if (Sees(*camera, renderer, *bounds)) {
                    seen = true;
                    break;
                }
            }
        }
        // Recorded before Notify runs game code, so a renderer that a callback disables is still
        // in the list for the next frame's second pass.
        if (seen) visible.emplace_back(&renderer);
        if (seen != renderer.isVisible) Notify(renderer, seen);
    });
    // Renderers that left the list (disabled, deactivated) since they were last seen.
    for (Ref<Renderer>& was : visible_) {
        Renderer* renderer = was.get();
        // Listed renderers were settled by the loop above, and a cleared flag means the event has
        // already been sent.
        if (renderer && renderer->isVisible && !renderer->listed()) Notify(*renderer, false);
    }
    visible_ = std::move(visible);
}

}  // namespace engine
