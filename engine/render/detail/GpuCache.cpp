/*
 * Finds the GL object for an engine texture or mesh by the asset's address and uploads again only
 * when the content has changed. A weak pointer in each entry tells a live asset from a new one
 * that received a dead one's address, so it is checked before the entry is used. A texture that a
 * camera draws into is answered from its framebuffer instead of its CPU pixels. Geometry rebuilt
 * each frame bypasses the lookup and shares one streaming mesh.
 */
#include "engine/render/detail/GpuCache.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/rendering/Mesh.h"
#include "engine/rendering/Texture2D.h"

namespace engine::render::detail {

// Each glVertexAttribPointer call stores the currently bound GL_ARRAY_BUFFER in the bound VAO, so
// both must be bound beforehand. Locations 0 to 3 have to match aPos, aNormal, aUV and aColor in
// the vertex shader.
void DescribeVertexLayout() {
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, px)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, nx)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
}

namespace {
void DeleteMesh(GpuMesh& m) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ebo) glDeleteBuffers(1, &m.ebo);
    if (m.skinVbo) glDeleteBuffers(1, &m.skinVbo);
    // Zeroed names mark the mesh as not made, so deleting it twice does nothing.
    m = GpuMesh{};
}
// Joints and weights as floats (exact for any index a skin has), beside the shared vertex layout.
void UploadSkin(GpuMesh& m, const engine::Mesh& mesh) {
    // Expects the mesh's VAO to be bound. Weights count as a skin only with exactly one entry per
    // vertex; a shorter array would let a draw read past the end of the buffer.
    m.skinned = !mesh.boneWeights.empty() && mesh.boneWeights.size() == mesh.vertices.size();
    if (!m.skinned) {
        // The VAO remembers enabled arrays, so a mesh that lost its skin must switch these off or
        // its draws would go on reading the old skin buffer.
        glDisableVertexAttribArray(4);
        glDisableVertexAttribArray(5);
        return;
    }
    std::vector<float> skin;
    skin.reserve(mesh.boneWeights.size() * 8);
    for (const BoneWeight& w : mesh.boneWeights) {
        skin.insert(skin.end(), {float(w.boneIndex0), float(w.boneIndex1), float(w.boneIndex2),
                                 float(w.boneIndex3), w.weight0, w.weight1, w.weight2, w.weight3});
    }
    if (!m.skinVbo) glGenBuffers(1, &m.skinVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.skinVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(skin.size() * sizeof(float)), skin.data(),
                 GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(8 * sizeof(float));
    glEnableVertexAttribArray(4);
    // Eight floats per vertex give a stride of 32 bytes, with the joints at byte 0 and the weights
    // at byte 16.
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
}

GpuMesh NewMesh() {
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ebo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    // The element buffer binding belongs to the VAO, unlike the GL_ARRAY_BUFFER one, so later
    // uploads reach the index buffer by binding the VAO alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    DescribeVertexLayout();
    glBindVertexArray(0);
    return m;
}
}  // namespace

GpuCache::GpuCache() {
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    const unsigned char white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minification filter wants mipmaps; with level 0 alone the texture would be
    // incomplete and would not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    stream_ = NewMesh();
    constexpr int kSpot = 64;
    std::vector<unsigned char> spot(kSpot * kSpot * 4);
    for (int y = 0; y < kSpot; ++y) {
        for (int x = 0; x < kSpot; ++x) {
            // Pixel centres map to -1..1 on both axes and alpha falls off as the square of t.
            // Halfway to the edge t is 0.5, so alpha is 255 * 0.25, truncated to 63; the corners
            // lie beyond radius 1 and clamp to 0.
            const float dx = (x + 0.5f) / kSpot * 2 - 1, dy = (y + 0.5f) / kSpot * 2 - 1;
            const float t = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            unsigned char* p = &spot[static_cast<std::size_t>(y * kSpot + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<unsigned char>(255.0f * t * t);
        }
    }
    glGenTextures(1, &spot_);
    glBindTexture(GL_TEXTURE_2D, spot_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSpot, kSpot, 0, GL_RGBA, GL_UNSIGNED_BYTE, spot.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

GpuCache::~GpuCache() {
    for (auto& [key, e] : textures_) glDeleteTextures(1, &e.id);
    for (auto& [key, e] : meshes_) DeleteMesh(e.gpu);
    targets_.clear();
    glDeleteTextures(1, &white_);
    glDeleteTextures(1, &spot_);
    DeleteMesh(stream_);
}

GpuTexture GpuCache::Texture(const std::shared_ptr<Texture2D>& texture, TextureUse use) {
    if (!texture || texture->width() == 0 || texture->height() == 0) return {white_, false};
    // Checked before textures_, so once Target() has been called for a texture its own pixels are
    // no longer what gets sampled. An expired owner means the address may now belong to another
    // texture, so that entry is passed over.
    if (auto it = targets_.find(texture.get()); it != targets_.end() && !it->second.owner.expired()) {
        return {it->second.target->colorTexture(), true};
    }
    // The use is part of the key because it decides the internal format and the mipmaps: one image
    // used as both Color and Data has two GL textures.
    TextureEntry& e = textures_[{texture.get(), use}];
    // True for an entry just inserted and for one left by a dead texture at the same address. The
    // reset puts revision back to ~0, which forces an upload below.
    if (e.owner.lock() != texture) {
        if (e.id) glDeleteTextures(1, &e.id);
        e = TextureEntry{};
        e.owner = texture;
    }
    if (e.id == 0) glGenTextures(1, &e.id);
    if (e.revision != texture->revision()) {
        e.revision = texture->revision();
        ++uploads_;
        glBindTexture(GL_TEXTURE_2D, e.id);
        // Rows are read without padding. An RGB24 row 3 pixels wide is 9 bytes, but the default
        // alignment of 4 would step 12 and skew the picture.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const bool rgb = texture->format() == TextureFormat::RGB24;
        const GLint format =
            use == TextureUse::Color ? (rgb ? GL_SRGB8 : GL_SRGB8_ALPHA8) : (rgb ? GL_RGB8 : GL_RGBA8);
        // A camera picture changes every frame at the same size: refill the storage rather than remake it.
        if (e.width == texture->width() && e.height == texture->height() && e.format == format) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture->width(), texture->height(),
                            rgb ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, texture->GetRawTextureData().data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, format, texture->width(), texture->height(), 0,
                         rgb ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, texture->GetRawTextureData().data());
            e.width = texture->width();
            e.height = texture->height();
            e.format = format;
        }
        // The upload replaces level 0 only, so the smaller levels must be built again each time.
        if (use != TextureUse::Plain) glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        use == TextureUse::Plain ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    return {e.id, false};
}

const GpuMesh* GpuCache::Mesh(const std::shared_ptr<engine::Mesh>& mesh) {
    // Null tells the caller there is nothing to draw. Otherwise the pointer leads into the map
    // entry and holds until Sweep() erases it.
    if (!mesh || mesh->vertices.empty() || mesh->triangles.empty()) return nullptr;
    MeshEntry& e = meshes_[mesh.get()];
    if (e.owner.lock() != mesh) {
        DeleteMesh(e.gpu);
        e = MeshEntry{};
        e.owner = mesh;
    }
    if (e.gpu.vao == 0) e.gpu = NewMesh();
    // Comparing the sizes also catches arrays that grew or shrank without a new revision; an edit
    // that keeps the sizes is noticed only through the revision.
    if (e.revision != mesh->revision() || e.vertexCount != mesh->vertices.size() ||
        e.indexCount != mesh->triangles.size()) {
        e.revision = mesh->revision();
        e.vertexCount = mesh->vertices.size();
        e.indexCount = mesh->triangles.size();
        ++uploads_;
        std::vector<Vertex> vertices(mesh->vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const Vector3& p = mesh->vertices[i];
            // Optional arrays may be missing or short: the remaining vertices get an up normal, a
            // zero uv and white.
            const Vector3 n = i < mesh->normals.size() ? mesh->normals[i] : Vector3(0, 1, 0);
            const Vector2 uv = i < mesh->uv.size() ? mesh->uv[i] : Vector2(0, 0);
            const Color c = i < mesh->colors.size() ? mesh->colors[i] : Color::white();
            vertices[i] = {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
        }
        std::vector<std::uint32_t> indices;
        indices.reserve(mesh->triangles.size());
        const auto count = static_cast<int>(vertices.size());
        // An index outside the vertices becomes 0, so the GPU never reads past the buffer and the
        // index count stays the same. With 4 vertices, both -1 and 7 turn into 0.
        for (int index : mesh->triangles)
            indices.push_back(index >= 0 && index < count ? static_cast<std::uint32_t>(index) : 0u);
        // Stays bound through UploadSkin(), which writes its attributes into this VAO, as does the
        // index upload. Unbinding afterwards keeps later buffer bindings from altering the mesh.
        glBindVertexArray(e.gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, e.gpu.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)),
                     vertices.data(), GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        UploadSkin(e.gpu, *mesh);
        glBindVertexArray(0);
        e.gpu.indexCount = static_cast<int>(indices.size());
    }
    return &e.gpu;
}

// The texture must not be null. Each call also fits the target to the texture's present size, at
// least 1x1.
FramebufferTarget& GpuCache::Target(const std::shared_ptr<Texture2D>& texture) {
    TargetEntry& e = targets_[texture.get()];
    if (e.owner.lock() != texture || !e.target) {
        e.owner = texture;
        e.target = std::make_unique<FramebufferTarget>();
    }
    e.target->Resize(std::max(1, texture->width()), std::max(1, texture->height()));
    return *e.target;
}

FramebufferTarget* GpuCache::FindTarget(const Texture2D* texture) {
    auto it = targets_.find(texture);
    return it == targets_.end() || it->second.owner.expired() ? nullptr : it->second.target.get();
}

// All callers share one buffer pair, so a draw must be issued before the next call replaces the
// contents. The VAO is left bound on return.
GLuint GpuCache::Stream(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices) {
    glBindVertexArray(stream_.vao);
    glBindBuffer(GL_ARRAY_BUFFER, stream_.vbo);
    // Orphaning: a fresh store each upload, so the driver need not wait for draws still reading the old one.
    const auto vbytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex));
    const auto ibytes = static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t));
    glBufferData(GL_ARRAY_BUFFER, vbytes, vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, ibytes, indices.data(), GL_STREAM_DRAW);
    return stream_.vao;
}

// Owners are only weakly held, so an asset's death frees nothing by itself; its GL objects remain
// until this runs.
void GpuCache::Sweep() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.owner.expired()) {
            DeleteMesh(it->second.gpu);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(targets_, [](auto& kv) { return kv.second.owner.expired(); });
}

}  // namespace engine::render::detail
