// Components made from content descriptions.

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/Renderer.h"
#include "engine/ui/Canvas.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::ComponentContext;
using engine::ComponentRegistry;
using engine::GameObject;
using engine::Json;
using testing_support::EngineTest;

// Builds a small tree and a context whose lookups answer by index, so that a test can pass a JSON
// description straight to the registry. Indexes 0, 1 and 2 stand for the root, the camera node and
// the panel. Material 0 and clip 0 are the only assets the lookups find; another index gives null,
// which the error cases rely on.
class ComponentRegistryTest : public EngineTest {
protected:
    ComponentRegistryTest() {
        engine::RegisterEngineComponentTypes(registry);
        root = GameObject::CreateDetached("Content");
        // The position in this list is the index that the JSON uses, so reordering it would change
        // what "worldCamera": 1 or "target": 2 means in the tests below. These are borrowed
        // pointers; the detached root itself is owned by the unique_ptr.
        nodes = {root.get(), GameObject::Create("Camera", root->transform()),
                 GameObject::Create("Panel", root->transform())};
        // The lookups capture this and read the members when called, so they see the tree and
        // assets as they are at that moment. An index past the end, such as 42 with three nodes,
        // gives null instead of reading outside the vector.
        context.node = [this](int i) { return i < static_cast<int>(nodes.size()) ? nodes[i] : nullptr; };
        context.material = [this](int i) { return i == 0 ? bundleMaterial : nullptr; };
        context.audioClip = [this](int i) { return i == 0 ? clip : nullptr; };
    }
    // The context is passed as it stands at each call, so a test that sets context.links has to do
    // so before it creates anything.
    engine::ComponentResult Create(GameObject* go, const char* json) {
        return registry.Create(*go, Json::parse(json), context);
    }

    ComponentRegistry registry;
    std::unique_ptr<GameObject> root;
    std::vector<GameObject*> nodes;
    ComponentContext context;
    // Held here as well as handed out, so a test can check that a component received this very
    // object and not an equal copy.
    std::shared_ptr<engine::Material> bundleMaterial = std::make_shared<engine::Material>("Standard", "Body");
    std::shared_ptr<engine::AudioClip> clip = std::make_shared<engine::AudioClip>("loop", 3.0f);
};

TEST_F(ComponentRegistryTest, CreatesComponentsWithTheirFields) {
    auto box = Create(root.get(), R"({"type": "BoxCollider", "center": [0, 0.5, 0], "size": [2, 1, 1],
                                      "isTrigger": true, "enabled": false})");
    // ASSERT leaves the test on failure, which keeps the lines below from using a component that
    // was never made. The streamed error says why creation failed.
    ASSERT_TRUE(box) << box.error;
    auto* collider = dynamic_cast<engine::BoxCollider*>(box.component);
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->center, engine::Vector3(0, 0.5f, 0));
    EXPECT_EQ(collider->size, engine::Vector3(2, 1, 1));
    EXPECT_TRUE(collider->isTrigger);
    EXPECT_FALSE(collider->enabled());

    // The materials array mixes both accepted forms: the number 0 is looked up through
    // context.material, while the object describes a new material built on the spot.
    auto renderer =
        Create(root.get(), R"({"type": "MeshRenderer", "sortingOrder": 3, "shadowCastingMode": "Off",
        "materials": [0, {"name": "Fx", "shader": "KriptoFX/Fire", "renderQueue": 3100,
                          "floats": {"_Mode": 2}, "colors": {"_Color": [1, 0, 0]},
                          "textureOffsets": {"_Texture": [0, 0.5]}, "keywords": ["_ALPHABLEND_ON"],
                          "tags": {"RenderType": "Fade"}}]})");
    ASSERT_TRUE(renderer) << renderer.error;
    auto* mr = dynamic_cast<engine::MeshRenderer*>(renderer.component);
    ASSERT_EQ(mr->sharedMaterials().size(), 2u);
    EXPECT_EQ(mr->sharedMaterials()[0], bundleMaterial);
    const auto& fx = *mr->sharedMaterials()[1];
    EXPECT_EQ(fx.shader()->name(), "KriptoFX/Fire");  // the bundle's own shader, not in the app's set
    // The lookup must still find nothing after the material was made, so describing a material
    // does not add its shader to the global set.
    EXPECT_EQ(engine::Shader::Find("KriptoFX/Fire"), nullptr);
    EXPECT_EQ(fx.renderQueue(), 3100);
    EXPECT_FLOAT_EQ(fx.GetFloat("_Mode"), 2.0f);
    // The JSON gave three numbers, so this also covers a colour whose alpha was left out.
    EXPECT_EQ(fx.GetColor("_Color"), engine::Color::red());
    EXPECT_EQ(fx.GetTextureOffset("_Texture"), engine::Vector2(0, 0.5f));
    EXPECT_TRUE(fx.IsKeywordEnabled("_ALPHABLEND_ON"));
    EXPECT_EQ(fx.GetTag("RenderType", false), "Fade");
    EXPECT_EQ(mr->sortingOrder, 3);
    EXPECT_EQ(mr->shadowCastingMode, engine::ShadowCastingMode::Off);

    // Module fields nest, and a curve has a short and a long form: rateOverTime is the bare number
    // 180 and becomes a constant, while startSize names its mode and gives both ends, 0.2 and 0.4.
    auto ps = Create(root.get(), R"({"type": "ParticleSystem",
        "main": {"startSize": {"mode": "TwoConstants", "min": 0.2, "max": 0.4}, "simulationSpace": "World",
                 "startColor": [1, 0, 1, 1], "loop": false},
        "emission": {"rateOverTime": 180, "bursts": [{"time": 0.5, "count": 30}]},
        "colorOverLifetime": {"enabled": true, "color": {"mode": "Gradient",
                              "gradient": {"alphaKeys": [{"alpha": 1, "time": 0}, {"alpha": 0, "time": 1}]}}}})");
    ASSERT_TRUE(ps) << ps.error;
    auto* system = dynamic_cast<engine::ParticleSystem*>(ps.component);
    EXPECT_FLOAT_EQ(system->main.startSize.constantMin, 0.2f);
    EXPECT_EQ(system->main.simulationSpace, engine::ParticleSystemSimulationSpace::World);
    EXPECT_FALSE(system->main.loop);
    EXPECT_FLOAT_EQ(system->emission.rateOverTime.constant(), 180.0f);
    ASSERT_EQ(system->emission.bursts.size(), 1u);
    EXPECT_TRUE(system->colorOverLifetime.enabled);
    EXPECT_EQ(system->colorOverLifetime.color.gradient().alphaKeys.size(), 2u);
}

TEST_F(ComponentRegistryTest, AnimatorAndAudioComeWithControllerAndClip) {
    auto animator = Create(root.get(), R"({"type": "Animator", "speed": 0.5, "controller": {
        "parameters": [{"name": "Restart", "type": "Trigger"}, {"name": "Close", "type": "Bool", "default": true}],
        "states": [{"name": "Fly", "length": 4, "loop": true}]}})");
    ASSERT_TRUE(animator) << animator.error;
    auto* a = dynamic_cast<engine::Animator*>(animator.component);
    EXPECT_FLOAT_EQ(a->speed(), 0.5f);
    // Nothing sets the parameter, so true can only come from the "default" in the controller
    // description.
    EXPECT_TRUE(a->GetBool("Close"));
    // Fly is the sole state and is current without being started. Its length stays 4 although the
    // animator runs at speed 0.5, so speed does not scale the reported length.
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo().length, 4.0f);

    auto audio = Create(root.get(), R"({"type": "AudioSource", "clip": 0, "loop": true, "volume": 0.5})");
    ASSERT_TRUE(audio) << audio.error;
    auto* source = dynamic_cast<engine::AudioSource*>(audio.component);
    EXPECT_EQ(source->clip, clip);
    EXPECT_TRUE(source->loop);
}

TEST_F(ComponentRegistryTest, ComponentReferencesByNodeIndexResolveOnceEverythingExists) {
    engine::ComponentLinks links;
    // With links set, references to components are collected during creation and looked up later
    // in Resolve, so the order in which components are made stops mattering.
    context.links = &links;
    // Node 1 exists but has no Camera yet; the next call adds it. Looking the component up at this
    // point would fail.
    auto canvas =
        Create(nodes[2], R"({"type": "Canvas", "renderMode": "ScreenSpaceCamera", "worldCamera": 1})");
    ASSERT_TRUE(canvas) << canvas.error;
    ASSERT_TRUE(Create(nodes[1], R"({"type": "Camera", "fieldOfView": 40})"));
    // An empty string means that every collected reference found its component.
    EXPECT_EQ(links.Resolve(), "");
    auto* c = dynamic_cast<engine::ui::Canvas*>(canvas.component);
    EXPECT_EQ(c->renderMode, engine::ui::RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(c->worldCamera.get(), nodes[1]->GetComponent<engine::Camera>());

    // Node 0 exists, so creation succeeds, but it carries no Camera and the failure appears only
    // in Resolve. A node index that does not exist, such as 42 in the next test, already fails in
    // Create.
    auto missing = Create(nodes[2], R"({"type": "Canvas", "worldCamera": 0})");
    ASSERT_TRUE(missing);
    EXPECT_NE(links.Resolve().find("has no such component"), std::string::npos);
}

TEST_F(ComponentRegistryTest, BadEntriesGiveReadableErrorsAndLeaveNoComponent) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // The expected text is a part of the message, not the whole. Nested fields are reported by
    // dotted path, as in 'main.startSize', and a misspelt name such as "sise" is an error, not
    // something to skip. The clip index -1 is refused as not being an index, unlike material 7,
    // which is well formed but not found.
    const Case cases[] = {
        {R"({"type": "Teleporter"})", "unknown component type 'Teleporter'"},
        {R"({"center": [0, 0, 0]})", "needs a \"type\""},
        {R"({"type": "BoxCollider", "size": [1, 1]})", "field 'size': expected [x, y, z]"},
        {R"({"type": "BoxCollider", "isTrigger": "yes"})", "field 'isTrigger'"},
        {R"({"type": "BoxCollider", "sise": [1, 1, 1]})", "field 'sise': unknown field"},
        {R"({"type": "MeshRenderer", "shadowCastingMode": "Sometimes"})", "expected one of Off, On"},
        {R"({"type": "MeshRenderer", "materials": [7]})", "no material 7"},
        {R"({"type": "ParticleSystem", "main": {"startSize": "big"}})", "field 'main.startSize'"},
        {R"({"type": "ParticleSystem", "emission": {"rate": 3}})", "field 'emission.rate': unknown field"},
        {R"({"type": "Canvas", "worldCamera": 42})", "no node 42"},
        {R"({"type": "AudioSource", "clip": -1})", "expected a audio clip index"},
        {R"({"type": "Animator", "controller": {"states": [{"length": 1}]}})", "a state needs a name"},
    };
    for (const Case& c : cases) {
        // Counted afresh for each case, so a half-filled component left behind is blamed on the
        // entry that caused it.
        const std::size_t before = nodes[2]->components().size();
        auto result = Create(nodes[2], c.json);
        EXPECT_FALSE(result) << c.json;
        EXPECT_NE(result.error.find(c.expected), std::string::npos) << c.json << " -> " << result.error;
        EXPECT_EQ(nodes[2]->components().size(), before) << c.json;
    }
}

TEST_F(ComponentRegistryTest, AppTypesRegisterBesideTheEngineTypes) {
    struct Pivot : engine::MonoBehaviour {
        float speed = 1;
        engine::Ref<GameObject> target;
        // A clone starts with a reference into the source tree; remapping swaps it for the
        // matching object in the copy.
        void OnCloned(const engine::CloneMap& map) override { map.RemapInPlace(target); }
    };
    // This form of Register takes a function that reads the fields by hand, so the type needs no
    // field table. ReadNode turns the index into an object through the context, here 2 into the
    // panel.
    registry.Register<Pivot>("BoxPivot", [](Pivot& p, engine::ComponentFields& f) {
        f.Read("speed", p.speed);
        f.ReadNode("target", p.target);
    });
    EXPECT_TRUE(registry.Contains("BoxPivot"));
    EXPECT_TRUE(registry.Contains("MeshRenderer"));
    auto result = Create(root.get(), R"({"type": "BoxPivot", "speed": 2.5, "target": 2})");
    ASSERT_TRUE(result) << result.error;
    auto* pivot = dynamic_cast<Pivot*>(result.component);
    EXPECT_FLOAT_EQ(pivot->speed, 2.5f);
    EXPECT_EQ(pivot->target.get(), nodes[2]);
}

}  // namespace
