#pragma once
// GPU copies of engine assets (textures, meshes, camera target framebuffers), made on first use and
// refreshed when the asset's revision moves. Entries whose asset died are freed by Sweep().
// engine/render internal; the context must be current.

#include <map>
#include <memory>
#include <vector>

#include "engine/render/detail/Gl.h"
#include "engine/render/detail/Programs.h"
#include "engine/render/detail/ScreenTarget.h"

namespace engine {
class Mesh;
class Texture2D;
}  // namespace engine

namespace engine::render::detail {

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLuint skinVbo = 0;  // joint indices and weights (attributes 4 and 5) when the mesh has a skin
    int indexCount = 0;
    bool skinned = false;
};

// How a texture is sampled: as it is (camera pictures, UI, glyphs: no mipmaps, they change or show 1:1),
// or as a content map with mipmaps and trilinear filtering, its colour decoded from sRGB or kept as data.
enum class TextureUse { Plain, Color, Data };

struct GpuTexture {
    GLuint id = 0;
    bool bottomUp = false;  // drawn by GL (a camera target): rows are not flipped
};

class GpuCache {
public:
    GpuCache();
    ~GpuCache();
    GpuCache(const GpuCache&) = delete;
    GpuCache& operator=(const GpuCache&) = delete;

    // The texture to sample (white when null or empty).
    GpuTexture Texture(const std::shared_ptr<Texture2D>& texture, TextureUse use = TextureUse::Plain);
    // A soft round spot: what particles without a texture of their own look like.
    GpuTexture ParticleSpot() const { return {spot_, false}; }
    const GpuMesh* Mesh(const std::shared_ptr<engine::Mesh>& mesh);
    // The framebuffer a camera draws into when this texture is its target.
    FramebufferTarget& Target(const std::shared_ptr<Texture2D>& texture);
    // The target made for this texture, if any (ReadPixels).
    FramebufferTarget* FindTarget(const Texture2D* texture);

    // A streaming buffer for vertices built each frame (particles, UI, backgrounds); returns its VAO.
    GLuint Stream(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices);
    void Sweep();
    int uploads() const { return uploads_; }

private:
    struct TextureEntry {
        std::weak_ptr<Texture2D> owner;
        GLuint id = 0;
        std::uint64_t revision = ~0ull;
        int width = 0, height = 0;  // of the storage made for it
        GLint format = 0;
    };
    struct MeshEntry {
        std::weak_ptr<engine::Mesh> owner;
        GpuMesh gpu;
        std::uint64_t revision = ~0ull;
        std::size_t vertexCount = 0, indexCount = 0;
    };
    struct TargetEntry {
        std::weak_ptr<Texture2D> owner;
        std::unique_ptr<FramebufferTarget> target;
    };

    std::map<std::pair<const Texture2D*, TextureUse>, TextureEntry> textures_;
    std::map<const engine::Mesh*, MeshEntry> meshes_;
    std::map<const Texture2D*, TargetEntry> targets_;
    GLuint white_ = 0;
    GLuint spot_ = 0;
    GpuMesh stream_;
    int uploads_ = 0;
};

// Sets up attribute layout of Vertex on the bound VAO/VBO.
void DescribeVertexLayout();

}  // namespace engine::render::detail
