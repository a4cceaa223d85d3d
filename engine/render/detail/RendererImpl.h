#pragma once
// SceneRenderer's state, shared by its camera pass (SceneRenderer.cpp) and its UI pass (UiPass.cpp).
// engine/render internal.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/UiCommands.h"
#include "engine/render/detail/GlState.h"
#include "engine/render/detail/GpuCache.h"
#include "engine/render/detail/Programs.h"
#include "engine/render/detail/ReadbackPool.h"
#include "engine/text/TextCache.h"

namespace engine {
class Material;
class PropertyValues;
}  // namespace engine

namespace engine::render {

struct SceneRenderer::Impl {
    RenderOptions options;
    std::string error;
    bool valid = false;
    detail::Programs programs;
    std::unique_ptr<detail::GpuCache> cache;
    std::shared_ptr<detail::ReadbackPool> readbacks;  // shared with the reads in flight
    detail::GlStateCache state;
    FrameStats stats;
    GLuint boundProgram = 0;
    std::unique_ptr<detail::FramebufferTarget> shadowMap;  // depth only
    GLuint shadowFbo = 0, shadowDepth = 0;
    int shadowSize = 0;
    text::TextCache text;
    UiSource uiSource;
    std::vector<UiCommand> uiCommands;
    // The room's light, estimated from the AR camera picture every few frames (1: a mid-grey picture).
    float lightIntensity = 1;
    Color lightTint = Color::white();
    int framesSinceEstimate = -1;  // -1: none yet

    // Materials already reported for a shader or properties no program draws (once each).
    std::set<std::pair<const Material*, std::string>> reported;

    // Logs, once per material, a shader drawn in the error colour or values no program reads.
    void ReportUnknown(const Material& material, ShaderFamily family);

    void UseProgram(const detail::Program& p) {
        if (options.plain || boundProgram != p.id) {
            glUseProgram(p.id);
            boundProgram = p.id;
            ++stats.stateChanges;
        }
    }
    void ApplyState(const detail::DrawState& s) { stats.stateChanges += state.Apply(s, options.plain); }

    // The screen-space overlay canvases, over whatever the cameras drew.
    void DrawCanvases(int width, int height);
};

}  // namespace engine::render
