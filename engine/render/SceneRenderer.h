#pragma once
// SceneRenderer: draws the current player's scenes through a RenderDevice.
//
// A frame (RenderFrame): every enabled camera in depth order, each into its target texture or the screen,
// with its clear flags, its camera background (the AR picture) and the renderers on layers in its culling
// mask; then the UI pass over them (the UiSource's commands:
// the screen-space overlay canvases by sortingOrder). Within a camera: the render queue
// ascending; opaque (< 2500) front to back, transparent back to front by distance; ties keep hierarchy
// order. Materials are drawn with the shader family of their shader's name (ShaderFamilies.h); a shader
// without one draws magenta.
//
// RenderOptions::plain turns off what makes this renderer fast (no sorting by state, every GL state set
// on every draw, text re-shaped every frame): the obvious way, for the bench to compare against.
//
// Ownership: owned by the app, a test or a bench; borrows the device, which must outlive it. Install()
// makes it the carrier of Camera::Render, Texture2D::ReadPixels and AsyncGPUReadback until it is destroyed.
// Thread safety: main thread only, with the device's context current.

#include <memory>
#include <string>

#include "engine/render/RenderDevice.h"
#include "engine/render/UiCommands.h"

namespace engine {
class Camera;
class Texture2D;
struct PixelReadRequest;
}  // namespace engine

namespace engine::render {

struct RenderOptions {
    bool plain = false;
    bool lambert = false;  // Standard materials with plain Lambert shading (what the bench compares with)
    int shadowMapSize = 1024;
    bool cpuSkinning = false;  // every skin deformed on the CPU, as morphing ones are (tests and the bench)
};

struct FrameStats {
    int cameras = 0;
    int drawCalls = 0;
    int uiDrawCalls = 0;   // of drawCalls, the UI pass's
    int stateChanges = 0;  // GL state and program switches issued
    int renderersCulled = 0;
    int textShapes = 0;                      // strings shaped this frame
    int skinnedOnGpu = 0, skinnedOnCpu = 0;  // skinned renderers drawn, by where their vertices were posed
};

class SceneRenderer {
public:
    // Fails (valid() false, error() says why) when the programs do not build.
    explicit SceneRenderer(RenderDevice& device, RenderOptions options = {});
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    bool valid() const;
    const std::string& error() const;
    RenderDevice& device() { return device_; }

    // Cameras, then canvases, into the screen. The owner presents it (RenderDevice::Present), after
    // reading it if it wants to: a window's picture is undefined once swapped.
    void RenderFrame();
    // One camera now, into its target texture or the screen (Camera::Render while installed).
    void RenderCamera(Camera& camera);
    // The screen's pixels as they are, top row first.
    std::shared_ptr<Texture2D> ReadScreen();

    void Install();
    // Where the UI pass gets its commands each frame; none: no UI.
    void SetUiSource(UiSource source);
    const FrameStats& stats() const;

    struct Impl;  // engine/render internal

private:
    // The framebuffer and height of what r reads; false when r leaves it or it was never drawn.
    bool FindReadSource(const PixelReadRequest& r, unsigned* fbo, int* sourceHeight);

    RenderDevice& device_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::render
