// A skinned, animated glTF model as tools write it: its animations become clips the Animator plays
// (the first one looping unless told otherwise, the others by name), with STEP, LINEAR and CUBICSPLINE
// keys; joints land where the same pose computed by hand in glTF's own space puts them; skinned
// vertices follow their joints; events in an animation's extras reach the content's behaviours.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "engine/Engine.h"
#include "engine/animation/Animator.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/ModelPack.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/json/Json.h"
#include "engine/rendering/SkinnedMeshRenderer.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/GltfBytes.h"

namespace {

using engine::AssetBundle;
using engine::GameObject;
using engine::Json;
using engine::Vector3;
using testing_support::Put;

constexpr float kHalf = 0.70710678f;  // sin 45 = cos 45

// Rig (root) -> Shoulder (joint 0) -> Hand (joint 1, at (0, 1, 0.5)); Body carries a triangle bound to
// the hand. "Wave" turns the shoulder 90 degrees about +z in one second (LINEAR); "Hop" lifts it on a
// cubic spline and doubles its scale after 0.25 s (STEP).
std::string RigModel() {
    std::string bin;
    auto view = [&](std::size_t start) {
        return Json{{"buffer", 0}, {"byteOffset", start}, {"byteLength", bin.size() - start}};
    };
    Json views = Json::array();
    std::size_t at = bin.size();
    Put<float>(bin, {0, 1, 0.5f, 0.1f, 1, 0.5f, 0, 1.1f, 0.5f});  // 0 positions
    views.push_back(view(at));
    at = bin.size();
    Put<std::uint8_t>(bin, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});  // 1 joints
    views.push_back(view(at));
    at = bin.size();
    Put<float>(bin, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});  // 2 weights
    views.push_back(view(at));
    at = bin.size();
    // 3 inverse bind matrices (column-major): identity, and the hand's rest pose undone.
    Put<float>(bin, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    Put<float>(bin, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, -0.5f, 1});
    views.push_back(view(at));
    at = bin.size();
    Put<float>(bin, {0, 1});  // 4 times
    views.push_back(view(at));
    at = bin.size();
    Put<float>(bin, {0, 0, 0, 1, 0, 0, kHalf, kHalf});  // 5 rotations
    views.push_back(view(at));
    at = bin.size();
    // 6 cubic translations: (in, value, out) per key.
    Put<float>(bin, {0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
    views.push_back(view(at));
    at = bin.size();
    Put<float>(bin, {0, 0.25f});  // 7 step times
    views.push_back(view(at));
    at = bin.size();
    Put<float>(bin, {1, 1, 1, 2, 2, 2});  // 8 step scales
    views.push_back(view(at));
    auto accessor = [](int v, int componentType, int count, const char* type) {
        return Json{{"bufferView", v}, {"componentType", componentType}, {"count", count}, {"type", type}};
    };
    Json gltf = {
        {"asset", {{"version", "2.0"}}},
        {"scenes", Json::array({{{"nodes", {3}}}})},
        {"nodes", Json::array({{{"name", "Shoulder"}, {"children", {1}}},
                               {{"name", "Hand"}, {"translation", {0, 1, 0.5}}},
                               {{"name", "Body"}, {"mesh", 0}, {"skin", 0}},
                               {{"name", "Rig"}, {"children", {0, 2}}}})},
        {"meshes",
         Json::array(
             {{{"primitives",
                Json::array({{{"attributes", {{"POSITION", 0}, {"JOINTS_0", 1}, {"WEIGHTS_0", 2}}}}})}}})},
        {"skins", Json::array({{{"joints", {0, 1}}, {"inverseBindMatrices", 3}}})},
        {"accessors", Json::array({accessor(0, 5126, 3, "VEC3"), accessor(1, 5121, 3, "VEC4"),
                                   accessor(2, 5126, 3, "VEC4"), accessor(3, 5126, 2, "MAT4"),
                                   accessor(4, 5126, 2, "SCALAR"), accessor(5, 5126, 2, "VEC4"),
                                   accessor(6, 5126, 6, "VEC3"), accessor(7, 5126, 2, "SCALAR"),
                                   accessor(8, 5126, 2, "VEC3")})},
        {"animations",
         Json::array(
             {{{"name", "Wave"},
               {"samplers", Json::array({{{"input", 4}, {"output", 5}, {"interpolation", "LINEAR"}}})},
               {"channels", Json::array({{{"sampler", 0}, {"target", {{"node", 0}, {"path", "rotation"}}}}})},
               {"extras", {{"events", Json::array({{{"time", 0.5}, {"functionName", "Ping"}}})}}}},
              {{"name", "Hop"},
               {"samplers", Json::array({{{"input", 4}, {"output", 6}, {"interpolation", "CUBICSPLINE"}},
                                         {{"input", 7}, {"output", 8}, {"interpolation", "STEP"}}})},
               {"channels",
                Json::array({{{"sampler", 0}, {"target", {{"node", 0}, {"path", "translation"}}}},
                             {{"sampler", 1}, {"target", {{"node", 0}, {"path", "scale"}}}}})}}})},
        {"bufferViews", views},
        {"buffers", Json::array({{{"byteLength", bin.size()}, {"uri", testing_support::DataUri(bin)}}})}};
    std::string error;
    auto glb = engine::PackModel(gltf.dump(), {}, &error);
    EXPECT_TRUE(glb) << error;
    return glb.value_or("");
}

struct Pinger : engine::MonoBehaviour, engine::AnimationEventReceiver {
    int pings = 0;
    bool ReceiveAnimationEvent(std::string_view name) override {
        if (name != "Ping") return false;
        ++pings;
        return true;
    }
};

// The hand in the engine's space, posed by hand in glTF's: the shoulder turned by angle about +z, lifted
// by lift and scaled by scale, the hand at (0, 1, 0.5) under it; then z mirrored.
Vector3 HandByHand(float angle, float lift, float scale) {
    const float x = -std::sin(angle) * scale, y = std::cos(angle) * scale + lift, z = 0.5f * scale;
    return Vector3(x, y, -z);
}

void ExpectNear(const Vector3& got, const Vector3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

class GltfAnimationTest : public testing_support::EngineTest {};

TEST_F(GltfAnimationTest, TheFirstClipLoopsAndJointsLandWhereTheHandPoseSays) {
    std::string error;
    auto bundle =
        AssetBundle::LoadFromMemory(RigModel(), AssetBundle::DefaultComponentRegistry(), &error, "rig");
    ASSERT_TRUE(bundle) << error;
    ASSERT_EQ(bundle->GetAllAssetNames(), std::vector<std::string>{"Rig"});
    GameObject* rig = engine::Instantiate(bundle->LoadAsset("Rig"));
    auto* animator = rig->GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    auto* pinger = rig->AddComponent<Pinger>();
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo().name, "Wave");
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().loop);
    engine::Transform* hand = rig->transform()->Find("Shoulder/Hand");
    ASSERT_NE(hand, nullptr);

    player().RunFor(0.25);
    ExpectNear(hand->position(), HandByHand(0.25f * 1.5707963f, 0, 1));
    EXPECT_EQ(pinger->pings, 0);
    player().RunFor(0.5);  // t = 0.75, past the event at 0.5
    ExpectNear(hand->position(), HandByHand(0.75f * 1.5707963f, 0, 1));
    EXPECT_EQ(pinger->pings, 1);
    player().RunFor(0.5);  // t = 1.25: looped round to 0.25, and the event is still to come
    ExpectNear(hand->position(), HandByHand(0.25f * 1.5707963f, 0, 1));
    EXPECT_EQ(pinger->pings, 1);

    // The skinned vertex bound to the hand sits where the hand's pose takes it.
    auto* body = rig->GetComponentInChildren<engine::SkinnedMeshRenderer>();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->bones.size(), 2u);
    EXPECT_EQ(body->bones[1].get(), hand);
    const auto& mesh = *body->sharedMesh;
    ASSERT_EQ(mesh.bindposes.size(), 2u);
    const Vector3 skinned =
        (hand->localToWorldMatrix() * mesh.bindposes[1]).MultiplyPoint3x4(mesh.vertices[0]);
    ExpectNear(skinned, hand->position());

    // The other clip by name: a cubic-spline lift and a step in scale.
    animator->Play("Hop");
    animator->SetPlaybackTime(0.5f);
    // Hermite at t = 0.5 with out-tangent 2 at the start and value 1 at the end: 0.125 * 2 + 0.5 = 0.75.
    ExpectNear(hand->position(), HandByHand(0.25f * 1.5707963f, 0.75f, 2));
    animator->SetPlaybackTime(0.2f);
    const float t = 0.2f, h10 = t * t * t - 2 * t * t + t, h01 = -2 * t * t * t + 3 * t * t;
    ExpectNear(hand->position(), HandByHand(0.25f * 1.5707963f, h10 * 2 + h01, 1));
}

TEST_F(GltfAnimationTest, BadAnimationsAndSkinsAreRefusedByName) {
    const std::string glb = RigModel();
    std::uint32_t length = 0;
    std::memcpy(&length, glb.data() + 12, 4);
    const Json good = Json::parse(glb.substr(20, length));
    const std::string rest = glb.substr(20 + length);
    auto withJson = [&](const Json& gltf) {
        std::string json = gltf.dump();
        while (json.size() % 4 != 0) json += ' ';
        std::string out = "glTF";
        Put<std::uint32_t>(out, {2, static_cast<std::uint32_t>(20 + json.size() + rest.size()),
                                 static_cast<std::uint32_t>(json.size()), 0x4E4F534Au});
        return out + json + rest;
    };
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"joint index past the skin", [](Json& g) { g["skins"][0]["joints"] = {0}; },
         "joint index 1 past skin 0's 1 joints"},
        {"joint outside the scene",
         [](Json& g) {
             g["skins"][0]["joints"] = {0, 5};
         },
         "skin 0: joint node 5 is not in the scene"},
        {"times going backwards", [](Json& g) { g["animations"][0]["samplers"][0]["input"] = 6; },
         "animation 0 'Wave' channel 0"},
        {"an unknown interpolation",
         [](Json& g) { g["animations"][0]["samplers"][0]["interpolation"] = "SMOOTH"; },
         "unknown interpolation 'SMOOTH'"},
        {"too few values", [](Json& g) { g["animations"][1]["samplers"][1]["output"] = 4; },
         "animation 1 'Hop' channel 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json gltf = good;
        c.change(gltf);
        std::string error;
        EXPECT_FALSE(AssetBundle::LoadFromMemory(withJson(gltf), &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

}  // namespace
