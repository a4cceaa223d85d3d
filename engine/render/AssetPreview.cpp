/*
 * Draws one framed picture of an asset on a temporary headless device. A copy is instantiated and
 * measured at rest, then posed at the requested time, lit and viewed by a camera placed from the
 * measured sphere. The picture is read back before the light, camera and copy are destroyed.
 * Measuring has to come before posing, or the framing would change with the time.
 */
#include "engine/render/AssetPreview.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/animation/Animator.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SceneRenderer.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/Light.h"
#include "engine/rendering/MeshFilter.h"
#include "engine/rendering/Renderer.h"
#include "engine/rendering/SkinnedMeshRenderer.h"

namespace engine::render {

namespace {

// Grows lo/hi by a mesh's bounds carried to world space by m.
void Grow(const Bounds& b, const Matrix4x4& m, Vector3& lo, Vector3& hi) {
    // All eight corners are carried over, since a rotated box can reach furthest at any of them.
    const Vector3 c = b.center, e = b.extents();
    for (int k = 0; k < 8; ++k) {
        const Vector3 corner(c.x + ((k & 1) ? e.x : -e.x), c.y + ((k & 2) ? e.y : -e.y),
                             c.z + ((k & 4) ? e.z : -e.z));
        const Vector3 w = m.MultiplyPoint3x4(corner);
        lo = Vector3::Min(lo, w);
        hi = Vector3::Max(hi, w);
    }
}

}  // namespace

std::shared_ptr<Texture2D> RenderAssetPreview(Player& player, const GameObject& asset,
                                              const AssetPreviewOptions& options, std::string* error) {
    auto fail = [error](std::string reason) -> std::shared_ptr<Texture2D> {
        if (error) *error = std::move(reason);
        return nullptr;
    };
    (void)player;
    const int size = std::clamp(options.size, 16, 4096);
    std::string why;
    auto device = CreateHeadlessDevice(size, size, &why);
    if (!device) return fail("no headless GL: " + why);
    // Declared after the device, so it is destroyed first, while the context its destructor uses
    // still exists.
    SceneRenderer renderer(*device);
    if (!renderer.valid()) return fail(renderer.error());
    renderer.Install();

    GameObject* copy = Instantiate(&asset);
    if (!copy) return fail("the asset could not be copied");
    // The sphere of the asset as imported, so pictures at two times share one framing.
    Vector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (MeshFilter* filter : copy->GetComponentsInChildren<MeshFilter>(false)) {
        if (filter->sharedMesh)
            Grow(filter->sharedMesh->bounds, filter->transform()->localToWorldMatrix(), lo, hi);
    }
    for (SkinnedMeshRenderer* skinned : copy->GetComponentsInChildren<SkinnedMeshRenderer>(false)) {
        if (!skinned->sharedMesh) continue;
        // Skinned vertices are placed by their bones; at rest that is where the bind poses put them.
        const Mesh& mesh = *skinned->sharedMesh;
        // Without enough bones for the bind poses, or with a null first bone, the mesh is placed
        // by the renderer's own transform.
        if (!mesh.bindposes.empty() && skinned->bones.size() >= mesh.bindposes.size() && skinned->bones[0])
            Grow(mesh.bounds, skinned->bones[0]->localToWorldMatrix() * mesh.bindposes[0], lo, hi);
        else
            Grow(mesh.bounds, skinned->transform()->localToWorldMatrix(), lo, hi);
    }
    // The bounds start inverted, so lo still above hi means that no mesh was measured.
    if (lo.x > hi.x) {
        Object::DestroyImmediate(copy);
        return fail("the asset has nothing to draw");
    }
    const Vector3 centre = (lo + hi) * 0.5f;
    // The lower limit keeps the camera distance and clip planes above zero for a single-point
    // mesh.
    const float radius = std::max((hi - lo).magnitude() * 0.5f, 1e-4f);

    for (Animator* animator : copy->GetComponentsInChildren<Animator>(false))
        animator->SetPlaybackTime(options.time);

    constexpr float kFov = 45.0f;
    // The sine, not the tangent, makes the edge rays touch the sphere: radius 1 gives a distance
    // of about 2.61.
    const float distance = radius / std::sin(kFov * 0.5f * Mathf::Deg2Rad);
    auto* cameraObject = GameObject::Create("Preview Camera");
    cameraObject->transform()->SetPosition(centre - Vector3(0, 0, distance));
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->fieldOfView = kFov;
    // For radius 1 the planes lie at about 1.11 and 4.11, half a radius clear of the sphere on
    // both sides.
    camera->nearClipPlane = std::max(distance - radius * 1.5f, distance * 0.01f);
    camera->farClipPlane = distance + radius * 1.5f;
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color(0.5f, 0.5f, 0.5f, 1);
    auto* lightObject = GameObject::Create("Preview Key Light");
    lightObject->transform()->SetRotation(Quaternion::LookRotation(Vector3(1, -1, 1).normalized()));
    auto* light = lightObject->AddComponent<Light>();
    light->type = LightType::Directional;
    light->color = Color::white();

    renderer.RenderFrame();
    std::shared_ptr<Texture2D> picture = renderer.ReadScreen();
    Object::DestroyImmediate(lightObject);
    Object::DestroyImmediate(cameraObject);
    Object::DestroyImmediate(copy);
    if (!picture) return fail("the picture could not be read back");
    return picture;
}

}  // namespace engine::render
