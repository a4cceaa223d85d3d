#pragma once
// RenderTexture: a texture that cameras draw into (Camera::targetTexture) and materials may sample. Its
// pixels live on the GPU; Texture2D::ReadPixels with this one active copies them back.
//
// Ownership: shared like any Texture2D. `active` is a borrowed pointer the caller keeps alive while set.
// Thread safety: main thread only.

#include <functional>
#include <vector>

#include "engine/rendering/Texture2D.h"

namespace engine {

class RenderTexture : public Texture2D {
public:
    RenderTexture(int width, int height, int depth = 24, std::string name = {})
        : Texture2D(width, height, TextureFormat::RGBA32, std::move(name)), depth_(depth) {}

    int depth() const { return depth_; }

    // What ReadPixels reads from; null: the screen.
    static RenderTexture* active();
    static void SetActive(RenderTexture* texture);

private:
    int depth_ = 24;
};

// Who carries out ReadPixels (the renderer, while it runs): fills `out` (top row first) with the rectangle
// of `source` (null: the screen) or returns false.
struct PixelReadRequest {
    const Texture2D* source = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
};
using PixelReader = std::function<bool(const PixelReadRequest&, std::vector<Color32>& out)>;
void SetPixelReader(PixelReader reader);

}  // namespace engine
