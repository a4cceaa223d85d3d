// SceneRenderer's camera pass. Index: set-up and install; collecting draws (meshes, particles); sorting;
// shadows; drawing one camera; the frame; reading pixels.

#include "engine/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/effects/ParticleSystemRenderer.h"
#include "engine/math/Mathf.h"
#include "engine/render/StandardMaterial.h"
#include "engine/render/detail/RendererImpl.h"
#include "engine/rendering/AsyncGPUReadback.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/CameraBackground.h"
#include "engine/rendering/Light.h"
#include "engine/rendering/Material.h"
#include "engine/rendering/MeshFilter.h"
#include "engine/rendering/RenderTexture.h"
#include "engine/rendering/Renderer.h"
#include "engine/rendering/SkinnedMeshRenderer.h"
#include "engine/services/Debug.h"
#include "engine/services/Layers.h"

namespace engine::render {

using detail::Vertex;

namespace {

// The renderer whose callbacks are registered with the engine. A later Install replaces it, and
// the destructor compares against it so that an older renderer doesn't remove a newer one's
// callbacks.
SceneRenderer* installed = nullptr;

// Queues below this are sorted front to back, this one and those above it back to front.
constexpr int kOpaqueLimit = 2500;

// What one glDrawElements call needs, plus the values used to sort, cull and shadow it. The
// pointers are borrowed: block points into the pass's own copies of property blocks, so an item
// must not outlive the CameraPass that made it.
struct DrawItem {
    PassState pass;
    const Material* material = nullptr;
    const PropertyValues* block = nullptr;
    GLuint vao = 0;
    int indexStart = 0, indexCount = 0;
    Matrix4x4 model = Matrix4x4::identity();
    float distance = 0;
    int queue = 0;
    int order = 0;
    bool castsShadow = false;
    bool receivesShadow = false;
    bool stream = false;  // indices point into this camera's particle stream
    int skin = -1;        // the camera pass's joint palette this draw is skinned with on the GPU
    Vector3 center;
    float radius = 0;
    Renderer* owner = nullptr;
};

using JointPalettes = std::vector<std::vector<Matrix4x4>>;

// A skinned draw's variant takes its joints here; unskinned variants have none.
void SetSkin(const detail::Program& p, const JointPalettes& skins, int skin) {
    // A negative skin marks an unskinned draw, and a negative uniform location means the program
    // has no joint array.
    if (skin < 0 || p.joints < 0) return;
    const auto& palette = skins[static_cast<std::size_t>(skin)];
    // The whole palette is uploaded as one run of floats starting at the first matrix's m00, so a
    // matrix may hold nothing but its 16 floats.
    static_assert(sizeof(Matrix4x4) == 16 * sizeof(float));
    glUniform1i(p.jointCount, static_cast<GLint>(palette.size()));
    glUniformMatrix4fv(p.joints, static_cast<GLsizei>(palette.size()), GL_FALSE, &palette[0].m00);
}

// One camera's matrices, its world position and the pixel size of what it draws into, fixed before
// any draws are collected.
struct View {
    Matrix4x4 view, proj, viewProj;
    Vector3 position;
    int width = 0, height = 0;
};

// Camera space is left-handed looking down +Z; GL's looks down -Z: flip Z after the inverse pose.
Matrix4x4 ViewMatrix(const Transform& t) {
    // The pose uses a scale of one, so scaling the camera's object doesn't stretch or zoom the
    // picture.
    const Matrix4x4 pose = Matrix4x4::TRS(t.position(), t.rotation(), Vector3::one());
    return Matrix4x4::Scale(Vector3(1, 1, -1)) * pose.inverse();
}

// A pinhole camera whose picture (imageWidth x imageHeight, centre-cropped to fill) covers the target.
Matrix4x4 ProjectionFromIntrinsics(const CameraBackground& bg, int width, int height, float zNear,
                                   float zFar) {
    const float iw = static_cast<float>(bg.image->width()), ih = static_cast<float>(bg.image->height());
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // The larger ratio makes the image cover the target, and ox and oy are what is cropped from
    // each side. A 640x480 image on a 1080x1920 target gives s = 4, a scaled width of 2560 and ox
    // = 740; a cx of 320 then becomes 320 * 4 - 740 = 540, the middle of the target.
    const float s = std::max(w / iw, h / ih);
    const float ox = (iw * s - w) * 0.5f, oy = (ih * s - h) * 0.5f;
    const float fx = bg.fx * s, fy = bg.fy * s, cx = bg.cx * s - ox, cy = bg.cy * s - oy;
    Matrix4x4 m;
    m.m00 = 2 * fx / w;
    // Clip w is -z, so dividing by it turns the sign of this column round: the principal point
    // lands at 2 * cx / w - 1. With cx = 540 and w = 1080 that is 0. The y term is mirrored
    // because cy counts from the top of the picture while clip space counts up.
    m.m02 = -(2 * cx / w - 1);
    m.m11 = 2 * fy / h;
    m.m12 = -(1 - 2 * cy / h);
    // These two terms send the near plane to depth -1 and the far plane to +1 after the division
    // by w.
    m.m22 = (zFar + zNear) / (zNear - zFar);
    m.m23 = 2 * zFar * zNear / (zNear - zFar);
    m.m32 = -1;
    return m;
}

Matrix4x4 Projection(const Camera& camera, const CameraBackground* bg, int width, int height) {
    // A target of height 0 is treated as 1 high, which avoids a division by zero.
    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(1, height));
    // Intrinsics come first, even for an orthographic camera: the 3D content has to line up with
    // the camera picture drawn behind it.
    if (bg && bg->enabled() && bg->hasIntrinsics()) {
        return ProjectionFromIntrinsics(*bg, width, height, camera.nearClipPlane, camera.farClipPlane);
    }
    if (camera.orthographic) {
        // The size is half the visible height: 5 shows 10 units from bottom to top, and the aspect
        // ratio sets the width.
        const float h = camera.orthographicSize;
        return Matrix4x4::Ortho(-h * aspect, h * aspect, -h, h, camera.nearClipPlane, camera.farClipPlane);
    }
    return Matrix4x4::Perspective(camera.fieldOfView, aspect, camera.nearClipPlane, camera.farClipPlane);
}

bool InFrustum(const Matrix4x4& viewProj, const Vector3& c, float r) {
    const Vector4 p = viewProj * Vector4(c.x, c.y, c.z, 1.0f);
    // Loose sphere test in clip space: enough to skip what is plainly off screen or behind.
    const float slack = r * 2.5f;
    // Each side is widened by the slack, so a sphere whose centre is just outside is kept. A
    // radius of 2 widens the limits by 5. There is no separate near-plane test; the w test drops
    // what is well behind the camera.
    return p.w + slack > 0 && p.x >= -p.w - slack && p.x <= p.w + slack && p.y >= -p.w - slack &&
           p.y <= p.w + slack && p.z <= p.w + slack;
}

Color Tint(const Material& m, const PropertyValues* block, const PassState& pass, float* scale) {
    *scale = 1.0f;
    // The pass's own tint property is tried first, then _Color, then a shadow catcher's Opacity,
    // and white is the last resort. For each name the renderer's property block wins over the
    // material.
    const std::string_view name = pass.tintProperty;
    auto has = [&](std::string_view n) { return (block && block->HasVector(n)) || m.values().HasVector(n); };
    auto get = [&](std::string_view n) {
        return block && block->HasVector(n) ? block->GetColor(n) : m.GetColor(n);
    };
    if (has(name)) {
        if (name == "_TintColor") *scale = 2.0f;  // the legacy particle shaders double their tint
        return get(name);
    }
    if (has("_Color")) return get("_Color");
    if (pass.family == ShaderFamily::ShadowCatcher &&
        (m.values().HasFloat("Opacity") || (block && block->HasFloat("Opacity")))) {
        const float o =
            block && block->HasFloat("Opacity") ? block->GetFloat("Opacity") : m.GetFloat("Opacity");
        // A catcher's opacity becomes the alpha of black, so the value sets how dark its shadow
        // can get without adding colour.
        return Color(0, 0, 0, o);
    }
    return Color::white();
}

std::shared_ptr<Texture2D> MainTexture(const Material& m, const PropertyValues* block) {
    // The block is asked first so that one renderer can show another texture without changing the
    // shared material.
    if (block && block->HasTexture("_MainTex")) return block->GetTexture("_MainTex");
    return m.mainTexture();
}

// The directional light a camera pass uses. The defaults describe a black light shining down; a
// null light means that none was found, which later turns shadows off and raises the ambient term.
struct Light3 {
    Vector3 dir{0, -1, 0};
    Color color{0, 0, 0, 1};
    const Light* light = nullptr;
};

// The room's brightness and colour from the camera picture, as phone AR platforms estimate them: the mean
// pixel intensity against mid grey, and the mean colour against its own intensity (held near white).
void EstimateLight(const Texture2D& picture, float* intensity, Color* tint) {
    const auto& bytes = picture.GetRawTextureData();
    const int w = picture.width(), h = picture.height();
    // Formats other than RGB24 are read as four bytes a pixel, with the fourth ignored.
    const int channels = picture.format() == TextureFormat::RGB24 ? 3 : 4;
    // An empty or short picture leaves both outputs alone, so the previous estimate stays in use.
    if (w <= 0 || h <= 0 || bytes.size() < std::size_t(w) * h * channels) return;
    constexpr int kGrid = 24;
    double sum[3] = {0, 0, 0};
    for (int j = 0; j < kGrid; ++j) {
        for (int i = 0; i < kGrid; ++i) {
            // Samples the middle of each of 24 x 24 cells, whatever the picture's size. For a
            // width of 640 the columns run from x = 13 to x = 626, so the last sample stays inside
            // the row.
            const int x = (2 * i + 1) * w / (2 * kGrid), y = (2 * j + 1) * h / (2 * kGrid);
            const std::uint8_t* p = &bytes[(std::size_t(y) * w + x) * channels];
            for (int c = 0; c < 3; ++c) sum[c] += p[c];
        }
    }
    // Dividing by 255 times the 576 samples turns each sum into a mean from 0 to 1.
    const float n = 255.0f * kGrid * kGrid;
    const float r = float(sum[0]) / n, g = float(sum[1]) / n, b = float(sum[2]) / n;
    const float luma = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    *intensity = std::clamp(luma / 0.466f, 0.05f, 2.0f);
    // Half of the colour cast is kept, within 0.7 to 1.3. A channel equal to the mean intensity
    // gives 1; one at twice the intensity gives 1.5 and is held at 1.3. The small floor avoids a
    // division by zero on a black picture.
    auto correct = [&](float c) { return std::clamp(0.5f + 0.5f * c / std::max(luma, 1e-3f), 0.7f, 1.3f); };
    *tint = Color(correct(r), correct(g), correct(b), 1);
}

Light3 MainLight() {
    Light3 out;
    // The first directional light in the list wins, and others add nothing. Its intensity is
    // multiplied in here; the Standard program later goes back to the light itself, because it has
    // to convert the colour before scaling it.
    for (Light* l : Player::Current().Components<Light>().Snapshot<Light>()) {
        if (l->type != LightType::Directional) continue;
        out.dir = l->transform()->forward();
        out.color = l->color * l->intensity;
        out.light = l;
        break;
    }
    return out;
}

}  // namespace

namespace {

// The Standard program's material values and maps (its base map is already bound on unit 0).
void BindStandard(SceneRenderer::Impl& r, const detail::Program& p, const StandardMaterial& s, float alpha) {
    // The colour comes from the Standard material, but alpha is the caller's, taken from Tint.
    // This call therefore has to follow the general material uniforms, as it overwrites the colour
    // and emission set there.
    const Color base = s.baseColor;
    glUniform4f(p.color, base.r, base.g, base.b, alpha);
    glUniform3f(p.emission, s.emission.r, s.emission.g, s.emission.b);
    glUniform1f(p.metallic, s.metallic);
    glUniform1f(p.smoothness, s.smoothness);
    glUniform1f(p.glossMapScale, s.glossMapScale);
    glUniform1f(p.normalScale, s.normalScale);
    glUniform1f(p.occlusionStrength, s.occlusionStrength);
    const struct {
        const std::shared_ptr<Texture2D>& texture;
        int unit;
        detail::TextureUse use;
    } bound[] = {{s.metallicGlossMap, detail::kMetalGlossUnit, detail::TextureUse::Data},
                 {s.metallicRoughnessMap, detail::kMetalRoughUnit, detail::TextureUse::Data},
                 {s.normalMap, detail::kNormalUnit, detail::TextureUse::Data},
                 {s.occlusionMap, detail::kOcclusionUnit, detail::TextureUse::Data},
                 {s.emissionMap, detail::kEmissionUnit, detail::TextureUse::Color}};
    for (const auto& b : bound) {
        // The same test as in StandardMaps: a map skipped here has no bit in the variant, so the
        // program doesn't read its unit.
        if (!b.texture || b.texture->width() == 0) continue;
        glActiveTexture(GL_TEXTURE0 + b.unit);
        glBindTexture(GL_TEXTURE_2D, r.cache->Texture(b.texture, b.use).id);
    }
    // Leaves unit 0 active again, where the base map is bound.
    glActiveTexture(GL_TEXTURE0);
}

// The maps a Standard material has: its program variant reads those and no others.
int StandardMaps(const StandardMaterial& s) {
    // A texture without width counts as missing. This has to agree with BindStandard, or a variant
    // could read a unit that was not bound for this material.
    auto has = [](const std::shared_ptr<Texture2D>& t) { return t && t->width() > 0; };
    return (s.smoothnessFromBaseAlpha ? detail::kSmoothnessFromBase : 0) |
           (has(s.metallicGlossMap) ? detail::kHasMetalGloss : 0) |
           (has(s.metallicRoughnessMap) ? detail::kHasMetalRough : 0) |
           (has(s.normalMap) ? detail::kHasNormal : 0) | (has(s.occlusionMap) ? detail::kHasOcclusion : 0) |
           (has(s.emissionMap) ? detail::kHasEmission : 0);
}

}  // namespace

// ---- set-up -------------------------------------------------------------------------------------------

void SceneRenderer::Impl::ReportUnknown(const Material& material, ShaderFamily family) {
    const std::string shader = material.shader()->name();
    // Add calls this for every draw, so each pair of material and shader name is reported once. A
    // material that is given another shader is looked at again.
    if (!reported.emplace(&material, shader).second) return;
    const std::string what = "[SceneRenderer] material '" + material.name() + "'" +
                             (material.origin().empty() ? "" : " from bundle '" + material.origin() + "'");
    if (family == ShaderFamily::Error) {
        Debug::LogWarning(what + ": shader '" + shader +
                          "' is not one the renderer draws: drawn in the error colour");
    }
    const std::vector<std::string> unread = UnreadProperties(material);
    if (unread.empty()) return;
    std::string names;
    // Builds a quoted list: the names a and b come out as 'a', 'b'.
    for (const std::string& n : unread) names += (names.empty() ? "'" : ", '") + n + "'";
    Debug::Log(what + " (shader '" + shader + "'): the renderer reads no property " + names);
}

SceneRenderer::SceneRenderer(RenderDevice& device, RenderOptions options)
    : device_(device), impl_(std::make_unique<Impl>()) {
    // The programs, the cache and the GL state below belong to the current context, so this has to
    // come first.
    device_.MakeCurrent();
    impl_->options = options;
    impl_->text.SetReshapeEveryTime(options.plain);
    // A failed build doesn't throw: valid() turns false, error() holds the reason, and RenderFrame
    // and RenderCamera return without drawing.
    impl_->valid = impl_->programs.Build(&impl_->error);
    impl_->cache = std::make_unique<detail::GpuCache>();
    impl_->readbacks = std::make_shared<detail::ReadbackPool>(device_);
    // Engine meshes wind clockwise seen from the front (the importer flips glTF's winding).
    glFrontFace(GL_CW);
}

SceneRenderer::~SceneRenderer() {
    // The GL objects below can only be deleted in the context that made them, and another device
    // may be current by now.
    device_.MakeCurrent();
    // The callbacks hold a pointer to this renderer, so they are removed before anything they use
    // is torn down. If another renderer was installed since, they are its own and stay.
    if (installed == this) {
        installed = nullptr;
        Camera::SetRenderHandler(nullptr);
        SetPixelReader(nullptr);
        SetAsyncPixelReader(nullptr);
    }
    // The pool is held by a shared pointer, so dropping impl_ alone need not end it. It is shut
    // down here while the context is current.
    impl_->readbacks->Shutdown();
    if (impl_->shadowFbo) glDeleteFramebuffers(1, &impl_->shadowFbo);
    if (impl_->shadowDepth) glDeleteTextures(1, &impl_->shadowDepth);
    // Freed explicitly rather than with the members, so that it happens at a known point with the
    // right context current.
    impl_->cache.reset();
    impl_->programs.Release();
}

bool SceneRenderer::valid() const {
    return impl_->valid;
}
const std::string& SceneRenderer::error() const {
    return impl_->error;
}
const FrameStats& SceneRenderer::stats() const {
    return impl_->stats;
}

// Registers this renderer for single-camera rendering and for both kinds of pixel read. The
// callbacks capture this, so the object must stay at its address; the destructor takes them out
// again. RenderFrame calls RenderCamera directly and doesn't depend on them.
void SceneRenderer::Install() {
    installed = this;
    Camera::SetRenderHandler([this](Camera& camera) { RenderCamera(camera); });
    SetPixelReader([this](const PixelReadRequest& r, std::vector<Color32>& out) {
        device_.MakeCurrent();
        GLuint fbo = 0;
        int height = 0;
        if (!FindReadSource(r, &fbo, &height)) return false;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(r.width) * r.height * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Requests count y from the top and GL counts from the bottom. For a source 1920 high, a
        // block 100 high at y = 0 starts at GL row 1820.
        glReadPixels(r.x, height - r.y - r.height, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE,
                     bytes.data());
        out.resize(static_cast<std::size_t>(r.width) * r.height);
        for (int row = 0; row < r.height; ++row) {
            // GL returns the bottom row first, so the rows are taken in reverse and out starts
            // with the top one.
            const std::uint8_t* src = &bytes[static_cast<std::size_t>((r.height - 1 - row) * r.width) * 4];
            for (int col = 0; col < r.width; ++col) {
                out[static_cast<std::size_t>(row * r.width + col)] =
                    Color32(src[col * 4], src[col * 4 + 1], src[col * 4 + 2], src[col * 4 + 3]);
            }
        }
        return true;
    });
    SetAsyncPixelReader([this](const PixelReadRequest& r,
                               std::shared_ptr<const Texture2D> keep) -> std::shared_ptr<PendingPixelRead> {
        device_.MakeCurrent();
        GLuint fbo = 0;
        int height = 0;
        // Null tells the caller that the read could not start, for the same reasons that make the
        // direct reader return false.
        if (!FindReadSource(r, &fbo, &height)) return nullptr;
        // The texture is passed along only when it is the source; a read of the screen has none to
        // keep alive.
        return impl_->readbacks->Start(fbo, r.x, height - r.y - r.height, r.width, r.height,
                                       r.source ? std::move(keep) : nullptr);
    });
}

bool SceneRenderer::FindReadSource(const PixelReadRequest& r, unsigned* fbo, int* sourceHeight) {
    *fbo = device_.screenFramebuffer();
    int width = device_.width(), height = device_.height();
    // The screen is the default source. A render texture has to have a target in the cache
    // already: one that was not drawn into through this renderer has no pixels to give, and the
    // read is refused.
    if (r.source) {
        detail::FramebufferTarget* target = impl_->cache->FindTarget(r.source);
        if (!target) return false;
        *fbo = target->fbo();
        width = target->width();
        height = target->height();
    }
    *sourceHeight = height;
    // The rectangle must be non-empty and lie wholly inside the source; it is refused, not
    // clipped.
    return r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= width &&
           r.y + r.height <= height;
}

void SceneRenderer::SetUiSource(UiSource source) {
    impl_->uiSource = std::move(source);
}

// ---- one camera ---------------------------------------------------------------------------------------

namespace {

// The work lists of one camera pass. The Add methods fill items and, for geometry built on the
// CPU, one shared vertex and index stream; Sort orders the items, and RenderCamera draws them.
// RenderCamera initialises it by position, so a new or moved field has to be matched there.
struct CameraPass {
    SceneRenderer::Impl& r;
    const View& view;
    Light3 light;
    std::vector<DrawItem> items;
    std::vector<Vertex> streamVertices;
    std::vector<std::uint32_t> streamIndices;
    int order = 0;

    void AddMeshRenderer(Renderer& renderer, const std::shared_ptr<Mesh>& mesh, const Transform& t) {
        const detail::GpuMesh* gpu = r.cache->Mesh(mesh);
        // A mesh the cache has no GPU copy of is left out.
        if (!gpu) return;
        const Matrix4x4 model = t.localToWorldMatrix();
        const Vector3 scale = t.lossyScale();
        const Vector3 center = model.MultiplyPoint3x4(mesh->bounds.center);
        // The largest absolute scale keeps the sphere around the mesh under uneven or mirrored
        // scaling: a scale of (1, -3, 2) multiplies the radius by 3.
        const float radius = mesh->bounds.extents().magnitude() *
                             std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
        AddSubMeshes(renderer, *mesh, gpu->vao, model, center, radius, -1);
    }

    void AddSubMeshes(Renderer& renderer, const Mesh& mesh, GLuint vao, const Matrix4x4& model,
                      const Vector3& center, float radius, int skin) {
        const auto& materials = renderer.sharedMaterials();
        const int subMeshes = std::max(1, mesh.subMeshCount());
        // The materials drive the loop, not the submeshes. With two submeshes and three materials,
        // the third draws the last submesh again; submeshes beyond the last material are not
        // drawn, and an empty slot is skipped.
        for (std::size_t slot = 0; slot < materials.size(); ++slot) {
            if (!materials[slot]) continue;
            const int sub = std::min(static_cast<int>(slot), subMeshes - 1);
            int start = 0, count = static_cast<int>(mesh.triangles.size());
            if (mesh.subMeshCount() > 0) {
                const SubMeshDescriptor& d = mesh.subMeshes[static_cast<std::size_t>(sub)];
                // Ranges are held inside the index list: with 30 indices, a start of 24 and a
                // count of 12 draw only 6. A mesh without submeshes keeps the full range set
                // above.
                start = std::clamp(d.indexStart, 0, count);
                count = std::clamp(d.indexCount, 0, count - start);
            }
            if (count == 0) continue;
            Add(renderer, *materials[slot], vao, start, count, model, center, radius, false);
            // Add knows nothing of palettes, so the item it just appended gets its index here.
            items.back().skin = skin;
        }
    }

    JointPalettes skins;  // joint palettes of this camera's GPU-skinned draws

    // Skinning on the GPU: the mesh as uploaded, the joints' matrices relative to the renderer set per draw.
    // Not for morphing skins (their targets are applied on the CPU, then skinned there too), skins with more
    // joints than the programs hold, or a CPU-only renderer: false, and AddSkinned serves them.
    bool AddGpuSkinned(SkinnedMeshRenderer& renderer) {
        // Each refusal comes before a palette or an item is added, so the caller can go on to the
        // CPU path without undoing anything.
        if (r.options.cpuSkinning) return false;
        const Mesh& mesh = *renderer.sharedMesh;
        const std::size_t joints = mesh.bindposes.size();
        if (mesh.boneWeights.size() != mesh.vertices.size() || joints == 0 ||
            renderer.bones.size() < joints || joints > static_cast<std::size_t>(r.programs.maxJoints()))
            return false;
        if (!mesh.blendShapes.empty()) {
            // Blend shapes alone don't rule out the GPU: with all weights at zero the uploaded
            // mesh is already the right shape.
            for (float w : renderer.blendShapeWeights)
                if (w != 0) return false;
        }
        const detail::GpuMesh* gpu = r.cache->Mesh(renderer.sharedMesh);
        if (!gpu || !gpu->skinned) return false;
        const Matrix4x4 model = renderer.transform()->localToWorldMatrix();
        const Matrix4x4 toLocal = model.inverse();
        std::vector<Matrix4x4> palette(joints);
        // Bounds: the mesh's sphere carried by each joint, all of them enclosed.
        Vector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
        const float extent = mesh.bounds.extents().magnitude();
        for (std::size_t b = 0; b < joints; ++b) {
            const Transform* bone = renderer.bones[b].get();
            // A missing bone is replaced by the renderer's own transform, so its vertices follow
            // the object.
            const Matrix4x4 world = (bone ? bone->localToWorldMatrix() : model) * mesh.bindposes[b];
            // The draw applies the model matrix after the joints, so the palette has to take it
            // out first: model * toLocal * world is world again. This lets skinned and rigid draws
            // share the same model uniform.
            palette[b] = toLocal * world;
            const Vector3 c = world.MultiplyPoint3x4(mesh.bounds.center);
            // The longest of the three transformed axes is the joint's largest stretch along an
            // axis, and it scales the sphere's radius.
            const float scale = std::max({world.MultiplyVector(Vector3(1, 0, 0)).magnitude(),
                                          world.MultiplyVector(Vector3(0, 1, 0)).magnitude(),
                                          world.MultiplyVector(Vector3(0, 0, 1)).magnitude()});
            const Vector3 reach = Vector3::one() * (extent * scale);
            lo = Vector3::Min(lo, c - reach);
            hi = Vector3::Max(hi, c + reach);
        }
        // Stored before the items are added, because they refer to it by its index, size() - 1.
        // All submeshes of the renderer share this palette.
        skins.push_back(std::move(palette));
        ++r.stats.skinnedOnGpu;
        AddSubMeshes(renderer, mesh, gpu->vao, model, (lo + hi) * 0.5f, (hi - lo).magnitude() * 0.5f,
                     static_cast<int>(skins.size()) - 1);
        return true;
    }

    // Turns one index range into a DrawItem. The Add methods for meshes, skins and particles all
    // end here, so the pass state, distance and shadow flags are worked out by the same rules for
    // each.
    void Add(Renderer& renderer, const Material& material, GLuint vao, int start, int count,
             const Matrix4x4& model, const Vector3& center, float radius, bool stream) {
        DrawItem item;
        // The block has to be fetched before the pass state, which depends on its values as well
        // as the material's.
        item.block = renderer.HasPropertyBlock() ? &PropertyBlockOf(renderer) : nullptr;
        item.pass = ResolvePassState(material, item.block);
        r.ReportUnknown(material, item.pass.family);
        item.material = &material;
        item.vao = vao;
        item.indexStart = start;
        item.indexCount = count;
        item.model = model;
        item.center = center;
        item.radius = radius;
        item.distance = (center - view.position).magnitude();
        item.queue = material.renderQueue();
        item.order = order++;
        item.stream = stream;
        // Only lit and unlit surfaces that are not transparent cast shadows; particles and shadow
        // catchers don't, whatever the renderer's mode says.
        item.castsShadow =
            renderer.shadowCastingMode != ShadowCastingMode::Off &&
            (item.pass.family == ShaderFamily::Lit || item.pass.family == ShaderFamily::Unlit) &&
            !item.pass.transparent();
        item.receivesShadow = renderer.receiveShadows;
        item.owner = &renderer;
        items.push_back(item);
    }

    // Renderer keeps its block by value behind GetPropertyBlock; one copy per renderer per pass.
    std::vector<std::unique_ptr<MaterialPropertyBlock>> blocks;
    const PropertyValues& PropertyBlockOf(const Renderer& renderer) {
        // Each copy has its own allocation, so the references held by earlier items stay valid
        // when the vector grows.
        blocks.push_back(std::make_unique<MaterialPropertyBlock>());
        renderer.GetPropertyBlock(*blocks.back());
        return *blocks.back();
    }

    void AddParticles(ParticleSystemRenderer& renderer, const ParticleSystem& ps) {
        // Returning early on an empty system also keeps the inverted starting bounds from reaching
        // the centre and radius.
        if (ps.particles().empty() || !renderer.sharedMaterial()) return;
        const Transform& t = *ps.transform();
        const bool local = ps.main.simulationSpace == ParticleSystemSimulationSpace::Local;
        const Matrix4x4 toWorld = t.localToWorldMatrix();
        const Vector3 scale = t.lossyScale();
        // World-space particles are already placed and sized in the world, so only local ones take
        // on the object's scale. The largest axis is used because a quad has a single size.
        const float sizeScale =
            local ? std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)}) : 1.0f;
        // Camera-facing quads: the view's right and up in world space.
        const Matrix4x4 inv = view.view.inverse();
        const Vector3 right = inv.MultiplyVector(Vector3(1, 0, 0)).normalized();
        const Vector3 up = inv.MultiplyVector(Vector3(0, 1, 0)).normalized();
        // Other renderers may have put indices in the shared stream already; this system's range
        // starts here.
        const int first = static_cast<int>(streamIndices.size());
        Vector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
        // Back to front within the system, so alpha-blended particles overlap correctly.
        std::vector<std::pair<float, const Particle*>> sorted;
        sorted.reserve(ps.particles().size());
        for (const Particle& p : ps.particles()) {
            const Vector3 w = local ? toWorld.MultiplyPoint3x4(p.position) : p.position;
            // Squared distances give the same order as distances and save a square root for each
            // particle.
            sorted.emplace_back((w - view.position).sqrMagnitude(), &p);
        }
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [d, p] : sorted) {
            const Vector3 c = local ? toWorld.MultiplyPoint3x4(p->position) : p->position;
            const float half = std::clamp(ps.CurrentSize(*p) * sizeScale, 0.0f, 1e6f) * 0.5f;
            const float a = p->rotation * Mathf::Deg2Rad;
            // Turns right and up by the particle's angle within the view plane. At 90 degrees rx
            // points along up and ry along minus right, so the quad stays square and keeps facing
            // the camera.
            const Vector3 rx = (right * std::cos(a) + up * std::sin(a)) * half;
            const Vector3 ry = (up * std::cos(a) - right * std::sin(a)) * half;
            const Color col = ps.CurrentColor(*p);
            const auto base = static_cast<std::uint32_t>(streamVertices.size());
            const Vector3 corners[4] = {c - rx - ry, c + rx - ry, c + rx + ry, c - rx + ry};
            const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; ++k) {
                streamVertices.push_back({corners[k].x, corners[k].y, corners[k].z, 0, 0, -1, uvs[k][0],
                                          uvs[k][1], col.r, col.g, col.b, col.a});
            }
            // The corners run counter-clockwise as seen by the camera. This index order makes both
            // triangles clockwise, which the renderer has set as the front side.
            for (std::uint32_t k : {0u, 2u, 1u, 0u, 3u, 2u}) streamIndices.push_back(base + k);
            lo = Vector3::Min(lo, c);
            hi = Vector3::Max(hi, c);
        }
        const int count = static_cast<int>(streamIndices.size()) - first;
        const Vector3 center = (lo + hi) * 0.5f;
        // The vertices are in world space already, hence the identity model. The vertex array is 0
        // for now; the stream flag makes the draw loop put in the stream's, which is created after
        // collecting.
        Add(renderer, *renderer.sharedMaterial(), 0, first, count, Matrix4x4::identity(), center,
            (hi - lo).magnitude() * 0.5f, true);
    }

    // Skinning on the CPU: each vertex by its bones' current world matrices times their bind poses, into
    // the camera's stream in world space. False when the mesh carries no skin the bones can drive.
    bool AddSkinned(SkinnedMeshRenderer& renderer) {
        const Mesh& mesh = *renderer.sharedMesh;
        // Needs a weight set for each vertex and a bone slot for each bind pose. A mesh that fails
        // this can still come through here for its morph targets alone.
        const bool skinned = mesh.boneWeights.size() == mesh.vertices.size() && !mesh.bindposes.empty() &&
                             renderer.bones.size() >= mesh.bindposes.size();
        bool morphed = false;
        for (float w : renderer.blendShapeWeights) morphed = morphed || w != 0;
        morphed = morphed && !mesh.blendShapes.empty();
        // With neither skin nor active morph there is nothing to compute, and Collect draws the
        // mesh as a rigid one.
        if ((!skinned && !morphed) || mesh.triangles.empty()) return false;
        ++r.stats.skinnedOnCpu;
        std::vector<Matrix4x4> joints(skinned ? mesh.bindposes.size() : 0);
        for (std::size_t b = 0; b < joints.size(); ++b) {
            const Transform* bone = renderer.bones[b].get();
            // An empty bone slot falls back to the renderer's transform, as on the GPU path, so
            // both place such vertices alike.
            joints[b] = (bone ? bone->localToWorldMatrix() : renderer.transform()->localToWorldMatrix()) *
                        mesh.bindposes[b];
        }
        // Morph targets first, in mesh space.
        std::vector<Vector3> positions, normals;
        if (morphed) {
            // Morphing works on copies, because the mesh is shared with other renderers.
            positions = mesh.vertices;
            normals = mesh.normals;
            for (std::size_t s = 0; s < mesh.blendShapes.size() && s < renderer.blendShapeWeights.size();
                 ++s) {
                const float weight = renderer.blendShapeWeights[s];
                const BlendShape& shape = mesh.blendShapes[s];
                if (weight == 0) continue;
                // Both lengths are checked, so a shape with fewer deltas than the mesh has
                // vertices moves only the first ones. A weight of 0.5 and a delta of 2 move a
                // vertex by 1.
                for (std::size_t i = 0; i < positions.size() && i < shape.deltaVertices.size(); ++i)
                    positions[i] += shape.deltaVertices[i] * weight;
                for (std::size_t i = 0; i < normals.size() && i < shape.deltaNormals.size(); ++i)
                    normals[i] += shape.deltaNormals[i] * weight;
            }
        }
        // References, so a mesh that doesn't morph is read in place without a copy.
        const std::vector<Vector3>& sourcePositions = morphed ? positions : mesh.vertices;
        const std::vector<Vector3>& sourceNormals = morphed ? normals : mesh.normals;
        const Matrix4x4 toWorld = renderer.transform()->localToWorldMatrix();
        const auto base = static_cast<std::uint32_t>(streamVertices.size());
        const int bones = static_cast<int>(joints.size());
        Vector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
        for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
            Vector3 p, n;
            if (!skinned) {
                // A mesh that only morphs has no joints, so the object's own transform takes its
                // vertices to world space.
                p = toWorld.MultiplyPoint3x4(sourcePositions[i]);
                if (i < sourceNormals.size()) n = toWorld.MultiplyVector(sourceNormals[i]);
            } else {
                const BoneWeight& w = mesh.boneWeights[i];
                const int index[4] = {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3};
                const float weight[4] = {w.weight0, w.weight1, w.weight2, w.weight3};
                for (int k = 0; k < 4; ++k) {
                    // Unused influences and indices outside the palette are skipped. The rest are
                    // summed as they are: joints that put a vertex at x = 2 and x = 4 with weights
                    // of 0.5 each give 3.
                    if (weight[k] <= 0 || index[k] < 0 || index[k] >= bones) continue;
                    const Matrix4x4& m = joints[static_cast<std::size_t>(index[k])];
                    p += m.MultiplyPoint3x4(sourcePositions[i]) * weight[k];
                    if (i < sourceNormals.size()) n += m.MultiplyVector(sourceNormals[i]) * weight[k];
                }
            }
            // Missing texture coordinates become zero and missing colours white, so that
            // multiplying by the vertex colour changes nothing.
            const Vector2 uv = i < mesh.uv.size() ? mesh.uv[i] : Vector2(0, 0);
            const Color c = i < mesh.colors.size() ? mesh.colors[i] : Color::white();
            streamVertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
            lo = Vector3::Min(lo, p);
            hi = Vector3::Max(hi, p);
        }
        const Vector3 center = (lo + hi) * 0.5f;
        const float radius = (hi - lo).magnitude() * 0.5f;
        const auto& materials = renderer.sharedMaterials();
        const int subMeshes = std::max(1, mesh.subMeshCount());
        const int vertexCount = static_cast<int>(mesh.vertices.size());
        for (std::size_t slot = 0; slot < materials.size(); ++slot) {
            if (!materials[slot]) continue;
            // Slots map to submeshes as in AddSubMeshes: materials beyond the last submesh draw
            // that one again.
            std::vector<int> indices =
                mesh.subMeshCount() > 0 ? mesh.GetTriangles(std::min(static_cast<int>(slot), subMeshes - 1))
                                        : mesh.triangles;
            const int first = static_cast<int>(streamIndices.size());
            for (int index : indices) {
                // Indices are shifted to where this mesh starts in the stream. With base 100,
                // index 5 becomes 105; an index outside the mesh becomes 100, its first vertex, so
                // it can't reach another mesh's vertices.
                streamIndices.push_back(
                    base + static_cast<std::uint32_t>(index >= 0 && index < vertexCount ? index : 0));
            }
            const int count = static_cast<int>(streamIndices.size()) - first;
            if (count > 0)
                Add(renderer, *materials[slot], 0, first, count, Matrix4x4::identity(), center, radius, true);
        }
        return true;
    }

    void Collect(const Camera& camera) {
        auto visible = [&](const Renderer& rend) {
            const GameObject* go = rend.gameObject();
            // The layer number picks a bit of the mask: layer 5 is visible when bit 32 is set.
            return rend.enabled() && go->activeInHierarchy() &&
                   (camera.cullingMask & (1 << go->layer())) != 0;
        };
        // The player's live, enabled renderers, in the order they were enabled.
        Player::Current().Components<Renderer>().ForEach<Renderer>([&](Renderer& renderer) {
            if (!visible(renderer)) return;
            if (auto* mr = dynamic_cast<MeshRenderer*>(&renderer)) {
                auto* filter = mr->gameObject()->GetComponent<MeshFilter>();
                if (filter && filter->sharedMesh) AddMeshRenderer(*mr, filter->sharedMesh, *mr->transform());
            } else if (auto* sr = dynamic_cast<SkinnedMeshRenderer*>(&renderer)) {
                // Tried in order of cost: GPU skinning, then CPU skinning, then a rigid draw with
                // the renderer's transform. Each step runs only when the one before it returned
                // false.
                if (sr->sharedMesh && !AddGpuSkinned(*sr) && !AddSkinned(*sr))
                    AddMeshRenderer(*sr, sr->sharedMesh, *sr->transform());
            } else if (auto* pr = dynamic_cast<ParticleSystemRenderer*>(&renderer)) {
                if (auto* ps = pr->gameObject()->GetComponent<ParticleSystem>()) AddParticles(*pr, *ps);
            }
        });
        // Culling: renderers wholly outside the view are skipped (Visibility, not this pass, says what
        // is seen).
        std::erase_if(items, [&](const DrawItem& item) {
            // Items go, but their vertices, indices and palettes stay where they are, so the
            // offsets held by the remaining items still hold. The counter counts items: one
            // renderer with three culled submeshes adds 3.
            const bool in = InFrustum(view.viewProj, item.center, item.radius);
            if (!in) ++r.stats.renderersCulled;
            return !in;
        });
    }

    void Sort() {
        if (r.options.plain) return;  // hierarchy order, as found
        // A stable sort keeps draws with equal queue and distance in the order they were found, so
        // overlapping ones don't swap from frame to frame.
        std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
            if (a.queue != b.queue) return a.queue < b.queue;
            // Near opaque surfaces first lets the depth test reject what they hide. From
            // kOpaqueLimit up, far ones come first, so that nearer transparent surfaces blend over
            // them.
            if (a.queue < kOpaqueLimit) return a.distance < b.distance;
            return a.distance > b.distance;
        });
    }
};

}  // namespace

// Draws one camera into its target texture or the screen. Draws are collected and sorted first,
// because the shadow map is fitted to them. Then come the shadow map, the clear, the camera
// picture and the sorted items. It also runs outside RenderFrame, through the installed handler,
// so it makes the context current itself.
void SceneRenderer::RenderCamera(Camera& camera) {
    if (!impl_->valid) return;
    Impl& r = *impl_;
    device_.MakeCurrent();
    GLuint fbo = device_.screenFramebuffer();
    int width = device_.width(), height = device_.height();
    if (camera.targetTexture) {
        // Has to run before anything is drawn, as the coming draws replace the pixels that earlier
        // reads of this texture asked for.
        r.readbacks->BeforeDrawInto(camera.targetTexture.get());
        detail::FramebufferTarget& target = r.cache->Target(camera.targetTexture);
        fbo = target.fbo();
        width = target.width();
        height = target.height();
    }
    ++r.stats.cameras;
    auto* background = camera.gameObject()->GetComponent<CameraBackground>();
    View view;
    view.width = width;
    view.height = height;
    view.position = camera.transform()->position();
    view.view = ViewMatrix(*camera.transform());
    view.proj = Projection(camera, background, width, height);
    // Column vectors: the view is applied first, then the projection.
    view.viewProj = view.proj * view.view;

    CameraPass pass{r, view, MainLight(), {}, {}, {}, 0, {}, {}};
    pass.Collect(camera);
    pass.Sort();

    // Shadows: one map from the main directional light when something catches or receives them.
    const bool catchers = std::any_of(pass.items.begin(), pass.items.end(), [](const DrawItem& i) {
        return i.pass.family == ShaderFamily::ShadowCatcher;
    });
    Matrix4x4 shadowMatrix = Matrix4x4::identity();
    bool shadowOn = false;
    float shadowStrength = 0;
    // A shadow catcher among the visible items is what calls for a map. Lit receivers then read
    // the same map, but on their own they don't cause one.
    if (catchers && pass.light.light && pass.light.light->shadows != LightShadows::None) {
        const float maxDistance = QualitySettings::shadowDistance();
        Vector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
        int casters = 0;
        for (const DrawItem& i : pass.items) {
            // Catchers count towards the bounds as well as casters, so the map also covers the
            // surface the shadow falls on.
            if (!(i.castsShadow || i.pass.family == ShaderFamily::ShadowCatcher)) continue;
            // Tests the nearest point of the item's sphere: at distance 60 with radius 5, an item
            // is left out when the limit is 50.
            if (i.distance - i.radius > maxDistance) continue;
            lo = Vector3::Min(lo, i.center - Vector3::one() * i.radius);
            hi = Vector3::Max(hi, i.center + Vector3::one() * i.radius);
            casters += i.castsShadow ? 1 : 0;
        }
        // With catchers but no casters in range the map would be empty, so shadows stay off.
        if (casters > 0) {
            const Vector3 center = (lo + hi) * 0.5f;
            const float radius = std::max(0.01f, (hi - lo).magnitude() * 0.5f);
            const Quaternion rot = pass.light.light->transform()->rotation();
            const Matrix4x4 lightPose =
                Matrix4x4::TRS(center - pass.light.dir * (radius * 2), rot, Vector3::one());
            const Matrix4x4 lightView = Matrix4x4::Scale(Vector3(1, 1, -1)) * lightPose.inverse();
            const Matrix4x4 lightProj = Matrix4x4::Ortho(-radius, radius, -radius, radius, 0.01f, radius * 4);
            const Matrix4x4 lightViewProj = lightProj * lightView;
            const int size = std::max(64, r.options.shadowMapSize);
            // The map is kept between cameras and frames and rebuilt only when the requested size
            // changes.
            if (r.shadowSize != size) {
                if (r.shadowFbo) glDeleteFramebuffers(1, &r.shadowFbo);
                if (r.shadowDepth) glDeleteTextures(1, &r.shadowDepth);
                glGenTextures(1, &r.shadowDepth);
                glBindTexture(GL_TEXTURE_2D, r.shadowDepth);
                glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                             GL_FLOAT, nullptr);
                // Together with the compare mode below, linear filtering blends the results of
                // neighbouring depth comparisons, which softens the shadow's edge.
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
                glGenFramebuffers(1, &r.shadowFbo);
                glBindFramebuffer(GL_FRAMEBUFFER, r.shadowFbo);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, r.shadowDepth, 0);
                // The framebuffer has a depth attachment only, so there is no colour buffer to
                // draw to or read from.
                glDrawBuffer(GL_NONE);
                glReadBuffer(GL_NONE);
                r.shadowSize = size;
            }
            glBindFramebuffer(GL_FRAMEBUFFER, r.shadowFbo);
            glViewport(0, 0, size, size);
            // Comes before the clear, because glClear leaves depth alone while depth writes are
            // off.
            r.ApplyState({BlendMode::Opaque, true, true, false, false, StencilRole::None, 0});
            glClear(GL_DEPTH_BUFFER_BIT);
            const detail::Program* lastDepth = nullptr;
            for (const DrawItem& i : pass.items) {
                if (!i.castsShadow || i.stream) continue;
                const detail::Program& depth =
                    r.programs.Get(detail::ProgramKind::ShadowDepth, i.skin >= 0 ? detail::kSkinned : 0);
                r.UseProgram(depth);
                // Uniforms belong to a program, so the light's matrix is sent again only when the
                // skinned and unskinned variants alternate.
                if (lastDepth != &depth) glUniformMatrix4fv(depth.viewProj, 1, GL_FALSE, &lightViewProj.m00);
                lastDepth = &depth;
                SetSkin(depth, pass.skins, i.skin);
                glUniformMatrix4fv(depth.model, 1, GL_FALSE, &i.model.m00);
                glBindVertexArray(i.vao);
                glDrawElements(
                    GL_TRIANGLES, i.indexCount, GL_UNSIGNED_INT,
                    reinterpret_cast<void*>(static_cast<std::size_t>(i.indexStart) * sizeof(std::uint32_t)));
                ++r.stats.drawCalls;
            }
            // Depth [-1, 1] -> [0, 1] happens in the shader; the matrix maps world to the light's clip space.
            shadowMatrix = lightViewProj;
            shadowOn = true;
            shadowStrength = pass.light.light->shadowStrength;
        }
    }

    // The shadow pass left its own framebuffer and viewport bound.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    // Clear flags: depth and stencil always for a camera that clears at all.
    GLbitfield clear = 0;
    const bool pictureCovers =
        background && background->enabled() && background->image && background->image->width() > 0;
    // A camera picture covers every pixel: clearing its colour first would only cost fill.
    if (!pictureCovers && (camera.clearFlags == CameraClearFlags::Skybox ||
                           camera.clearFlags == CameraClearFlags::SolidColor)) {
        const Color c = camera.backgroundColor;
        // Skybox clears to the background colour too, but with alpha forced to 1; SolidColor keeps
        // the camera's own alpha.
        glClearColor(c.r, c.g, c.b, camera.clearFlags == CameraClearFlags::Skybox ? 1.0f : c.a);
        clear |= GL_COLOR_BUFFER_BIT;
    }
    if (camera.clearFlags != CameraClearFlags::Nothing) clear |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    // Clearing writes through the masks: open them first.
    r.ApplyState({BlendMode::Opaque, true, true, true, true, StencilRole::None, 0});
    glStencilMask(0xFF);
    if (clear) glClear(clear);

    // The room's light from the picture, every few frames (the picture changes slowly).
    if (pictureCovers && (r.framesSinceEstimate < 0 || ++r.framesSinceEstimate >= 4)) {
        EstimateLight(*background->image, &r.lightIntensity, &r.lightTint);
        // A negative counter marks the first estimate. From 0, the next three passes with a
        // picture reuse the values and the fourth estimates again. Cameras share the counter and
        // the result.
        r.framesSinceEstimate = 0;
    }

    // The camera picture, behind everything.
    if (pictureCovers) {
        const Texture2D& img = *background->image;
        const float iw = static_cast<float>(img.width()), ih = static_cast<float>(img.height());
        const float s = std::max(width / iw, height / ih);
        // The same centred crop as in ProjectionFromIntrinsics, as texture coordinates. A 640x480
        // image on 1080x1920 gives u0 = 740 / 2560, about 0.29, and v0 = 0, so the middle 42
        // percent of the width is shown.
        const float u0 = (iw * s - width) * 0.5f / (iw * s), v0 = (ih * s - height) * 0.5f / (ih * s);
        const float u1 = 1 - u0, v1 = 1 - v0;
        // v counts rows from the top of the stored image.
        std::vector<Vertex> quad = {{-1, -1, 0, 0, 0, 1, u0, v1, 1, 1, 1, 1},
                                    {1, -1, 0, 0, 0, 1, u1, v1, 1, 1, 1, 1},
                                    {1, 1, 0, 0, 0, 1, u1, v0, 1, 1, 1, 1},
                                    {-1, 1, 0, 0, 0, 1, u0, v0, 1, 1, 1, 1}};
        std::vector<std::uint32_t> idx = {0, 1, 2, 0, 2, 3};
        const detail::Program& p = r.programs.Get(detail::ProgramKind::Background);
        // Neither tests nor writes depth, so whatever is drawn later lands in front of the
        // picture.
        r.ApplyState({BlendMode::Opaque, false, false, false, true, StencilRole::None, 0});
        r.UseProgram(p);
        // The quad's corners are already in clip space, so both matrices are the identity.
        const Matrix4x4 id = Matrix4x4::identity();
        glUniformMatrix4fv(p.model, 1, GL_FALSE, &id.m00);
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &id.m00);
        glUniform4f(p.st, 1, 1, 0, 0);
        glUniform1i(p.flipV, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, r.cache->Texture(background->image).id);
        const GLuint vao = r.cache->Stream(quad, idx);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        glBindVertexArray(0);
        (void)vao;
        ++r.stats.drawCalls;
    }

    GLuint streamVao = 0;
    // The CPU-built geometry of all renderers goes up once, after collecting is done; each stream
    // item then draws its own index range.
    if (!pass.streamIndices.empty()) streamVao = r.cache->Stream(pass.streamVertices, pass.streamIndices);

    const Matrix4x4 viewProj = view.viewProj;
    const detail::Program* lastProgram = nullptr;
    const Material* lastMaterial = nullptr;
    // A value no item is expected to carry, so the first draw binds its vertex array. Zero would
    // not do, as it means that none is bound.
    GLuint lastVao = ~0u;
    for (const DrawItem& item : pass.items) {
        detail::ProgramKind kind = detail::ProgramFor(item.pass.family);
        // Lit materials use the Standard program unless the lambert option asks for the simpler
        // one.
        const bool standard = kind == detail::ProgramKind::Lit && !r.options.lambert;
        if (standard) kind = detail::ProgramKind::Standard;
        // The shadowed variants are chosen only when a map exists and this renderer receives
        // shadows; the others keep the cheaper program.
        if (shadowOn && item.receivesShadow) {
            if (kind == detail::ProgramKind::Lit) kind = detail::ProgramKind::LitShadowed;
            if (kind == detail::ProgramKind::Standard) kind = detail::ProgramKind::StandardShadowed;
        }
        const std::shared_ptr<Texture2D> mainTex = MainTexture(*item.material, item.block);
        int features = (item.pass.cutout ? detail::kCutout : 0) | (item.skin >= 0 ? detail::kSkinned : 0) |
                       (mainTex && mainTex->width() > 0 && mainTex->height() > 0 ? detail::kBaseMap : 0);
        StandardMaterial standardMaterial;
        if (standard) {
            standardMaterial = ReadStandardMaterial(*item.material, item.block);
            // The map bits are moved above the general feature bits, so one integer names the
            // whole variant.
            features |= StandardMaps(standardMaterial) << detail::kMapShift;
        }
        const detail::Program& p = r.programs.Get(kind, features);
        r.ApplyState(detail::DrawState::From(item.pass));
        // The plain option sends everything for every draw, so it gives a picture made without
        // relying on remembered state.
        const bool newProgram = lastProgram != &p || r.options.plain;
        r.UseProgram(p);
        if (newProgram) {
            glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &viewProj.m00);
            glUniform3f(p.lightDir, pass.light.dir.x, pass.light.dir.y, pass.light.dir.z);
            // The Standard program lights in linear light: the same picture brightness is a power of it.
            const float room = standard ? std::pow(r.lightIntensity, 2.2f) : r.lightIntensity;
            Color key = pass.light.color, tint = r.lightTint;
            if (standard && pass.light.light) {
                // The colour is converted before it is scaled: intensity multiplies linear light,
                // so it must not go through the conversion itself.
                key = SrgbToLinear(pass.light.light->color) * pass.light.light->intensity;
                tint = SrgbToLinear(tint);
            }
            glUniform3f(p.lightColor, key.r * tint.r * room, key.g * tint.g * room, key.b * tint.b * room);
            // With a key light the ambient part fills in the shaded side. Without one it is all
            // the light there is, so it rises to full.
            float ambient = pass.light.light ? 0.45f : 1.0f;
            if (standard) ambient = SrgbToLinear(ambient);
            glUniform3f(p.ambient, ambient * tint.r * room, ambient * tint.g * room, ambient * tint.b * room);
            glUniform3f(p.cameraPos, view.position.x, view.position.y, view.position.z);
            glUniform1i(p.shadowOn, shadowOn ? 1 : 0);
            glUniform1f(p.shadowStrength, shadowStrength);
            glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, &shadowMatrix.m00);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, shadowOn ? r.shadowDepth : 0);
            // The new program doesn't have the last material's uniforms, so they are sent again
            // even when the material is the same.
            lastMaterial = nullptr;
        }
        lastProgram = &p;
        SetSkin(p, pass.skins, item.skin);
        glUniformMatrix4fv(p.model, 1, GL_FALSE, &item.model.m00);
        // A negative location means the program doesn't use normals, which saves an inverse for
        // each draw.
        if (p.normalMat >= 0) {
            // The inverse transpose keeps normals at right angles to stretched surfaces: a scale
            // of (2, 1, 1) multiplies a normal's x by 0.5, where the model matrix would double it.
            const Matrix4x4 n = item.model.inverse().transpose();
            const float m3[9] = {n.m00, n.m10, n.m20, n.m01, n.m11, n.m21, n.m02, n.m12, n.m22};
            glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, m3);
        }
        if (item.pass.family == ShaderFamily::Lit || item.pass.family == ShaderFamily::ShadowCatcher) {
            // Overrides the value sent with the program, because draws that share a program can
            // differ in whether they receive shadows.
            glUniform1i(p.shadowOn, shadowOn && item.receivesShadow ? 1 : 0);
        }
        // A run of items with the same material skips this part. A property block always forces
        // it, since its values belong to one renderer.
        if (lastMaterial != item.material || item.block || r.options.plain) {
            const Material& m = *item.material;
            float tintScale = 1;
            const Color tint = Tint(m, item.block, item.pass, &tintScale);
            glUniform4f(p.color, tint.r, tint.g, tint.b, tint.a);
            glUniform1f(p.tintScale, tintScale);
            // Alpha can't fall below -1, so materials without cutout lose no pixels to the test. A
            // cutout material without its own value uses 0.5.
            const float cutoff =
                item.pass.cutout ? (m.values().HasFloat("_Cutoff") ? m.GetFloat("_Cutoff") : 0.5f) : -1.0f;
            glUniform1f(p.cutoff, cutoff);
            const Color e =
                m.values().HasVector("_EmissionColor") ? m.GetColor("_EmissionColor") : Color(0, 0, 0, 0);
            glUniform3f(p.emission, e.r, e.g, e.b);
            glUniform1i(p.premultiply, item.pass.blend == BlendMode::Premultiplied &&
                                               item.pass.family != ShaderFamily::Particle
                                           ? 1
                                           : 0);
            const Vector2 off = m.GetTextureOffset("_MainTex"), sc = m.GetTextureScale("_MainTex");
            glUniform4f(p.st, sc.x, sc.y, off.x, off.y);
            // A particle without a texture gets the cache's spot instead of a plain square. The
            // Standard program asks for its base map as colour, the others as data, in line with
            // which of them computes in linear light.
            const detail::GpuTexture tex =
                !mainTex && item.pass.family == ShaderFamily::Particle
                    ? r.cache->ParticleSpot()
                    : r.cache->Texture(mainTex,
                                       standard ? detail::TextureUse::Color : detail::TextureUse::Data);
            glUniform1i(p.flipV, tex.bottomUp ? 0 : 1);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, tex.id);
            // Comes last, since it replaces the colour and emission sent above and expects the
            // base map to be on unit 0 already.
            if (standard) BindStandard(r, p, standardMaterial, tint.a);
            // After a draw with a block nothing is remembered. The next item with the same
            // material would otherwise inherit the block's values.
            lastMaterial = item.block ? nullptr : &m;
        }
        const GLuint vao = item.stream ? streamVao : item.vao;
        if (vao != lastVao || r.options.plain) {
            glBindVertexArray(vao);
            lastVao = vao;
        }
        // GL takes the start as a byte offset into the index buffer: index 36 of 4-byte indices is
        // byte 144.
        glDrawElements(
            GL_TRIANGLES, item.indexCount, GL_UNSIGNED_INT,
            reinterpret_cast<void*>(static_cast<std::size_t>(item.indexStart) * sizeof(std::uint32_t)));
        ++r.stats.drawCalls;
    }
    // Unbinding keeps later buffer calls from changing the last vertex array's index buffer.
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
}

// ---- the frame ----------------------------------------------------------------------------------------

void SceneRenderer::RenderFrame() {
    if (!impl_->valid) return;
    device_.MakeCurrent();
    // Counts start afresh with each frame. Cameras rendered on their own between frames add to the
    // last frame's numbers.
    impl_->stats = FrameStats{};
    std::vector<Camera*> cameras = Camera::allCameras();
    // Lower depths draw first, so higher ones end up on top; cameras of equal depth keep the
    // list's order.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    // Without a camera drawing to it, the screen shows black rather than the last frame.
    const bool screenCamera =
        std::any_of(cameras.begin(), cameras.end(), [](const Camera* c) { return !c->targetTexture; });
    if (!screenCamera) {
        glBindFramebuffer(GL_FRAMEBUFFER, device_.screenFramebuffer());
        glViewport(0, 0, device_.width(), device_.height());
        impl_->ApplyState({BlendMode::Opaque, true, true, true, true, StencilRole::None, 0});
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    for (Camera* camera : cameras) {
        if (camera->gameObject()->activeInHierarchy()) RenderCamera(*camera);
    }
    // The last camera may have drawn into a texture, so the screen is bound again before the
    // canvases go on top.
    glBindFramebuffer(GL_FRAMEBUFFER, device_.screenFramebuffer());
    glViewport(0, 0, device_.width(), device_.height());
    impl_->DrawCanvases(device_.width(), device_.height());
    // Comes last, when this frame's draws have finished looking things up in the cache.
    impl_->cache->Sweep();
}

// Copies the screen into a new texture, top row first. It reads what was drawn last and renders
// nothing, so RenderFrame has to come before it.
std::shared_ptr<Texture2D> SceneRenderer::ReadScreen() {
    device_.MakeCurrent();
    const int w = device_.width(), h = device_.height();
    auto out = std::make_shared<Texture2D>(w, h, TextureFormat::RGBA32, "Screen");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, device_.screenFramebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    std::vector<std::uint8_t> flipped(bytes.size());
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; ++y) {
        // GL's first row is the bottom one: for a height of 1920, row 0 of the result comes from
        // row 1919.
        std::copy_n(&bytes[static_cast<std::size_t>(h - 1 - y) * row], row,
                    &flipped[static_cast<std::size_t>(y) * row]);
    }
    // The screen is opaque whatever alpha the blending left.
    for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    out->LoadRawTextureData(std::move(flipped));
    return out;
}

}  // namespace engine::render
