// Small scenes rendered offscreen, asserted on pixels with tolerances.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/effects/ParticleSystem.h"
#include "engine/effects/ParticleSystemRenderer.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/render/RenderFixture.h"
#include "engine/rendering/CameraBackground.h"
#include "engine/rendering/Light.h"
#include "engine/rendering/RenderTexture.h"
#include "engine/rendering/SkinnedMeshRenderer.h"

namespace {

using engine::Color;
using engine::Color32;
using engine::Vector3;
using render_test::Near;

// Renders small scenes into a 64 by 64 headless frame and checks chosen pixels, along with
// renderer statistics, log lines and visibility callbacks. A typical case builds a camera and
// quads with the inherited helpers, calls Frame() to draw and read the screen back, then samples
// pixels picked from the projection. With the 60 degree camera the focal length is 32 / tan(30),
// about 55.4 pixels, so a point lands in column 32 + x / z * 55.4. A change to the scene needs
// another Frame() before it can show in a shot.
class RenderPixelTest : public render_test::RenderTest {};

TEST_F(RenderPixelTest, AnUnlitRedQuadIsRedInTheCentreAndTheClearColourAround) {
    MakeCamera(Color(0, 0, 1, 1));
    // Half the quad spans 0.5 / 5 * 55.4, about 5.5 pixels, so it covers roughly 27 to 37 on both
    // axes and leaves both corner samples to the clear colour.
    MakeQuad("Red", Mat("Mobile/Unlit (Supports Lightmap)", Color::red()), 5.0f);
    auto shot = Frame();
    EXPECT_TRUE(Near(shot->GetPixel(32, 32), 255, 0, 0));
    EXPECT_TRUE(Near(shot->GetPixel(2, 2), 0, 0, 255));
    EXPECT_TRUE(Near(shot->GetPixel(61, 61), 0, 0, 255));
}

TEST_F(RenderPixelTest, ADepthMaskInFrontHidesTheContentBehindIt) {
    MakeCamera(Color(0, 0, 0, 1));
    // The content is created before the mask on purpose: the mask's depth has to be in place
    // before the content is tested against it, so drawing in creation order would fail here.
    MakeQuad("Content", Mat("Standard", Color::red()), 6.0f, 2.0f);
    MakeQuad("Mask", Mat("DepthMask", Color::white()), 3.0f, 0.5f);
    auto shot = Frame();
    EXPECT_TRUE(Near(shot->GetPixel(32, 32), 0, 0, 0)) << "the mask writes no colour and hides the content";
    // Seven pixels from the centre: past the mask, which reaches 0.25 / 3 * 55.4 = 4.6, and still
    // inside the content, which reaches 1 / 6 * 55.4 = 9.2.
    EXPECT_GT(shot->GetPixel(32, 25).r, 150) << "content outside the mask still shows";
}

TEST_F(RenderPixelTest, TransparentContentBlendsOverTheCameraPictureBackToFront) {
    auto* camera = MakeCamera();
    auto* bg = camera->gameObject()->AddComponent<engine::CameraBackground>();
    std::vector<std::uint8_t> blue(16 * 12 * 3, 0);
    // Three bytes per pixel, red first: starting at 2 and stepping by 3 touches the blue bytes
    // alone.
    for (std::size_t i = 2; i < blue.size(); i += 3) blue[i] = 255;
    bg->SetFrame(blue.data(), 16, 12, 0);
    // Added near first: only sorting by distance puts the far one underneath.
    MakeQuad("Near", Mat("Unlit/Transparent", Color(0, 1, 0, 0.5f)), 3.0f);
    MakeQuad("Far", Mat("Unlit/Transparent", Color(1, 0, 0, 0.5f)), 5.0f, 3.0f);
    auto shot = Frame();
    // Blue (0, 0, 255) under half red gives (128, 0, 128), and half green over that gives (64,
    // 128, 64). The wrong order would end at (128, 64, 64), well outside the tolerance.
    EXPECT_TRUE(Near(shot->GetPixel(32, 32), 64, 128, 64, 14))
        << "blue, then red at half, then green at half";
    // Twelve pixels from the centre: the near quad reaches 9.2 and the far one 16.6.
    EXPECT_TRUE(Near(shot->GetPixel(32, 20), 128, 0, 128, 14)) << "only the far quad over the picture";
}

TEST_F(RenderPixelTest, AnAdditiveParticleBrightensWhatIsBehindIt) {
    MakeCamera(Color(0.25f, 0.25f, 0.25f, 1));
    auto* go = engine::GameObject::Create("Glow");
    go->transform()->SetPosition(Vector3(0, 0, 4));
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    // Zero speed and no shape keep the particle at the emitter, and with emission off Emit(1) is
    // the only source, so both its place and the count are exact.
    ps->main.startSpeed = 0.0f;
    ps->main.startSize = 1.5f;
    ps->main.startLifetime = 10.0f;
    ps->shape.enabled = false;
    ps->emission.enabled = false;
    ps->Emit(1);
    auto material = Mat("Legacy Shaders/Particles/Additive", Color::white());
    material->SetColor("_TintColor", Color(0.25f, 0.25f, 0.25f, 0.5f));
    go->AddComponent<engine::ParticleSystemRenderer>()->SetSharedMaterial(material);
    ASSERT_EQ(ps->particleCount(), 1);
    auto shot = Frame();
    // The particle reaches 0.75 / 4 * 55.4, about 10 pixels from the centre, so the corner is
    // plain background (0.25 * 255 = 64) and serves as the reference.
    const Color32 centre = shot->GetPixel(32, 32), corner = shot->GetPixel(1, 1);
    EXPECT_TRUE(Near(corner, 64, 64, 64, 3));
    EXPECT_GE(centre.r, corner.r + 40) << "additive light adds to the background";
    // The centre's own red is the expected value for all three channels, so this checks neutrality
    // whatever the brightness.
    EXPECT_TRUE(Near(centre, centre.r, centre.r, centre.r, 2)) << "white light stays grey";
}

TEST_F(RenderPixelTest, AShadowCatcherDarkensTheCameraPictureUnderContentOnly) {
    MakeCamera(Color(0.5f, 0.5f, 0.5f, 1));
    auto* sun = engine::GameObject::Create("Sun");
    sun->transform()->SetRotation(engine::Quaternion::Euler(0, 45, 0));  // shines along +X+Z
    auto* light = sun->AddComponent<engine::Light>();
    light->type = engine::LightType::Directional;
    light->shadows = engine::LightShadows::Hard;
    // On screen the caster fills columns 11 to 25 or so, clear of both sampled pixels, so neither
    // reads the caster itself.
    MakeQuad("Caster", Mat("Standard", Color::white()), 4.0f, 1.0f, Vector3(-1, 0, 0));
    // Eight units at z = 6 reach 37 pixels each way and fill the frame, so the lit sample also
    // looks through the catcher.
    MakeQuad("Catcher", Mat("KADRO/AR/ARShadow_Fixed", Color::white()), 6.0f, 8.0f);
    auto shot = Frame();
    // The shadow falls 2 units to the right of the caster on the catcher: world x = +1 at z = 6.
    const Color32 shadowed = shot->GetPixel(41, 32), lit = shot->GetPixel(54, 32);
    // The shadow spans world x from 0.5 to 1.5, about columns 37 to 46. Column 41 is inside it;
    // column 54 is x = 2.4, beside it.
    EXPECT_TRUE(Near(lit, 128, 128, 128, 4)) << "the catcher itself draws nothing";
    EXPECT_LT(shadowed.r, lit.r / 2) << "under the caster's shadow the picture darkens";
}

TEST_F(RenderPixelTest, UnknownShadersDrawMagentaWithoutFailingAndAreLoggedOncePerMaterial) {
    MakeCamera();
    auto detached = std::make_shared<engine::Material>(
        engine::Shader::CreateDetached("Custom/Never Heard Of").get(), "Odd");
    detached->SetOrigin("m-xx-01");
    // A property the renderer has no use for, set so that its separate log line can be counted
    // below.
    detached->SetFloat("_Sparkle", 2);
    MakeQuad("Odd", detached, 5.0f, 0.5f, Vector3(-0.6f, 0, 0));
    // Green, so that magenta on screen cannot have come from the material's own colour.
    MakeQuad("Error", Mat("Hidden/InternalErrorShader", Color::green()), 5.0f, 0.5f, Vector3(0.6f, 0, 0));
    auto shot = Frame();
    EXPECT_TRUE(Near(shot->GetPixel(26, 32), 255, 0, 255));
    EXPECT_TRUE(Near(shot->GetPixel(38, 32), 255, 0, 255));
    // A second frame over the same scene, without which a message repeated on each frame would
    // still count as one.
    Frame();
    const std::string odd =
        "[SceneRenderer] material 'Odd' from bundle 'm-xx-01': shader 'Custom/Never Heard Of' "
        "is not one the renderer draws: drawn in the error colour";
    EXPECT_EQ(log_.Count(odd), 1u) << "once, over two frames";
    EXPECT_EQ(
        log_.Count("[SceneRenderer] material 'Odd' from bundle 'm-xx-01' (shader 'Custom/Never Heard Of'): "
                   "the renderer reads no property '_Sparkle'"),
        1u);
    EXPECT_TRUE(log_.ContainsSubstring("shader 'Hidden/InternalErrorShader' is not one the renderer draws"));
}

TEST_F(RenderPixelTest, LayersOutsideTheCullingMaskAndDisabledRenderersAreNotDrawn) {
    auto* camera = MakeCamera();
    // All bits set but bit 9, so only objects on layer 9 are left out.
    camera->cullingMask = ~(1 << 9);
    MakeQuad("Hidden", Mat("Mobile/Unlit (Supports Lightmap)", Color::red()), 5.0f, 0.5f,
             Vector3(-0.6f, 0, 0))
        ->SetLayer(9);
    MakeQuad("Off", Mat("Mobile/Unlit (Supports Lightmap)", Color::red()), 5.0f, 0.5f, Vector3(0.6f, 0, 0))
        ->GetComponent<engine::MeshRenderer>()
        ->SetEnabled(false);
    // Only 0.1 / 5 * 55.4, about one pixel, to each side of the centre, so this visible quad
    // cannot colour the samples at columns 26 and 38.
    auto* seen = MakeQuad("Seen", Mat("Mobile/Unlit (Supports Lightmap)", Color::red()), 5.0f, 0.2f);
    auto* behind = MakeQuad("Behind", Mat("Mobile/Unlit (Supports Lightmap)", Color::red()), -5.0f, 0.2f);
    auto shot = Frame();
    EXPECT_TRUE(Near(shot->GetPixel(26, 32), 0, 0, 0));
    EXPECT_TRUE(Near(shot->GetPixel(38, 32), 0, 0, 0));
    EXPECT_GE(renderer_->stats().renderersCulled, 1);
    // Frame() called the renderer directly; the flags are read only after a player frame has
    // followed.
    player().RunFrames(1);  // visibility is the frame's
    EXPECT_TRUE(seen->GetComponent<engine::MeshRenderer>()->isVisible);
    EXPECT_FALSE(behind->GetComponent<engine::MeshRenderer>()->isVisible) << "behind the camera";
}

// Both callbacks raise one counter, so 0 means neither ever came and 1 means a single change with
// no flicker back and forth.
struct VisibilityCounter : engine::MonoBehaviour {
    int calls = 0;
    void OnBecameVisible() override { ++calls; }
    void OnBecameInvisible() override { ++calls; }
};

TEST_F(RenderPixelTest, AnObjectOnALayerTheCameraSkipsGetsNoVisibilityCallWhileFramesAreDrawn) {
    MakeCamera()->cullingMask = ~(1 << 9);
    auto* skipped = MakeQuad("Skipped", Mat("Mobile/Unlit (Supports Lightmap)", Color::red()), 5.0f, 0.5f);
    skipped->SetLayer(9);
    auto* skippedCount = skipped->AddComponent<VisibilityCounter>();
    auto* seenCount = MakeQuad("Seen", Mat("Mobile/Unlit (Supports Lightmap)", Color::red()), 5.0f, 0.2f)
                          ->AddComponent<VisibilityCounter>();
    // Draws inside the player's own Render phase, so visibility is worked out along with the
    // frames. The hook uses renderer_ when it runs, so no frame may run once TearDown has reset
    // it.
    player().AddFrameHook(
        engine::FramePhase::Render, [this] { renderer_->RenderFrame(); }, "renderer");
    player().RunFrames(10);
    EXPECT_EQ(skippedCount->calls, 0);
    // One call over ten frames: becoming visible is reported on the change, not again on each
    // frame that draws the object.
    EXPECT_EQ(seenCount->calls, 1);
    // Guards against an empty pass: without any drawing, the zero count above would prove nothing.
    EXPECT_GT(renderer_->stats().drawCalls, 0);
}

TEST_F(RenderPixelTest, PropertyBlocksAndInstanceMaterialsChangeOneRendererOnly) {
    MakeCamera();
    auto shared = Mat("Mobile/Unlit (Supports Lightmap)", Color::red());
    auto* left = MakeQuad("Left", shared, 5.0f, 0.5f, Vector3(-0.6f, 0, 0));
    auto* right = MakeQuad("Right", shared, 5.0f, 0.5f, Vector3(0.6f, 0, 0));
    // The block overrides the colour for the left renderer alone; the right one holds the same
    // material object and must stay red.
    engine::MaterialPropertyBlock block;
    block.SetColor("_Color", Color::green());
    left->GetComponent<engine::MeshRenderer>()->SetPropertyBlock(block);
    auto shot = Frame();
    EXPECT_TRUE(Near(shot->GetPixel(26, 32), 0, 255, 0));
    EXPECT_TRUE(Near(shot->GetPixel(38, 32), 255, 0, 0));
    // material() gives this renderer an instance of its own, so the blue does not reach the shared
    // material, as the last check confirms.
    right->GetComponent<engine::MeshRenderer>()->material()->SetColor(Color::blue());
    shot = Frame();
    EXPECT_TRUE(Near(shot->GetPixel(38, 32), 0, 0, 255));
    EXPECT_TRUE(Near(shared->color(), 255, 0, 0)) << "the shared material is untouched";
}

TEST_F(RenderPixelTest, ACameraRendersIntoItsTargetTextureAndReadPixelsBringsItBack) {
    auto* camera = MakeCamera(Color(0, 1, 0, 1));
    auto target = std::make_shared<engine::RenderTexture>(32, 16);
    camera->targetTexture = target;
    camera->enabled();
    MakeQuad("Red", Mat("Mobile/Unlit (Supports Lightmap)", Color::red()), 5.0f);
    // Renders this one camera directly, without Frame(), since the result is wanted in the texture
    // and not on the screen.
    camera->Render();
    // ReadPixels takes its source from the active render texture, so the target has to be made
    // active before the copy.
    engine::RenderTexture::SetActive(target.get());
    engine::Texture2D copy(32, 16);
    ASSERT_TRUE(copy.ReadPixels(0, 0, 32, 16, 0, 0));
    // The active texture is set as a raw pointer, so it is cleared before the test's shared
    // pointers let the target go.
    engine::RenderTexture::SetActive(nullptr);
    EXPECT_TRUE(Near(copy.GetPixel(16, 8), 255, 0, 0));
    // In a 16 pixel high target the focal length is 8 / tan(30), about 13.9 pixels, so the quad
    // reaches just 1.4 pixels from (16, 8).
    EXPECT_TRUE(Near(copy.GetPixel(1, 1), 0, 255, 0));
    EXPECT_FALSE(copy.ReadPixels(0, 0, 64, 64, 0, 0)) << "a rectangle outside either image is refused";
}

TEST_F(RenderPixelTest, CamerasDrawInDepthOrderAndDepthOnlyClearsKeepThePicture) {
    auto* back = MakeCamera(Color(0, 0, 1, 1));
    // The lower depth draws first, and this camera sees layer 8 only.
    back->depth = -1;
    back->cullingMask = 1 << 8;
    auto* front = MakeCamera();
    front->depth = 1;
    // Clears depth but not colour: a solid colour clear here would wipe out the blue and green
    // that the first camera left.
    front->clearFlags = engine::CameraClearFlags::Depth;
    front->cullingMask = 1 << 0;
    MakeQuad("Front", Mat("Mobile/Unlit (Supports Lightmap)", Color::red()), 5.0f, 0.5f);
    // Both quads stand at z = 5, so it is the order of the cameras, not distance, that puts red on
    // top.
    MakeQuad("Back", Mat("Mobile/Unlit (Supports Lightmap)", Color::green()), 5.0f, 2.0f)->SetLayer(8);
    auto shot = Frame();
    EXPECT_TRUE(Near(shot->GetPixel(32, 32), 255, 0, 0)) << "the later camera draws over the earlier one";
    // Eight pixels from the centre: outside the red quad, which reaches 2.8, and inside the green
    // one, which reaches 11.
    EXPECT_TRUE(Near(shot->GetPixel(32, 24), 0, 255, 0)) << "what the earlier one drew stays";
    EXPECT_TRUE(Near(shot->GetPixel(1, 1), 0, 0, 255));
}

}  // namespace

namespace {

TEST_F(RenderPixelTest, SkinnedMeshesFollowTheirBones) {
    MakeCamera();
    // A copy of the unit quad, so that the weights and bind poses are set on this test's mesh
    // alone.
    auto mesh = std::make_shared<engine::Mesh>(*engine::Mesh::UnitQuad());
    // The test relies on a default BoneWeight giving full influence to bone 0; the loop below then
    // only has to change the index.
    mesh->boneWeights.assign(mesh->vertices.size(), engine::BoneWeight{});
    // Left vertices on bone 0, right ones on bone 1; bind poses at the origin.
    for (std::size_t i = 0; i < mesh->vertices.size(); ++i) {
        if (mesh->vertices[i].x > 0) mesh->boneWeights[i].boneIndex0 = 1;
    }
    mesh->bindposes = {engine::Matrix4x4::identity(), engine::Matrix4x4::identity()};
    auto* root = engine::GameObject::Create("Skinned");
    auto* left = engine::GameObject::Create("Left", root->transform());
    auto* right = engine::GameObject::Create("Right", root->transform());
    auto* skin = root->AddComponent<engine::SkinnedMeshRenderer>();
    skin->sharedMesh = mesh;
    skin->bones = {engine::Ref<engine::Transform>(left->transform()),
                   engine::Ref<engine::Transform>(right->transform())};
    skin->SetSharedMaterial(Mat("Mobile/Unlit (Supports Lightmap)", Color::red()));
    left->transform()->SetPosition(Vector3(0, 0, 5));
    right->transform()->SetPosition(Vector3(0, 0, 5));
    auto shot = Frame();
    EXPECT_TRUE(Near(shot->GetPixel(32, 32), 255, 0, 0));
    // With both bones at z = 5 the quad keeps its shape and ends near column 37.
    EXPECT_TRUE(Near(shot->GetPixel(44, 32), 0, 0, 0));
    // The right vertices move to x = 0.5 + 1.5 = 2, column 54, while the left ones stay near
    // column 26, so the quad stretches over column 44.
    right->transform()->SetPosition(Vector3(1.5f, 0, 5));  // the right edge follows its bone
    shot = Frame();
    EXPECT_TRUE(Near(shot->GetPixel(44, 32), 255, 0, 0)) << "stretched to the right bone";
    EXPECT_TRUE(Near(shot->GetPixel(24, 32), 0, 0, 0)) << "the left edge stayed";
}

}  // namespace

namespace {

// A vertical strip bent at its middle joint, skinned on the GPU by every program that draws meshes: its
// upper half lands where the joint's rotation puts it, and the picture matches the CPU path's.
TEST_F(RenderPixelTest, AStripBentByItsJointDrawsWhereTheJointPutsItOnTheGpuAsOnTheCpu) {
    auto mesh = std::make_shared<engine::Mesh>("Strip");
    // Rows at y = -1, 0, 1: the lower on the root, the middle shared half and half, the upper on the joint.
    for (float y : {-1.0f, 0.0f, 1.0f}) {
        for (float x : {-0.2f, 0.2f}) {
            mesh->vertices.push_back({x, y, 0});
            mesh->normals.push_back({0, 0, -1});
            engine::BoneWeight w;
            if (y > 0) w.boneIndex0 = 1;
            // Four bone indices come first, then their four weights: bones 0 and 1 at one half
            // each.
            if (y == 0) w = {0, 1, 0, 0, 0.5f, 0.5f, 0, 0};
            mesh->boneWeights.push_back(w);
        }
    }
    // Vertices run left, right in each row from the bottom up, and every triangle is wound
    // clockwise as the camera sees it, so none is culled.
    mesh->SetTriangles({0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3});
    mesh->RecalculateBounds();
    // Both joints at the strip's origin at bind time (the middle row): identity bind poses.
    mesh->bindposes = {engine::Matrix4x4::identity(), engine::Matrix4x4::identity()};

    MakeCamera();
    auto* root = engine::GameObject::Create("Skinned");
    root->transform()->SetPosition(Vector3(0, 0, 5));
    auto* joint = engine::GameObject::Create("Joint", root->transform());
    auto* skin = root->AddComponent<engine::SkinnedMeshRenderer>();
    skin->sharedMesh = mesh;
    skin->bones = {engine::Ref<engine::Transform>(root->transform()),
                   engine::Ref<engine::Transform>(joint->transform())};
    // A quarter turn about Z swings the upper half to the left: the point (0, 0.7) goes to (-0.7,
    // 0).
    joint->transform()->SetLocalRotation(engine::Quaternion::Euler(0, 0, 90));
    const Vector3 tip = joint->transform()->localToWorldMatrix().MultiplyPoint3x4(Vector3(0, 0.7f, 0));
    // The tip by the joint's own pose, through the camera's pinhole (60 degrees, 64 pixels).
    const float f = 32.0f / std::tan(30.0f * engine::Mathf::Deg2Rad);
    // Here 32 - 0.7 / 5 * 55.4 = 24.2 rounds to column 24, and ty stays 32. Screen rows grow
    // downwards, hence the minus sign for y.
    const int tx = static_cast<int>(std::lround(32 + tip.x / tip.z * f));
    const int ty = static_cast<int>(std::lround(32 - tip.y / tip.z * f));
    ASSERT_GT(std::abs(tx - 32), 5) << "the joint swings the tip sideways";

    const struct {
        const char* shader;
        bool lambert;
    } rows[] = {{"Mobile/Unlit (Supports Lightmap)", false}, {"Standard", false}, {"Standard", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.shader) + (row.lambert ? " (Lambert)" : ""));
        std::shared_ptr<engine::Texture2D> shots[2];
        skin->SetSharedMaterial(Mat(row.shader, Color::red()));
        for (int cpu = 0; cpu < 2; ++cpu) {
            // Options are fixed when a renderer is built, so each variant gets a new one. Plain
            // assignment would build the new renderer before destroying the old, so the old one is
            // released first.
            renderer_.reset();
            engine::render::RenderOptions options;
            options.lambert = row.lambert;
            options.cpuSkinning = cpu == 1;
            renderer_ = std::make_unique<engine::render::SceneRenderer>(*device_, options);
            ASSERT_TRUE(renderer_->valid()) << renderer_->error();
            renderer_->Install();
            shots[cpu] = Frame();
            // Shows which path really drew the shot; without it a silent fallback would compare
            // the CPU picture with itself.
            EXPECT_EQ(renderer_->stats().skinnedOnGpu, cpu ? 0 : 1);
        }
        EXPECT_GT(shots[0]->GetPixel(tx, ty).r, 100) << "the bent half at the joint's tip";
        // Row 24 is y = 0.72 at z = 5, where the strip would be if its joint were ignored.
        EXPECT_TRUE(Near(shots[0]->GetPixel(32, 24), 0, 0, 0)) << "nothing where the unbent half was";
        EXPECT_GT(shots[0]->GetPixel(32, 40).r, 100) << "the lower half stays";
        int differing = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const Color32 a = shots[0]->GetPixel(x, y), b = shots[1]->GetPixel(x, y);
                // The channel differences are summed, so a pixel may be off by 8 in each channel
                // and still count as equal.
                if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24) ++differing;
            }
        }
        EXPECT_LE(differing, 6) << "the GPU's picture is the CPU's, but for edge pixels";
    }

    // What the GPU path cannot serve falls back to the CPU, drawn the same: a morphing skin, and a skin with
    // more joints than a program holds (1000).
    renderer_.reset();
    renderer_ = std::make_unique<engine::render::SceneRenderer>(*device_);
    renderer_->Install();
    auto morphing = std::make_shared<engine::Mesh>(*mesh);
    // One blend shape whose deltas are all zero: the skin counts as morphing, yet its vertices
    // stay put and the same pixels can be checked.
    morphing->blendShapes.push_back({"Still", std::vector<Vector3>(mesh->vertices.size()), {}});
    auto crowded = std::make_shared<engine::Mesh>(*mesh);
    // Vertices still refer to joints 0 and 1 only, so the added identity poses raise the joint
    // count without changing the shape.
    crowded->bindposes.resize(1000, engine::Matrix4x4::identity());
    const std::vector<engine::Ref<engine::Transform>> twoBones = skin->bones;
    for (const auto& variant : {morphing, crowded}) {
        skin->sharedMesh = variant;
        skin->blendShapeWeights = {1.0f};
        skin->bones = twoBones;
        // Keeps one bone for each bind pose; the list restarts from the two real bones, and the
        // rest is filled with the root.
        skin->bones.resize(variant->bindposes.size(), engine::Ref<engine::Transform>(root->transform()));
        const auto shot = Frame();
        EXPECT_EQ(renderer_->stats().skinnedOnCpu, 1);
        EXPECT_EQ(renderer_->stats().skinnedOnGpu, 0);
        EXPECT_GT(shot->GetPixel(tx, ty).r, 100) << "bent on the CPU too";
        EXPECT_TRUE(Near(shot->GetPixel(32, 24), 0, 0, 0));
    }
}

}  // namespace

namespace {

// The shadow pass skins as well: a quad whose one joint carries it from the renderer's origin to in front of
// the camera casts its shadow from there.
TEST_F(RenderPixelTest, ASkinnedCasterCastsItsShadowFromWhereItsJointPutsIt) {
    MakeCamera(Color(0.5f, 0.5f, 0.5f, 1));
    auto* sun = engine::GameObject::Create("Sun");
    sun->transform()->SetRotation(engine::Quaternion::Euler(0, 45, 0));  // shines along +X+Z
    auto* light = sun->AddComponent<engine::Light>();
    light->type = engine::LightType::Directional;
    light->shadows = engine::LightShadows::Hard;
    auto mesh = engine::Mesh::UnitQuad();
    mesh->boneWeights.assign(mesh->vertices.size(), engine::BoneWeight{});
    mesh->bindposes = {engine::Matrix4x4::identity()};
    auto* root = engine::GameObject::Create("Skinned");
    auto* joint = engine::GameObject::Create("Joint", root->transform());
    // The root stays at the origin, so a shadow pass that ignored the joint would cast from around
    // the camera instead.
    joint->transform()->SetLocalPosition(Vector3(-1, 0, 4));
    auto* skin = root->AddComponent<engine::SkinnedMeshRenderer>();
    skin->sharedMesh = mesh;
    skin->bones = {engine::Ref<engine::Transform>(joint->transform())};
    skin->SetSharedMaterial(Mat("Standard", Color::white()));
    MakeQuad("Catcher", Mat("KADRO/AR/ARShadow_Fixed", Color::white()), 6.0f, 8.0f);
    auto shot = Frame();
    // Stops here if the CPU skinned the mesh, since the shadow would then say nothing about
    // skinning on the GPU.
    ASSERT_EQ(renderer_->stats().skinnedOnGpu, 1);
    // As the plain caster at (-1, 0, 4) does: the shadow falls at world x = +1 on the catcher at z = 6.
    const Color32 shadowed = shot->GetPixel(41, 32), lit = shot->GetPixel(54, 32);
    EXPECT_TRUE(Near(lit, 128, 128, 128, 4));
    EXPECT_LT(shadowed.r, lit.r / 2) << "the skinned caster's shadow";
}

}  // namespace
