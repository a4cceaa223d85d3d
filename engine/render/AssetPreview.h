#pragma once
// AssetPreview: one picture of an asset, drawn headless as the guide would draw it, framed the same way
// every time so pictures of different assets (or tools) can be compared:
// - the camera looks at the centre of the asset's bounding sphere along the model's -Z from its +Z
//   (glTF's front view; the engine's space is mirrored in z, so there it looks along +Z), vertical field
//   of view 45 degrees, a square picture, the sphere (of the asset as imported, before posing) touching
//   the top and bottom edges;
// - one white directional key light from the camera's upper left;
// - animations posed at `time` seconds (every Animator of the copy, its current state).
//
// Ownership: makes its own headless device, renderer and copy of the asset inside the given player's
// scene, and removes them before returning. Thread safety: main thread only.

#include <memory>
#include <string>

namespace engine {
class GameObject;
class Player;
class Texture2D;
}  // namespace engine

namespace engine::render {

struct AssetPreviewOptions {
    int size = 512;     // pixels a side
    float time = 0.0f;  // seconds into the animations
};

// The picture, or null with a reason in error (no GL, nothing to draw).
std::shared_ptr<Texture2D> RenderAssetPreview(Player& player, const GameObject& asset,
                                              const AssetPreviewOptions& options,
                                              std::string* error = nullptr);

}  // namespace engine::render
