// A component type declares its fields once, in a table, and nothing else: Instantiate, the bundle writer,
// the bundle reader and the inspector all go through that table. The type here is test-only, so every
// value it gets back proves the table alone carried it.

#include "engine/core/FieldTable.h"

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/audio/AudioClip.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/AssetBundleWriter.h"
#include "engine/content/FieldJson.h"
#include "engine/physics/BoxCollider.h"
#include "engine/rendering/Light.h"
#include "engine/rendering/Material.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Color;
using engine::Field;
using engine::FieldKind;
using engine::FieldTable;
using engine::GameObject;
using engine::Json;
using engine::Vector3;

enum class Finish { Matte, Gloss, Metal };

struct Frame {
    float width = 1.0f;
    bool lit = false;
};

// A plaque beside an exhibit: one field of each broad kind, plus state that copies but is never stored.
struct Plaque : engine::MonoBehaviour {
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
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::Light> spot;
    int cachedWidth = 0;  // runtime only

    static const FieldTable& Fields() {
        static const FieldTable frameTable = FieldTable::Of<Frame>(
            "Frame", nullptr, {Field::Of("width", &Frame::width), Field::Of("lit", &Frame::lit)});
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
    void OnCloned(const engine::CloneMap& map) override {
        map.RemapInPlace(target);
        map.RemapInPlace(spot);
    }
};

// Every value differs from the defaults.
void Fill(Plaque& p, GameObject& lamp) {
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

    auto* copy = engine::Instantiate(plaque);
    ASSERT_NE(copy, plaque);
    EXPECT_EQ(copy->fieldTable(), &Plaque::Fields());
    ExpectFilled(*copy, *copy->transform()->GetChild(0)->gameObject());
    EXPECT_EQ(copy->material, material);
    EXPECT_EQ(copy->cachedWidth, 12);  // runtime fields copy too
}

TEST_F(FieldTableTest, EveryFieldOfTheTableSurvivesABundleRoundTrip) {
    engine::AssetBundleWriter writer;
    const int bronze = writer.AddMaterial("Bronze", Color(1, 0.5f, 0.25f, 1));
    const int clip = writer.AddAudioClip("Narration", 3.5f);

    const auto root = GameObject::CreateDetached("Plaque");
    auto* lamp = GameObject::Create("Lamp", root->transform());
    lamp->AddComponent<engine::Light>()->intensity = 2.0f;
    auto* plaque = root->AddComponent<Plaque>();
    Fill(*plaque, *lamp);
    plaque->material = writer.MaterialAsset(bronze);
    plaque->voice = writer.AudioClipAsset(clip);
    plaque->cachedWidth = 12;
    writer.AddScene("Plaque", {writer.AddObject(*root)});
    std::string error;
    const std::string glb = writer.Write(&error);
    ASSERT_FALSE(glb.empty()) << error;

    engine::ComponentRegistry registry;
    engine::RegisterEngineComponentTypes(registry);
    registry.Register<Plaque>();
    auto bundle = engine::AssetBundle::LoadFromMemory(glb, registry, &error);
    ASSERT_TRUE(bundle) << error;
    auto* read = bundle->LoadAsset<Plaque>("Plaque");
    ASSERT_NE(read, nullptr);
    const GameObject& readLamp = *read->transform()->GetChild(0)->gameObject();
    ExpectFilled(*read, readLamp);
    EXPECT_FLOAT_EQ(readLamp.GetComponent<engine::Light>()->intensity, 2.0f);
    ASSERT_NE(read->material, nullptr);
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
    object->AddComponent<engine::BoxCollider>()->size = Vector3(1, 1, 1);
    EXPECT_EQ(writer.ComponentEntries(*object),
              Json::parse(R"([{"type": "Plaque"}, {"type": "BoxCollider"}])"));

    plaque->height = 0.1f;
    plaque->frame.lit = true;
    EXPECT_EQ(writer.ComponentEntries(*object)[0],
              Json::parse(R"({"type": "Plaque", "height": 0.1, "frame": {"lit": true}})"));

    plaque->material = std::make_shared<engine::Material>(engine::Shader::Find("Standard"), "Loose");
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
    EXPECT_EQ(names,
              (std::vector<std::string>{"enabled", "count", "height", "label", "offset", "tint", "finish",
                                        "frame", "panels", "material", "voice", "target", "spot"}));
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
    EXPECT_EQ(at("frame").text(), R"({"width":2.5,"lit":true})");
    EXPECT_EQ(at("target").kind, FieldKind::Node);
    EXPECT_EQ(at("target").text(), R"("Lamp")");
    EXPECT_EQ(at("spot").kind, FieldKind::Component);
    EXPECT_EQ(at("material").text(), "null");
    // A type without a table of its own lists nothing.
    struct Bare : engine::MonoBehaviour {};
    EXPECT_TRUE(engine::InspectFields(*root->AddComponent<Bare>()).empty());
}

TEST_F(FieldTableTest, EveryEngineTypeRegistersItsOwnTable) {
    engine::ComponentRegistry registry;
    engine::RegisterEngineComponentTypes(registry);
    for (const std::string& name : registry.typeNames()) {
        const auto object = GameObject::CreateDetached("o");
        auto result = registry.Create(*object, Json{{"type", name}}, {});
        ASSERT_TRUE(result) << name << ": " << result.error;
        ASSERT_NE(result.component->fieldTable(), nullptr) << name;
        EXPECT_EQ(result.component->fieldTable()->typeName(), name);
        // A default component writes as its bare type.
        EXPECT_EQ(engine::WriteComponent(*result.component, {}), (Json{{"type", name}})) << name;
    }
}

}  // namespace
