// The physically based Standard family on small scenes: lighting by side, normal maps, cut-outs, sRGB,
// mipmaps, vertex colours, double-sided faces and the light estimated from the camera picture.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Quaternion.h"
#include "engine/render/RenderFixture.h"
#include "engine/render/StandardMaterial.h"
#include "engine/rendering/CameraBackground.h"
#include "engine/rendering/Light.h"

namespace {

using engine::Color;
using engine::Color32;
using engine::Vector3;
using render_test::Near;

// Checks physically based shading on simple shapes, mostly by comparing two regions or two renders
// instead of fixed colours. Sphere() and Filled() build the meshes and textures in code,
// MakeLight() adds a sun, and the inherited MakeQuad() and Frame() place the objects and read the
// picture back. Many cases put a reference and a variant side by side in one frame, so that both
// get the same light. Others change the light or the camera picture between frames and compare the
// readings.
std::shared_ptr<engine::Mesh> Sphere() {
    auto mesh = std::make_shared<engine::Mesh>("Sphere");
    constexpr int kRings = 24, kSegments = 32;
    for (int j = 0; j <= kRings; ++j) {
        const float theta = 3.14159265f * float(j) / kRings;
        // Runs one step past the last segment, so the seam has two columns of vertices in the same
        // place, with u = 0 and u = 1. That makes 25 * 33 = 825 vertices.
        for (int i = 0; i <= kSegments; ++i) {
            const float phi = 2 * 3.14159265f * float(i) / kSegments;
            const Vector3 n(std::sin(theta) * std::cos(phi), std::cos(theta),
                            std::sin(theta) * std::sin(phi));
            // The unit normal scaled to a radius of 0.5, so that an object's scale is the sphere's
            // diameter.
            mesh->vertices.push_back(n * 0.5f);
            mesh->normals.push_back(n);
            mesh->uv.emplace_back(float(i) / kSegments, float(j) / kRings);
        }
    }
    std::vector<int> indices;
    for (int j = 0; j < kRings; ++j) {
        for (int i = 0; i < kSegments; ++i) {
            // Each row holds 33 vertices, so the first cell uses a = 0, b = 1, c = 33 and d = 34.
            const int a = j * (kSegments + 1) + i, b = a + 1, c = a + kSegments + 1, d = c + 1;
            // Clockwise as seen from outside, like the quads. At the poles one triangle of each
            // cell has no area, as two of its corners coincide.
            for (int k : {a, b, d, a, d, c}) indices.push_back(k);
        }
    }
    mesh->SetTriangles(std::move(indices));
    mesh->RecalculateBounds();
    return mesh;
}

// Calls the function once per texel with its coordinates, so a pattern can depend on position.
std::shared_ptr<engine::Texture2D> Filled(int w, int h, const std::function<Color32(int, int)>& pixel) {
    auto t = std::make_shared<engine::Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel(x, y, pixel(x, y));
    return t;
}

// An unweighted sum from 0 to 765, so a margin of 60 in the tests means 20 per channel.
int Brightness(Color32 c) {
    return c.r + c.g + c.b;
}

class StandardFamilyTest : public render_test::RenderTest {
protected:
    // A directional light travelling along `direction`.
    engine::Light* MakeLight(const Vector3& direction, float intensity = 1) {
        auto* go = engine::GameObject::Create("Sun");
        // Turns the object's forward axis along the direction, whose length sets nothing:
        // brightness comes from the intensity alone.
        go->transform()->SetRotation(engine::Quaternion::LookRotation(direction));
        auto* light = go->AddComponent<engine::Light>();
        light->type = engine::LightType::Directional;
        light->intensity = intensity;
        return light;
    }
};

TEST_F(StandardFamilyTest, AMetallicSphereLitFromOneSideIsBrighterOnThatSide) {
    MakeCamera();
    MakeLight(Vector3(1, 0, 0.3f));  // from the left, slightly from the camera
    auto metal = Mat("Standard", Color(0.9f, 0.85f, 0.7f, 1));
    metal->SetFloat("_Metallic", 1);
    metal->SetFloat("_Glossiness", 0.6f);
    auto* ball = MakeQuad("Ball", metal, 3.0f, 2.0f);
    // Replaces the mesh on this filter only. At scale 2 the ball has radius 1 and reaches about 20
    // pixels from the centre, so columns 22 and 42 both lie on it.
    ball->GetComponent<engine::MeshFilter>()->sharedMesh = Sphere();
    auto shot = Frame();
    const Color32 left = shot->GetPixel(22, 32), right = shot->GetPixel(42, 32);
    EXPECT_GT(Brightness(left), Brightness(right) + 60)
        << "lit side " << Brightness(left) << ", far side " << Brightness(right);
    EXPECT_GT(left.r, left.b) << "a metal's reflection takes its base colour";
}

TEST_F(StandardFamilyTest, ANormalMapChangesTheShading) {
    MakeCamera();
    MakeLight(Vector3(1, 0, 1));
    auto flat = Mat("Standard", Color::white());
    MakeQuad("Flat", flat, 3.0f, 1.0f, Vector3(-0.6f, 0, 0));
    auto bumped = Mat("Standard", Color::white());
    // Every normal tilted towards -X in tangent space: towards the light, or away, but not as the flat one.
    bumped->SetTexture("_BumpMap", Filled(8, 8, [](int, int) { return Color32(40, 128, 210, 255); }));
    MakeQuad("Bumped", bumped, 3.0f, 1.0f, Vector3(0.6f, 0, 0));
    auto shot = Frame();
    const Color32 a = shot->GetPixel(20, 32), b = shot->GetPixel(44, 32);
    // The difference is taken as an absolute value because the tilt may brighten or darken the
    // quad; only equal shading is a failure.
    EXPECT_GT(std::abs(Brightness(a) - Brightness(b)), 45) << Brightness(a) << " vs " << Brightness(b);
}

TEST_F(StandardFamilyTest, ACutOutLeavesHolesWhereTheAlphaIsBelowTheCutoff) {
    MakeCamera(Color(0, 0, 1, 1));
    auto cut = Mat("Standard", Color::white());
    cut->SetFloat("_Mode", 1);
    cut->SetFloat("_Cutoff", 0.5f);
    // The left half of the texture is transparent.
    cut->SetTexture("_MainTex",
                    Filled(8, 8, [](int x, int) { return Color32(255, 255, 255, x < 4 ? 0 : 255); }));
    // The quad covers columns 18 to 46. Column 24 falls at u = 0.21, texel 1, with alpha 0, and
    // column 40 at u = 0.79, texel 6, with alpha 255.
    MakeQuad("Cut", cut, 2.0f, 1.0f);
    auto shot = Frame();
    EXPECT_TRUE(Near(shot->GetPixel(24, 32), 0, 0, 255)) << "a hole: the clear colour shows";
    EXPECT_GT(shot->GetPixel(40, 32).r, 200) << "the opaque half is drawn";
}

TEST_F(StandardFamilyTest, SrgbAHalfGreyTextureReadsBackAsHalfGreyAndLightIsAddedInLinear) {
    MakeCamera();
    auto grey = Filled(4, 4, [](int, int) { return Color32(128, 128, 128, 255); });
    auto lit = Mat("Standard", Color::white());
    lit->SetTexture("_MainTex", grey);
    // No gloss, to keep reflections from lifting the grey away from the texture's value.
    lit->SetFloat("_Glossiness", 0);
    MakeQuad("Grey", lit, 2.0f, 0.6f, Vector3(-0.4f, 0, 0));
    auto unlit = Mat("Unlit/Texture", Color::white());
    unlit->SetTexture("_MainTex", grey);
    MakeQuad("Plain", unlit, 2.0f, 0.6f, Vector3(0.4f, 0, 0));
    // No light: the white environment alone.
    auto shot = Frame();
    EXPECT_TRUE(Near(shot->GetPixel(18, 32), 128, 128, 128, 6));
    EXPECT_TRUE(Near(shot->GetPixel(46, 32), 128, 128, 128, 2));

    // Half of the light on it: half the linear light, which sRGB writes as 73% of the full picture's
    // value, not half of it (what shading in sRGB values would give).
    engine::Light* light = MakeLight(Vector3(0, 0, 1), 1.0f);
    light->color = Color(1, 1, 1, 1);
    const int full = Frame()->GetPixel(18, 32).g;
    light->intensity = 0.5f;
    const int half = Frame()->GetPixel(18, 32).g;
    // Stored pixel values are not proportional to light, so both are turned back to linear before
    // dividing.
    const float ratio = float(engine::render::SrgbToLinear(half / 255.0f)) /
                        float(engine::render::SrgbToLinear(full / 255.0f));
    EXPECT_GT(half, full / 2 + 20) << half << " of " << full;
    // Halving the sun gives a ratio of 0.5 only when nothing else lights the quad; the looser
    // bound leaves room for light from the surroundings.
    EXPECT_LT(ratio, 0.85f) << "the light was halved";
}

TEST_F(StandardFamilyTest, MipmapsAverageAFineCheckerFarAwayAndVertexColoursTint) {
    MakeCamera();
    auto checker = Filled(256, 256, [](int x, int y) {
        // Neighbouring texels alternate between black and white, so a single unfiltered sample
        // would be 0 or 255 and never the mean.
        const std::uint8_t v = ((x + y) & 1) ? 255 : 0;
        return Color32(v, v, v, 255);
    });
    auto far = Mat("Unlit/Texture", Color::white());
    far->SetTexture("_MainTex", checker);
    MakeQuad("Far", far, 4.0f, 1.0f, Vector3(-1.0f, 0, 0));
    auto tinted = Mat("Standard", Color::white());
    auto* quad = MakeQuad("Tinted", tinted, 4.0f, 1.0f, Vector3(1.0f, 0, 0));
    auto mesh = std::make_shared<engine::Mesh>(*engine::Mesh::UnitQuad());
    mesh->colors = {Color(1, 0, 0, 1), Color(1, 0, 0, 1), Color(1, 0, 0, 1), Color(1, 0, 0, 1)};
    quad->GetComponent<engine::MeshFilter>()->sharedMesh = mesh;
    auto shot = Frame();
    const Color32 grey = shot->GetPixel(18, 32);
    // The mean is of the stored values. Averaging in linear light would read back as about 188,
    // outside this tolerance.
    EXPECT_TRUE(Near(grey, 128, 128, 128, 24)) << "256 texels on about 16 pixels: their mean";
    const Color32 red = shot->GetPixel(46, 32);
    EXPECT_GT(red.r, 200);
    EXPECT_GT(red.r, red.g + 120) << "red vertices: red, with only the environment's reflection on top";
}

TEST_F(StandardFamilyTest, DoubleSidedFacesShowTheirBackOthersAreCulled) {
    MakeCamera();
    auto once = Mat("Standard", Color::white());
    auto both = Mat("Standard", Color::white());
    both->SetFloat("_Cull", 0);
    for (auto [name, material, x] : {std::tuple{"Once", once, -0.6f}, std::tuple{"Both", both, 0.6f}}) {
        auto* q = MakeQuad(name, material, 3.0f, 1.0f, Vector3(x, 0, 0));
        // Turns the quad in place about its centre, so it still covers the sampled column.
        q->transform()->SetRotation(engine::Quaternion::Euler(0, 180, 0));  // its back to the camera
    }
    auto shot = Frame();
    EXPECT_TRUE(Near(shot->GetPixel(20, 32), 0, 0, 0)) << "culled";
    EXPECT_GT(shot->GetPixel(44, 32).r, 150) << "drawn from behind";
}

TEST_F(StandardFamilyTest, TheSameContentIsDarkerOverADarkCameraPictureAndBrighterOverABrightOne) {
    auto* camera = MakeCamera();
    MakeLight(Vector3(0, -0.5f, 1));
    auto* bg = camera->gameObject()->AddComponent<engine::CameraBackground>();
    MakeQuad("Exhibit", Mat("Standard", Color(0.8f, 0.8f, 0.8f, 1)), 2.0f, 0.5f);
    // Renders five frames over an even picture and returns the last one's centre. The pixel buffer
    // lives until the lambda returns, past the last render that could use it.
    auto over = [&](std::uint8_t level) {
        std::vector<std::uint8_t> picture(32 * 24 * 3, level);
        bg->SetFrame(picture.data(), 32, 24, level);
        renderer_->RenderFrame();  // the estimate follows the picture within a few frames
        renderer_->RenderFrame();
        renderer_->RenderFrame();
        renderer_->RenderFrame();
        return Brightness(Frame()->GetPixel(32, 32));
    };
    // The three run from left to right on one renderer, so each level starts from the estimate the
    // previous one left, which the extra frames give time to settle.
    const int dim = over(25), room = over(118), bright = over(220);
    // The sun and the material stay the same throughout, so only the camera picture can account
    // for the difference.
    EXPECT_LT(dim + 100, room) << "a dim room: " << dim << ", a lit one: " << room;
    EXPECT_LT(room + 60, bright) << bright;
}

}  // namespace
