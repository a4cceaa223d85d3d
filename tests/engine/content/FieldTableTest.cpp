// A component type declares its fields once, in a table, and nothing else: Instantiate, the bundle writer,
// the bundle reader and the inspector all go through that table. The type here is test-only, so every
// value it gets back proves the table alone carried it.

#include "engine/core/FieldTable.h"

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/AssetBundleWriter.h"
#include "engine/content/FieldJson.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/effects/ParticleSystemRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/Light.h"
#include "engine/rendering/Material.h"
#include "engine/rendering/MeshFilter.h"
#include "engine/rendering/Renderer.h"
#include "engine/rendering/SkinnedMeshRenderer.h"
#include "engine/rendering/Sprite.h"
#include "engine/rendering/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Color;
using engine::Field;
using engine::FieldKind;
using engine::FieldTable;
using engine::GameObject;
using engine::Json;
using engine::Vector3;

// The table below names these values in the same order, and a value is stored and shown by name:
// Metal, the third, becomes "Metal". Keep both lists in step when adding a value.
enum class Finish { Matte, Gloss, Metal };

// A plain value type with no component base. It has its own table, which Plaque uses twice: once
// for a single nested object and once for the elements of an array.
struct Frame {
    float width = 1.0f;
    bool lit = false;
};

// A plaque beside an exhibit: one field of each broad kind, plus state that copies but is never stored.
struct Plaque : engine::MonoBehaviour {
    // These initialisers are also the defaults for storage: the writer leaves out a field that
    // still equals its initial value, so changing one changes what gets written.
    int count = 0;
    float height = 1.5f;
    std::string label = "untitled";
    Vector3 offset;
    Color tint = Color::white();
    Finish finish = Finish::Matte;
    Frame frame;
    std::vector<Frame> panels;
    std::shared_ptr<engine::Material> material;
    std::shared_ptr<engine::AudioClip> voice;
    // References to other objects in the tree, unlike the shared assets above, so a clone must
    // have them redirected in OnCloned.
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::Light> spot;
    int cachedWidth = 0;  // runtime only

    // Both tables are built once, on the first call, and live until the program ends. The instance
    // test relies on this, since it compares the table's address. The frame table has to come
    // first because the plaque's table is built from it.
    static const FieldTable& Fields() {
        static const FieldTable frameTable = FieldTable::Of<Frame>(
            "Frame", nullptr, {Field::Of("width", &Frame::width), Field::Of("lit", &Frame::lit)});
        // Naming the Behaviour table as the parent brings in the inherited "enabled" field, which
        // is listed ahead of the fields declared here.
        static const FieldTable table = FieldTable::Of<Plaque>(
            "Plaque", &engine::Behaviour::Fields(),
            {
                Field::Of("count", &Plaque::count),
                Field::Of("height", &Plaque::height),
                Field::Of("label", &Plaque::label),
                Field::Of("offset", &Plaque::offset),
                Field::Of("tint", &Plaque::tint),
                Field::Of("finish", &Plaque::finish, {"Matte", "Gloss", "Metal"}),
                Field::Object("frame", &Plaque::frame, frameTable),
                Field::Array("panels", &Plaque::panels, frameTable),
                Field::Of("material", &Plaque::material),
                Field::Of("voice", &Plaque::voice),
                Field::Of("target", &Plaque::target),
                Field::Of("spot", &Plaque::spot),
                Field::Runtime<Plaque>(
                    "cachedWidth", [](const Plaque& from, Plaque& to) { to.cachedWidth = from.cachedWidth; }),
            });
        return table;
    }

protected:
    // Copying through the table carries the references over as they are, still aimed at the
    // source's lamp. This step points them at the copy's own lamp; a new reference field needs a
    // line here too.
    void OnCloned(const engine::CloneMap& map) override {
        map.RemapInPlace(target);
        map.RemapInPlace(spot);
    }
};

// Every value differs from the defaults.
void Fill(Plaque& p, GameObject& lamp) {
    // The lamp must already have its Light, since the spot reference is taken from it. Material,
    // voice and cachedWidth are left to the tests, because the right asset depends on whether a
    // bundle writer is involved.
    p.SetEnabled(false);
    p.count = 7;
    p.height = 0.1f;
    p.label = "Hwangnyongsa bell";
    p.offset = Vector3(0.25f, -1, 3);
    p.tint = Color(0.5f, 0.25f, 1, 0.75f);
    p.finish = Finish::Metal;
    p.frame = {2.5f, true};
    p.panels = {{0.5f, false}, {0.75f, true}};
    p.target = lamp.transform();
    p.spot = lamp.GetComponent<engine::Light>();
}

// The lamp to pass is the one in the tree being checked, not the one given to Fill. That way a
// reference still pointing into the source tree fails the pointer checks at the end.
void ExpectFilled(const Plaque& p, const GameObject& lamp) {
    EXPECT_FALSE(p.enabled());
    EXPECT_EQ(p.count, 7);
    EXPECT_FLOAT_EQ(p.height, 0.1f);
    EXPECT_EQ(p.label, "Hwangnyongsa bell");
    EXPECT_EQ(p.offset, Vector3(0.25f, -1, 3));
    EXPECT_EQ(p.tint, Color(0.5f, 0.25f, 1, 0.75f));
    EXPECT_EQ(p.finish, Finish::Metal);
    EXPECT_FLOAT_EQ(p.frame.width, 2.5f);
    EXPECT_TRUE(p.frame.lit);
    // Guards the access to the second panel. Inside a helper, ASSERT leaves only the helper, so
    // the calling test carries on after a failure here.
    ASSERT_EQ(p.panels.size(), 2u);
    EXPECT_FLOAT_EQ(p.panels[1].width, 0.75f);
    EXPECT_TRUE(p.panels[1].lit);
    EXPECT_EQ(p.target.get(), lamp.transform());
    EXPECT_EQ(p.spot.get(), lamp.GetComponent<engine::Light>());
}

class FieldTableTest : public testing_support::EngineTest {};

TEST_F(FieldTableTest, EveryFieldOfTheTableSurvivesInstantiateAndReferencesPointIntoTheCopy) {
    auto* root = GameObject::Create("Plaque");
    auto* lamp = GameObject::Create("Lamp", root->transform());
    lamp->AddComponent<engine::Light>();
    auto* plaque = root->AddComponent<Plaque>();
    Fill(*plaque, *lamp);
    auto material = std::make_shared<engine::Material>(engine::Shader::Find("Standard"), "Bronze");
    plaque->material = material;
    plaque->cachedWidth = 12;

    // Given a component, Instantiate copies its whole object with the children and returns the
    // matching component of the copy. That is why the copied lamp can be reached as child 0.
    auto* copy = engine::Instantiate(plaque);
    ASSERT_NE(copy, plaque);
    EXPECT_EQ(copy->fieldTable(), &Plaque::Fields());
    ExpectFilled(*copy, *copy->transform()->GetChild(0)->gameObject());
    // Assets are shared between source and copy, so the pointers must be equal, while the scene
    // references checked above must differ from the source's.
    EXPECT_EQ(copy->material, material);
    EXPECT_EQ(copy->cachedWidth, 12);  // runtime fields copy too
}

// Owns something that cannot be copied: the table alone says what a copy takes over.
struct Projector : engine::MonoBehaviour {
    // A unique_ptr member rules out an implicit copy constructor, so cloning has to construct a
    // new Projector and then copy the listed fields into it.
    std::unique_ptr<int> frameCache = std::make_unique<int>(42);
    float throwRatio = 1.0f;

    static const FieldTable& Fields() {
        // The cache is left out of the table on purpose of the test below: a field that is not
        // listed keeps what the constructor gave it.
        static const FieldTable table = FieldTable::Of<Projector>(
            "Projector", &engine::Behaviour::Fields(), {Field::Of("throwRatio", &Projector::throwRatio)});
        return table;
    }
};
// Fails the build if the type ever becomes copyable, because the next test would then no longer
// show that the table is enough.
static_assert(!std::is_copy_constructible_v<Projector>);

TEST_F(FieldTableTest, AComponentThatCannotBeCopiedIsClonedThroughItsTable) {
    auto* projector = GameObject::Create("Projector")->AddComponent<Projector>();
    projector->throwRatio = 1.6f;
    *projector->frameCache = 7;
    auto* copy = engine::Instantiate(projector);
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->throwRatio, 1.6f);
    ASSERT_NE(copy->frameCache, nullptr);
    // The source's cache was changed to 7, so 42 shows both that the constructor ran for the copy
    // and that the cache was not carried over.
    EXPECT_EQ(*copy->frameCache, 42);  // its own, as constructed
}

TEST_F(FieldTableTest, EveryFieldOfTheTableSurvivesABundleRoundTrip) {
    // Assets go in first: each Add call returns an index, and the component fields are then set to
    // the writer's own asset objects for those indexes.
    engine::AssetBundleWriter writer;
    const int bronze = writer.AddMaterial("Bronze", Color(1, 0.5f, 0.25f, 1));
    const int clip = writer.AddAudioClip("Narration", 3.5f);

    const auto root = GameObject::CreateDetached("Plaque");
    auto* lamp = GameObject::Create("Lamp", root->transform());
    lamp->AddComponent<engine::Light>()->intensity = 2.0f;
    auto* plaque = root->AddComponent<Plaque>();
    Fill(*plaque, *lamp);
    // The writer accepts only assets it holds itself; a material made elsewhere would make writing
    // the component fail, as the next test shows.
    plaque->material = writer.MaterialAsset(bronze);
    plaque->voice = writer.AudioClipAsset(clip);
    plaque->cachedWidth = 12;
    // The object is added first and the scene refers to it by the value returned. Write comes
    // after both, and an empty result signals failure with the reason in error.
    writer.AddScene("Plaque", {writer.AddObject(*root)});
    std::string error;
    const std::string glb = writer.Write(&error);
    ASSERT_FALSE(glb.empty()) << error;

    engine::ComponentRegistry registry;
    engine::RegisterEngineComponentTypes(registry);
    // No reader function is passed: the type name and the fields both come from the table. It has
    // to happen before loading, since the registry rejects a component type it does not know.
    registry.Register<Plaque>();
    auto bundle = engine::AssetBundle::LoadFromMemory(glb, registry, &error);
    ASSERT_TRUE(bundle) << error;
    auto* read = bundle->LoadAsset<Plaque>("Plaque");
    ASSERT_NE(read, nullptr);
    // The loaded tree keeps its shape, so the lamp is again child 0, and the references are
    // checked against this loaded object.
    const GameObject& readLamp = *read->transform()->GetChild(0)->gameObject();
    ExpectFilled(*read, readLamp);
    EXPECT_FLOAT_EQ(readLamp.GetComponent<engine::Light>()->intensity, 2.0f);
    ASSERT_NE(read->material, nullptr);
    // The component holds the bundle's own material object, not one made separately for this
    // field.
    EXPECT_EQ(read->material, bundle->materials().at(0));
    EXPECT_EQ(read->material->name(), "Bronze");
    ASSERT_NE(read->voice, nullptr);
    EXPECT_EQ(read->voice->name(), "Narration");
    EXPECT_EQ(read->cachedWidth, 0);  // never stored
}

TEST_F(FieldTableTest, TheWriterStoresOnlyWhatDiffersFromTheDefaultsAndRefusesForeignAssets) {
    engine::AssetBundleWriter writer;
    const auto object = GameObject::CreateDetached("Plain");
    auto* plaque = object->AddComponent<Plaque>();
    // Assigning the default value counts as no change, because the comparison is by value. The
    // entry therefore stays at its bare type.
    object->AddComponent<engine::BoxCollider>()->size = Vector3(1, 1, 1);
    EXPECT_EQ(writer.ComponentEntries(*object),
              Json::parse(R"([{"type": "Plaque"}, {"type": "BoxCollider"}])"));

    // 0.1f is not exactly 0.1 when widened to double, so the comparison below passes only if the
    // writer stores the short decimal form.
    plaque->height = 0.1f;
    // Only the changed part of a nested object is written: width is still 1, so "frame" holds just
    // "lit".
    plaque->frame.lit = true;
    EXPECT_EQ(writer.ComponentEntries(*object)[0],
              Json::parse(R"({"type": "Plaque", "height": 0.1, "frame": {"lit": true}})"));

    // This material was never added to the writer, so there is no index that could stand for it in
    // the bundle.
    plaque->material = std::make_shared<engine::Material>(engine::Shader::Find("Standard"), "Loose");
    // The exception is caught by hand so that its message can be checked: it has to name both the
    // field and the material. Reaching ADD_FAILURE means nothing was thrown.
    try {
        writer.ComponentEntries(*object);
        ADD_FAILURE() << "a material outside the bundle was written";
    } catch (const engine::ComponentFieldError& e) {
        EXPECT_NE(std::string(e.what()).find("field 'material': the material 'Loose' is not in the bundle"),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(FieldTableTest, TheInspectorListsEveryStoredFieldWithItsKindAndValue) {
    auto* root = GameObject::Create("Plaque");
    auto* lamp = GameObject::Create("Lamp", root->transform());
    lamp->AddComponent<engine::Light>();
    auto* plaque = root->AddComponent<Plaque>();
    Fill(*plaque, *lamp);

    const auto fields = engine::InspectFields(*plaque);
    std::vector<std::string> names;
    for (const auto& f : fields) names.push_back(f.name);
    // The order is that of the tables, parent first, which puts "enabled" in front. The field
    // cachedWidth is missing because runtime fields are copied but not listed.
    EXPECT_EQ(names,
              (std::vector<std::string>{"enabled", "count", "height", "label", "offset", "tint", "finish",
                                        "frame", "panels", "material", "voice", "target", "spot"}));
    // Returns a copy of the entry, or an empty one if the name is not found, so a missing field
    // shows up as a failed comparison.
    const auto at = [&](const std::string& name) {
        for (const auto& f : fields) {
            if (f.name == name) return f;
        }
        return engine::InspectedField{};
    };
    EXPECT_EQ(at("finish").kind, FieldKind::Enum);
    EXPECT_EQ(at("finish").text(), R"("Metal")");
    EXPECT_EQ(at("height").text(), "0.1");
    EXPECT_EQ(at("offset").text(), "[0.25,-1.0,3.0]");
    // Nested fields keep the order of their table, width before lit, and are not sorted by name.
    EXPECT_EQ(at("frame").text(), R"({"width":2.5,"lit":true})");
    EXPECT_EQ(at("target").kind, FieldKind::Node);
    // A reference is shown by the name of the object it points to, so the text alone cannot tell
    // two objects of the same name apart.
    EXPECT_EQ(at("target").text(), R"("Lamp")");
    EXPECT_EQ(at("spot").kind, FieldKind::Component);
    // Fill leaves the material unset and this test does not add one, so an empty asset field has
    // to show as null.
    EXPECT_EQ(at("material").text(), "null");
    // A type without a table of its own lists nothing.
    struct Bare : engine::MonoBehaviour {};
    // Not even the inherited "enabled" appears: without its own table, a type does not fall back
    // to its parent's.
    EXPECT_TRUE(engine::InspectFields(*root->AddComponent<Bare>()).empty());
}

TEST_F(FieldTableTest, EveryEngineTypeRegistersItsOwnTable) {
    engine::ComponentRegistry registry;
    engine::RegisterEngineComponentTypes(registry);
    // Walks whatever is registered, so a newly added engine type is covered without touching this
    // test.
    for (const std::string& name : registry.typeNames()) {
        const auto object = GameObject::CreateDetached("o");
        // The context is empty, which works because a description holding only a type has no index
        // to look up.
        auto result = registry.Create(*object, Json{{"type", name}}, {});
        ASSERT_TRUE(result) << name << ": " << result.error;
        ASSERT_NE(result.component->fieldTable(), nullptr) << name;
        // The name in the table must match the registered name, since one is written to a bundle
        // and the other is used to find the type again.
        EXPECT_EQ(result.component->fieldTable()->typeName(), name);
        // A default component writes as its bare type.
        EXPECT_EQ(engine::WriteComponent(*result.component, {}), (Json{{"type", name}})) << name;
    }
}

namespace engine_types {

using namespace engine;

// Every engine type on one tree, each with values away from its defaults (curves, gradients, bursts,
// enums, assets and references included).
struct Sample {
    AssetBundleWriter writer;
    std::unique_ptr<GameObject> root = GameObject::CreateDetached("Exhibit");

    // Fills the writer with assets first, then builds the tree from them, since fields must point
    // to the writer's own assets. A new engine type or field is covered by the round trip once it
    // is given a non-default value here.
    Sample() {
        const int texture = writer.AddTexture("Label", Texture2D(2, 2).EncodeToPNG());
        const int material = writer.AddMaterial("Bronze", Color(1, 0.5f, 0.25f, 1));
        AssetBundleWriter::MeshData quad;
        quad.name = "Quad";
        quad.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        quad.indices = {0, 1, 2};
        const int mesh = writer.AddMesh(quad);
        const int clip = writer.AddAudioClip("Voice", 2.5f);
        // The extra braces matter: the inner pair makes an object, and the braces around it make
        // an array, so "states" is a list with one state, Idle, and not a single object.
        const int controller =
            writer.AddAnimatorController({{"name", "Ctl"},
                                          {"states", {{{"name", "Idle"}}}},
                                          {"parameters", {{{"name", "Go"}, {"type", "Trigger"}}}}});

        auto* eye = GameObject::Create("Eye", root->transform());
        auto* camera = eye->AddComponent<Camera>();
        camera->fieldOfView = 40;
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = Color(0.1f, 0.2f, 0.3f, 1);
        camera->targetTexture = writer.TextureAsset(texture);
        auto* light = eye->AddComponent<Light>();
        light->type = LightType::Spot;
        light->shadows = LightShadows::Soft;
        // Disabled so that the inherited flag also differs from its default; the collider and the
        // listener below do the same.
        light->SetEnabled(false);

        auto* body = GameObject::Create("Body", root->transform());
        auto* bone = GameObject::Create("Bone", body->transform());
        body->AddComponent<MeshFilter>()->sharedMesh = writer.MeshAsset(mesh);
        auto* renderer = body->AddComponent<MeshRenderer>();
        // The same material sits in both slots, so the list must come back with two entries and
        // not be reduced to one.
        renderer->SetSharedMaterials({writer.MaterialAsset(material), writer.MaterialAsset(material)});
        renderer->shadowCastingMode = ShadowCastingMode::TwoSided;
        renderer->sortingLayerName = "Exhibits";
        auto* skinned = bone->AddComponent<SkinnedMeshRenderer>();
        skinned->sharedMesh = writer.MeshAsset(mesh);
        // The list refers to the component's own node and then to its parent, which checks
        // references up the tree as well as the order of the list.
        skinned->bones = {bone->transform(), body->transform()};
        skinned->rootBone = body->transform();
        skinned->updateWhenOffscreen = true;
        auto* box = body->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->center = Vector3(0, 0.5f, 0);
        box->SetEnabled(false);
        auto* animator = body->AddComponent<Animator>();
        animator->SetController(writer.AnimatorControllerAsset(controller));
        animator->SetSpeed(0.5f);
        auto* audio = body->AddComponent<AudioSource>();
        audio->clip = writer.AudioClipAsset(clip);
        audio->pitch = 1.25f;
        audio->loop = true;

        auto* effect = GameObject::Create("Effect", root->transform());
        auto* ps = effect->AddComponent<ParticleSystem>();
        ps->main.startSize = MinMaxCurve(0.2f, 0.4f);
        ps->main.startColor = MinMaxGradient(Color(1, 0.7f, 0, 1), Color(1, 0, 1, 1));
        ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
        ps->main.gravityModifier.curveMultiplier = 3;
        // One burst at time 0.5 whose count is a range from 10 to 20, so a curve nested inside an
        // array element is stored too.
        ps->emission.bursts = {{0.5f, MinMaxCurve(10, 20), 3, 0.25f}};
        ps->shape.shapeType = ParticleSystemShapeType::Box;
        ps->shape.rotation = Vector3(0, 90, 0);
        ps->velocityOverLifetime.enabled = true;
        ps->velocityOverLifetime.y = 2.0f;
        Gradient fade;
        // Each key is an alpha followed by a time: 1 at the start, 0.8 at 0.2 and 0 at the end.
        fade.alphaKeys = {{1, 0}, {0.8f, 0.2f}, {0, 1}};
        ps->colorOverLifetime.color = fade;
        auto* particles = effect->AddComponent<ParticleSystemRenderer>();
        particles->renderMode = ParticleSystemRenderMode::Stretch;
        particles->trailMaterial = writer.MaterialAsset(material);
        particles->maxParticleSize = 2;

        auto* ui = GameObject::Create("Canvas", root->transform());
        auto* canvas = ui->AddComponent<ui::Canvas>();
        canvas->renderMode = ui::RenderMode::WorldSpace;
        // The camera sits on Eye, in another branch, so this reference must survive both loading
        // and cloning. The test below checks it by pointer.
        canvas->worldCamera = camera;
        ui->AddComponent<ui::CanvasGroup>()->alpha = 0.5f;
        auto* rect = ui->AddComponent<ui::RectTransform>();
        rect->anchorMin = Vector2(0, 0);
        rect->sizeDelta = Vector2(300, 40);
        auto* image = ui->AddComponent<ui::Image>();
        // The sprite is made here and not added to the writer; it is the texture behind it that
        // belongs to the bundle.
        image->sprite = Sprite::Create(writer.TextureAsset(texture));
        image->type = ui::ImageType::Filled;
        image->fillAmount = 0.25f;
        image->SetMaterial(writer.MaterialAsset(material));
        auto* trigger = ui->AddComponent<ui::EventTrigger>();
        trigger->Get(ui::EventTriggerType::PointerDown);
        trigger->Get(ui::EventTriggerType::Submit);
        ui->AddComponent<ui::Button>()->SetInteractable(false);
        ui->AddComponent<AudioListener>()->SetEnabled(false);
    }
};

// Each component's inspected fields (assets and references by name), in tree order.
std::vector<std::vector<engine::InspectedField>> Inspect(const GameObject& go) {
    std::vector<std::vector<engine::InspectedField>> out;
    go.VisitPreOrder(true, [&](const GameObject& node) {
        for (const auto& c : node.components()) {
            // The node's transform is skipped, so only the other components are compared. Names
            // and parents of nodes are not part of the result either.
            if (c.get() != node.transform()) out.push_back(engine::InspectFields(*c));
        }
        return true;
    });
    return out;
}

// Pairs components and fields by position, so both trees must list them in the same order. Values
// are compared as text because the two sides hold different asset objects that share only their
// names and contents. The ASSERT checks on size keep the indexing in range.
void ExpectSameFields(const GameObject& expected, const GameObject& actual) {
    const auto a = Inspect(expected), b = Inspect(actual);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].size(), b[i].size()) << "component " << i;
        for (std::size_t j = 0; j < a[i].size(); ++j) {
            EXPECT_EQ(a[i][j].name, b[i][j].name);
            EXPECT_EQ(a[i][j].text(), b[i][j].text()) << "component " << i << " field " << a[i][j].name;
        }
    }
}

class EngineTypesTest : public testing_support::EngineTest {};

TEST_F(EngineTypesTest, EveryEngineTypeKeepsItsFieldsThroughABundleAndThroughInstantiate) {
    Sample sample;
    sample.writer.AddScene("Exhibit", {sample.writer.AddObject(*sample.root)});
    std::string error;
    const std::string glb = sample.writer.Write(&error);
    ASSERT_FALSE(glb.empty()) << error;
    // Called without a registry, unlike the Plaque test, because this bundle holds engine types
    // only.
    auto bundle = AssetBundle::LoadFromMemory(glb, &error);
    ASSERT_TRUE(bundle) << error;
    const GameObject* read = bundle->LoadAsset("Exhibit");
    ASSERT_NE(read, nullptr);
    ExpectSameFields(*sample.root, *read);
    // The text comparison sees only the name "Eye", which would match even if the reference led
    // into another tree. Comparing pointers proves that the canvas uses the camera loaded beside
    // it.
    EXPECT_EQ(read->transform()->Find("Canvas")->gameObject()->GetComponent<ui::Canvas>()->worldCamera.get(),
              read->transform()->Find("Eye")->gameObject()->GetComponent<Camera>());

    GameObject* copy = Instantiate(read, nullptr, {.inactive = true});
    // The copy is compared with the loaded tree and not with the sample, so a field lost in
    // cloning is told apart from one lost in the bundle.
    ExpectSameFields(*read, *copy);
    EXPECT_EQ(copy->transform()->Find("Canvas")->gameObject()->GetComponent<ui::Canvas>()->worldCamera.get(),
              copy->transform()->Find("Eye")->gameObject()->GetComponent<Camera>());
}

}  // namespace engine_types

}  // namespace
