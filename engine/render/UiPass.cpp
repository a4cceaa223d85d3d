// The UI pass: the UiSource's quads and text over the cameras' picture, in order, in one streamed
// vertex buffer with a draw per change of texture or program.

#include <algorithm>

#include "engine/render/detail/RendererImpl.h"
#include "engine/rendering/Texture2D.h"

namespace engine::render {

using detail::Vertex;

// Works in two stages: it first turns every command into vertices, indices and batches, then
// uploads them once and draws batch by batch. Command order is kept throughout, since later items
// must cover earlier ones.
void SceneRenderer::Impl::DrawCanvases(int width, int height) {
    // The source appends, so last frame's commands have to go first.
    uiCommands.clear();
    if (uiSource) uiSource(uiCommands);
    if (uiCommands.empty()) {
        text.EndFrame();
        return;
    }
    struct Batch {
        detail::ProgramKind program;
        std::shared_ptr<Texture2D> texture;
        int start = 0, count = 0;
    };
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<Batch> batches;
    auto quad = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                    const Color& c) {
        // Indices are relative to the shared buffer: the second quad starts at vertex 4 and adds
        // 4, 5, 6, 4, 6, 7.
        const auto base = static_cast<std::uint32_t>(vertices.size());
        // y0/y1: screen bottom/top; v0/v1: texture top/bottom rows.
        vertices.push_back({x0, y0, 0, 0, 0, 1, u0, v1, c.r, c.g, c.b, c.a});
        vertices.push_back({x1, y0, 0, 0, 0, 1, u1, v1, c.r, c.g, c.b, c.a});
        vertices.push_back({x1, y1, 0, 0, 0, 1, u1, v0, c.r, c.g, c.b, c.a});
        vertices.push_back({x0, y1, 0, 0, 0, 1, u0, v0, c.r, c.g, c.b, c.a});
        for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + k);
    };
    // Compares with the last batch alone, because joining an earlier one would change the drawing
    // order. Textures A, A, B, A give three batches; plain mode gives four.
    auto batchFor = [&](detail::ProgramKind program, const std::shared_ptr<Texture2D>& texture) {
        if (options.plain || batches.empty() || batches.back().program != program ||
            batches.back().texture != texture) {
            batches.push_back({program, texture, static_cast<int>(indices.size()), 0});
        }
    };
    const std::shared_ptr<Texture2D>& atlas = text::TextEngine::Shared().atlas();
    for (const UiCommand& c : uiCommands) {
        if (c.kind == UiCommand::Kind::Quad) {
            batchFor(detail::ProgramKind::Sprite, c.texture);
            const float fill = std::clamp(c.fillAmount, 0.0f, 1.0f);
            // Width and u shrink together, so the picture is cropped, not squeezed: 200 pixels at
            // fill 0.25 draw 50 pixels with u from 0 to 0.25.
            quad(c.x, c.y, c.x + c.width * fill, c.y + c.height, c.u0, c.v0, c.u0 + (c.u1 - c.u0) * fill,
                 c.v1, c.color);
        } else {
            text::TextSettings s = c.text;
            s.rectSize = Vector2(c.width, c.height);
            // Without an owner the key is the command's address, so uiCommands must not grow
            // during this loop.
            const text::TextLayoutResult& layout = text.Get(c.owner ? c.owner : &c, s, &stats.textShapes);
            batchFor(detail::ProgramKind::Text, atlas);
            // Glyphs are measured down from the top while the screen's y goes up. With y 100 and
            // height 40, top is 140, and a glyph at 5 with height 10 covers 125 to 135.
            const float top = c.y + c.height;
            for (const text::PlacedGlyph& g : layout.glyphs) {
                quad(c.x + g.x, top - g.y - g.height, c.x + g.x + g.width, top - g.y, g.u0, g.v0, g.u1, g.v1,
                     c.color);
            }
        }
        // Recomputed after each command, so a batch shared by several commands grows to cover them
        // all.
        batches.back().count = static_cast<int>(indices.size()) - batches.back().start;
    }
    text.EndFrame();
    if (indices.empty()) return;
    const GLuint vao = cache->Stream(vertices, indices);
    // Pixels to clip space, y up.
    Matrix4x4 ortho = Matrix4x4::Ortho(0, static_cast<float>(width), 0, static_cast<float>(height), -1, 1);
    const Matrix4x4 id = Matrix4x4::identity();
    ApplyState({BlendMode::Alpha, false, false, false, true, StencilRole::None, 0});
    glBindVertexArray(vao);
    for (const Batch& b : batches) {
        // A text run without glyphs can leave an empty batch.
        if (b.count == 0) continue;
        // A missing or zero-sized texture selects the program variant without a base map, leaving
        // the plain vertex colour.
        const bool textured = b.texture && b.texture->width() > 0 && b.texture->height() > 0;
        const detail::Program& p = programs.Get(b.program, textured ? detail::kBaseMap : 0);
        UseProgram(p);
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &ortho.m00);
        glUniformMatrix4fv(p.model, 1, GL_FALSE, &id.m00);
        glUniform4f(p.st, 1, 1, 0, 0);
        glUniform1i(p.flipV, 0);
        // White, because each vertex already carries its command's colour.
        glUniform4f(p.color, 1, 1, 1, 1);
        // Below any alpha, so no pixel is discarded.
        glUniform1f(p.cutoff, -1);
        glActiveTexture(GL_TEXTURE0);
        const detail::GpuTexture tex = cache->Texture(b.texture);
        glBindTexture(GL_TEXTURE_2D, tex.id);
        // The offset is in bytes: a batch starting at index 12 begins at byte 48.
        glDrawElements(GL_TRIANGLES, b.count, GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<std::size_t>(b.start) * sizeof(std::uint32_t)));
        ++stats.drawCalls;
        ++stats.uiDrawCalls;
    }
    glBindVertexArray(0);
}

}  // namespace engine::render
