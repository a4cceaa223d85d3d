// Bundles written with the writer and opened again: assets, trees, poses, geometry, materials and
// components come back as written, glTF's own space is right-handed in the file, templates run no hooks,
// and broken bundles give a reason instead of a crash.

#include "engine/content/AssetBundle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/Engine.h"
#include "engine/audio/AudioEncoder.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/AssetBundleWriter.h"
#include "engine/physics/BoxCollider.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/MeshFilter.h"
#include "engine/rendering/Renderer.h"
#include "engine/rendering/SkinnedMeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::AssetBundle;
using engine::AssetBundleWriter;
using engine::GameObject;
using engine::Json;
using engine::Quaternion;
using engine::Vector3;

// Tells templates from live copies: a template's count must stay 0, while an instantiated copy's
// reaches 1.
struct Counter : engine::MonoBehaviour {
    int awakes = 0;
    void Awake() override { ++awakes; }
};

// The JSON chunk of a .glb, to see what other viewers see.
Json GlbJson(const std::string& glb) {
    // A .glb has a 12-byte header, then the first chunk's length at byte 12, its type at 16 and
    // its JSON from byte 20. The length is little-endian and copied as it is, so this needs a
    // little-endian machine.
    std::uint32_t length = 0;
    std::memcpy(&length, glb.data() + 12, 4);
    return Json::parse(glb.substr(20, length));
}

// The same .glb with its JSON chunk changed: what a damaged or hostile bundle can claim.
std::string WithGlbJson(const std::string& glb, const std::function<void(Json&)>& change) {
    std::uint32_t length = 0;
    std::memcpy(&length, glb.data() + 12, 4);
    Json gltf = GlbJson(glb);
    change(gltf);
    // Chunk lengths in a .glb must be multiples of 4, and a JSON chunk is padded with spaces,
    // which the parser ignores.
    std::string text = gltf.dump();
    while (text.size() % 4 != 0) text += ' ';
    // Everything after the old JSON chunk, which is the binary chunk with its own header, is kept
    // byte for byte. Offsets in the JSON count from the start of the binary data, so they stay
    // right when the JSON changes size.
    const std::string rest = glb.substr(20 + length);
    std::string out = glb.substr(0, 12);
    const std::uint32_t chunk = static_cast<std::uint32_t>(text.size());
    // Header, chunk header, JSON and the rest: 100 bytes of JSON before a 60-byte rest make 12 + 8
    // + 100 + 60 = 180. The sum goes to byte 8 of the header, so that only the change made to the
    // JSON can cause a refusal.
    const std::uint32_t total = static_cast<std::uint32_t>(12 + 8 + text.size() + rest.size());
    std::memcpy(out.data() + 8, &total, 4);
    out.append(reinterpret_cast<const char*>(&chunk), 4);
    out += "JSON";
    return out + text + rest;
}

// Three different angles make all four quaternion parts non-zero and distinct, so a swapped axis
// or a lost sign shows up.
const Quaternion kTilt = Quaternion::Euler(10, 40, 25);

class AssetBundleTest : public testing_support::EngineTest {
protected:
    // Counter is registered beside the engine's own types because the sample's root uses it. A
    // registry without it must refuse the sample, which the last test relies on.
    AssetBundleTest() {
        engine::RegisterEngineComponentTypes(registry);
        registry.Register<Counter>("Counter");
    }

    // Exhibit: Exhibit(0) -> Door(1) -> Hinge(3); Exhibit -> Camera(2). Second: roots A(4), B(5, inactive).
    static AssetBundleWriter SampleWriter(Json doorComponents) {
        AssetBundleWriter w;
        engine::Texture2D image(4, 2);
        // One marked pixel off row 0. In an image two rows high, a vertical flip would move it to
        // row 0 and fail the later check.
        image.SetPixel(1, 1, engine::Color32(10, 20, 30, 255));
        const int texture = w.AddTexture("Label", image.EncodeToPNG());
        const int material = w.AddMaterial(
            "Bronze", engine::Color(1, 0.5f, 0.25f, 1),
            {{"shader", "Vellora/Exhibit"}, {"renderQueue", 3000}, {"floats", {{"_Glow", 0.5}}}}, texture);
        AssetBundleWriter::MeshData quad;
        quad.name = "Quad";
        // z runs from 1 to 2, all on one side of zero, so a sign left unconverted cannot pass for
        // the right value.
        quad.positions = {{0, 0, 1}, {1, 0, 1}, {1, 1, 2}, {0, 1, 2}};
        quad.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
        quad.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        quad.indices = {0, 2, 1, 0, 3, 2};
        quad.material = material;
        const int mesh = w.AddMesh(quad);
        // This overload stores only the clip's description, with no sound bytes. The index must be
        // 0 because the door's AudioSource names clip 0; the controller below must be 0 for the
        // door's Animator in the same way.
        EXPECT_EQ(w.AddAudioClip("Chime", 1.5f, 22050, 2), 0);
        EXPECT_EQ(w.AddAnimatorController(Json::parse(R"({
            "name": "Door",
            "parameters": [{"name": "Interaction", "type": "Trigger"}],
            "states": [{"name": "Closed"}, {"name": "Open", "length": 2.0}],
            "transitions": [{"from": "Closed", "to": "Open", "conditions": [{"parameter": "Interaction"}]}]
        })")),
                  0);
        // The order of the AddNode calls fixes the node indices, and the door's components refer
        // to nodes 1, 2 and 3 by number. A node inserted before Hinge would shift those
        // references. The triple braces make an array holding one object; with one pair fewer,
        // components would be an object.
        const int root = w.AddNode(
            "Exhibit", -1, {{"layer", 5}, {"tag", "Exhibit"}, {"components", {{{"type", "Counter"}}}}});
        w.SetPose(root, {1, 2, 3}, kTilt);
        const int door = w.AddNode("Door", root, {{"components", doorComponents}});
        w.SetPose(door, {0, 0, 0.5f}, Quaternion::identity(), {2, 2, 2});
        w.SetMesh(door, mesh);
        w.AddNode("Camera", root, {{"components", {{{"type", "Camera"}}}}});
        // Hinge is added after Camera, so the door's references point forward to nodes that come
        // later in the list.
        w.SetPose(w.AddNode("Hinge", door), {0, 1, 0});
        const int a = w.AddNode("A");
        const int b = w.AddNode("B", -1, {{"active", false}});
        // A scene with one root loads as that root itself. The scene with two roots loads as an
        // object named after the scene, with both roots as its children.
        w.AddScene("Exhibit", {root});
        w.AddScene("Second", {a, b});
        return w;
    }
    // Numbers here are indices into the sample's nodes, clips and controllers. Door is node 1, so
    // rootBone 3 and worldCamera 2 can be resolved only once the later nodes exist.
    static Json DoorComponents() {
        return Json::parse(R"([
            {"type": "BoxCollider", "center": [0, 0.5, 0], "size": [1, 2, 0.25], "isTrigger": true},
            {"type": "Animator", "controller": 0},
            {"type": "AudioSource", "clip": 0, "volume": 0.75},
            {"type": "SkinnedMeshRenderer", "rootBone": 3, "bones": [3, 1]},
            {"type": "Canvas", "renderMode": "WorldSpace", "worldCamera": 2}
        ])");
    }
    static std::string Sample() {
        std::string error;
        std::string glb = SampleWriter(DoorComponents()).Write(&error);
        // EXPECT and not ASSERT, because a fatal assertion returns void and cannot be used in a
        // function that returns a value.
        EXPECT_FALSE(glb.empty()) << error;
        return glb;
    }

    engine::ComponentRegistry registry;
};

TEST_F(AssetBundleTest, ScenesAreAssetsWithTheirTreesAndPoses) {
    std::string error;
    auto bundle = AssetBundle::LoadFromMemory(Sample(), registry, &error);
    ASSERT_NE(bundle, nullptr) << error;
    EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"Exhibit", "Second"}));

    GameObject* exhibit = bundle->LoadAsset("Exhibit");
    ASSERT_NE(exhibit, nullptr);
    EXPECT_EQ(exhibit->name(), "Exhibit");
    // A loaded asset is a template that belongs to no scene, which is why its hooks do not run.
    EXPECT_EQ(exhibit->scene(), nullptr);
    EXPECT_EQ(exhibit->layer(), 5);
    EXPECT_EQ(exhibit->tag(), "Exhibit");
    EXPECT_EQ(exhibit->transform()->localPosition(), Vector3(1, 2, 3));
    const Quaternion q = exhibit->transform()->localRotation();
    EXPECT_NEAR(q.x, kTilt.x, 1e-6);
    EXPECT_NEAR(q.y, kTilt.y, 1e-6);
    EXPECT_NEAR(q.z, kTilt.z, 1e-6);
    EXPECT_NEAR(q.w, kTilt.w, 1e-6);
    ASSERT_EQ(exhibit->transform()->childCount(), 2);
    engine::Transform* door = exhibit->transform()->Find("Door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->localPosition(), Vector3(0, 0, 0.5f));
    EXPECT_EQ(door->localScale(), Vector3(2, 2, 2));
    ASSERT_NE(exhibit->transform()->Find("Door/Hinge"), nullptr);
    // Children keep the order in which they were added under their parent: Door first, then
    // Camera.
    EXPECT_EQ(exhibit->transform()->GetChild(1)->name(), "Camera");

    GameObject* second = bundle->LoadAsset("Second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->name(), "Second");
    ASSERT_EQ(second->transform()->childCount(), 2);
    EXPECT_TRUE(second->transform()->GetChild(0)->gameObject()->activeSelf());
    EXPECT_FALSE(second->transform()->GetChild(1)->gameObject()->activeSelf());

    EXPECT_EQ(bundle->LoadAsset("Missing"), nullptr);
    // The typed form returns the component found on the asset's object, so both calls must give
    // the same pointer.
    EXPECT_EQ(bundle->LoadAsset<Counter>("Exhibit"), exhibit->GetComponent<Counter>());
}

// The two spaces mirror each other in z. A position negates z, and a rotation negates x and y
// while keeping z and w. Doing the same again undoes it, so the importer gets the engine's values
// back.
TEST_F(AssetBundleTest, TheFileHoldsRightHandedGltfThatComesBackLeftHanded) {
    const Json gltf = GlbJson(Sample());
    EXPECT_EQ(gltf["asset"]["version"], "2.0");
    const Json& node = gltf["nodes"][0];
    EXPECT_EQ(node["translation"], Json::parse("[1.0, 2.0, -3.0]"));
    EXPECT_NEAR(node["rotation"][0].get<double>(), -kTilt.x, 1e-6);
    EXPECT_NEAR(node["rotation"][1].get<double>(), -kTilt.y, 1e-6);
    EXPECT_NEAR(node["rotation"][2].get<double>(), kTilt.z, 1e-6);
    EXPECT_NEAR(node["rotation"][3].get<double>(), kTilt.w, 1e-6);
    // Positions z in [1, 2] in the engine are z in [-2, -1] in glTF.
    const int position = gltf["meshes"][0]["primitives"][0]["attributes"]["POSITION"];
    EXPECT_EQ(gltf["accessors"][position]["min"][2], -2.0);
    EXPECT_EQ(gltf["accessors"][position]["max"][2], -1.0);

    // A node written by hand the glTF way: a half turn about +Y at z = +4 (right-handed).
    std::string error;
    AssetBundleWriter w;
    // The writer negates on the way out, so give it the engine values of that glTF node.
    const int turn = w.AddNode("T");
    // The engine's values for that node: z = -4 leaves as +4, and the rotation's y = -1 leaves as
    // +1.
    w.SetPose(turn, {0, 0, -4}, {0, -1, 0, 0});
    w.AddScene("Turn", {turn});
    const std::string glb = w.Write(&error);
    EXPECT_EQ(GlbJson(glb)["nodes"][0]["translation"], Json::parse("[0.0, 0.0, 4.0]"));
    // Negating an x of zero writes -0.0, which compares equal to 0.0.
    EXPECT_EQ(GlbJson(glb)["nodes"][0]["rotation"], Json::parse("[-0.0, 1.0, 0.0, 0.0]"));
    auto bundle = AssetBundle::LoadFromMemory(glb, registry, &error);
    ASSERT_NE(bundle, nullptr) << error;
    // Reading the pose back covers the import half; the JSON checks above cover the export half on
    // their own.
    engine::Transform* t = bundle->LoadAsset("Turn")->transform();
    EXPECT_EQ(t->localPosition(), Vector3(0, 0, -4));
    EXPECT_EQ(t->localRotation().y, -1.0f);
}

TEST_F(AssetBundleTest, MeshesAndMaterialsComeBackAsWritten) {
    std::string error;
    auto bundle = AssetBundle::LoadFromMemory(Sample(), registry, &error);
    ASSERT_NE(bundle, nullptr) << error;
    GameObject* door = bundle->LoadAsset("Exhibit")->transform()->Find("Door")->gameObject();
    // The door's component list names neither a filter nor a MeshRenderer. Both come from the mesh
    // set on its node.
    auto* filter = door->GetComponent<engine::MeshFilter>();
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(filter->sharedMesh, nullptr);
    const engine::Mesh& mesh = *filter->sharedMesh;
    EXPECT_EQ(mesh.name(), "Quad");
    EXPECT_EQ(mesh.vertices, (std::vector<Vector3>{{0, 0, 1}, {1, 0, 1}, {1, 1, 2}, {0, 1, 2}}));
    EXPECT_EQ(mesh.normals, std::vector<Vector3>(4, Vector3(0, 0, -1)));
    EXPECT_EQ(mesh.uv[2], engine::Vector2(1, 1));
    EXPECT_EQ(mesh.triangles, (std::vector<int>{0, 2, 1, 0, 3, 2}));
    EXPECT_EQ(mesh.subMeshCount(), 1);
    // The file's bounds have z between -2 and -1. A maximum of 2 shows that the bounds are in
    // engine space like the vertices.
    EXPECT_EQ(mesh.bounds.max().z, 2.0f);

    auto* renderer = door->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    auto material = renderer->sharedMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->name(), "Bronze");
    EXPECT_EQ(material->shader()->name(), "Vellora/Exhibit");
    EXPECT_EQ(material->renderQueue(), 3000);
    EXPECT_FLOAT_EQ(material->GetFloat("_Glow"), 0.5f);
    EXPECT_EQ(material->color(), engine::Color(1, 0.5f, 0.25f, 1));
    // The texture index given to AddMaterial as its last argument comes back under this property
    // name.
    auto texture = material->GetTexture("_MainTex");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 4);
    EXPECT_EQ(texture->GetPixel(1, 1), engine::Color32(10, 20, 30, 255));
}

TEST_F(AssetBundleTest, ComponentsGetTheirFieldsAndReferencesIntoTheTemplate) {
    std::string error;
    auto bundle = AssetBundle::LoadFromMemory(Sample(), registry, &error);
    ASSERT_NE(bundle, nullptr) << error;
    GameObject* exhibit = bundle->LoadAsset("Exhibit");
    GameObject* door = exhibit->transform()->Find("Door")->gameObject();
    // Found by path, so the references below are checked against the object itself and not against
    // a node number.
    engine::Transform* hinge = exhibit->transform()->Find("Door/Hinge");

    auto* box = door->GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size, Vector3(1, 2, 0.25f));
    EXPECT_TRUE(box->isTrigger);
    auto* animator = door->GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_EQ(animator->parameterCount(), 1);
    EXPECT_EQ(animator->parameters()[0].name, "Interaction");
    EXPECT_EQ(animator->parameters()[0].type, engine::AnimatorControllerParameterType::Trigger);
    EXPECT_TRUE(animator->HasState("Open"));
    auto* audio = door->GetComponent<engine::AudioSource>();
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(audio->clip, nullptr);
    EXPECT_EQ(audio->clip->name(), "Chime");
    EXPECT_EQ(audio->clip->frequency, 22050);
    EXPECT_FLOAT_EQ(audio->volume, 0.75f);
    auto* skinned = door->GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_NE(skinned, nullptr);
    // bones was written as [3, 1], so the root bone is Hinge and the second bone is Door's own
    // transform.
    EXPECT_EQ(skinned->rootBone.get(), hinge);
    ASSERT_EQ(skinned->bones.size(), 2u);
    EXPECT_EQ(skinned->bones[1].get(), door->transform());
    auto* canvas = door->GetComponent<engine::ui::Canvas>();
    ASSERT_NE(canvas, nullptr);
    // The file gives the number of a node, but the field holds a component, so the importer must
    // look up the Camera on node 2.
    EXPECT_EQ(canvas->worldCamera.get(),
              exhibit->transform()->Find("Camera")->gameObject()->GetComponent<engine::Camera>());
}

TEST_F(AssetBundleTest, InstantiatedCopiesRunHooksAndPointIntoThemselves) {
    std::string error;
    auto bundle = AssetBundle::LoadFromMemory(Sample(), registry, &error);
    ASSERT_NE(bundle, nullptr) << error;
    GameObject* prefab = bundle->LoadAsset("Exhibit");
    GameObject* copy = engine::Instantiate(prefab);
    ASSERT_NE(copy, nullptr);
    // Instantiating puts the copy in a scene, and that is when Awake runs. The template's count
    // stays 0.
    EXPECT_NE(copy->scene(), nullptr);
    EXPECT_EQ(copy->GetComponent<Counter>()->awakes, 1);
    EXPECT_EQ(prefab->GetComponent<Counter>()->awakes, 0);
    EXPECT_EQ(copy->transform()->localPosition(), Vector3(1, 2, 3));
    auto* skinned = copy->GetComponentInChildren<engine::SkinnedMeshRenderer>();
    ASSERT_NE(skinned, nullptr);
    // References inside the tree must be remapped to the copy. Left alone they would point at the
    // template's Hinge and go null when the bundle is unloaded.
    EXPECT_EQ(skinned->rootBone.get(), copy->transform()->Find("Door/Hinge"));
    auto* canvas = copy->GetComponentInChildren<engine::ui::Canvas>();
    EXPECT_EQ(canvas->worldCamera.get(), copy->GetComponentInChildren<engine::Camera>());

    // Unloading everything destroys the templates; the copy lives on.
    engine::Ref<GameObject> template_(prefab);
    bundle->Unload(true);
    EXPECT_FALSE(template_);
    EXPECT_EQ(bundle->LoadAsset("Exhibit"), nullptr);
    EXPECT_TRUE(bundle->GetAllAssetNames().empty());
    EXPECT_TRUE(copy->IsAlive());
    // The mesh came from the bundle, yet a live copy must still have it after everything is
    // unloaded.
    EXPECT_NE(copy->GetComponentInChildren<engine::MeshFilter>()->sharedMesh, nullptr);
}

// A glTF binary of this JSON chunk and no binary chunk, written by hand (the writer cannot write
// what the importer must refuse).
std::string GlbOf(std::string json) {
    while (json.size() % 4 != 0) json += ' ';
    // Copies the four bytes in the machine's own order, which has to be little-endian to match the
    // format.
    auto word = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // The total counts the 12-byte header, the 8-byte chunk header and the padded JSON, so 100
    // bytes of JSON give 120.
    return "glTF" + word(2) + word(static_cast<std::uint32_t>(20 + json.size())) +
           word(static_cast<std::uint32_t>(json.size())) + "JSON" + json;
}

TEST_F(AssetBundleTest, ClipsWithTheirSoundComeBackDecoded) {
    engine::AudioClip tone("Chime", 0.25f, 22050, 2);
    // A quarter second of stereo: 22050 / 4 is cut to 5512 frames, times 2 channels is 11024
    // samples. The true length is about 0.24998 s, so the later check on length allows 1e-4.
    tone.samples.resize(22050 / 4 * 2);
    for (std::size_t i = 0; i < tone.samples.size(); ++i) tone.samples[i] = float(i % 100) / 100.0f - 0.5f;
    AssetBundleWriter w;
    std::string error;
    const int clip = w.AddAudioClip("Chime", engine::EncodeAudioClip(tone, engine::AudioEncoding::Wav),
                                    "audio/wav", &error);
    ASSERT_EQ(clip, 0) << error;
    // A refused clip returns -1 with a reason. The writer stays usable: the scene added after it
    // still writes.
    EXPECT_EQ(w.AddAudioClip("Bad", "not a sound", "audio/wav", &error), -1);
    EXPECT_NE(error.find("not a sound file"), std::string::npos) << error;
    const int node = w.AddNode("Speaker", -1, {{"components", {{{"type", "AudioSource"}, {"clip", clip}}}}});
    w.AddScene("S", {node});
    const std::string glb = w.Write(&error);
    ASSERT_FALSE(glb.empty()) << error;

    auto bundle = AssetBundle::LoadFromMemory(glb, registry, &error);
    ASSERT_NE(bundle, nullptr) << error;
    ASSERT_EQ(bundle->audioClips().size(), 1u);
    const auto& back = *bundle->audioClips()[0];
    EXPECT_EQ(back.name(), "Chime");
    EXPECT_EQ(back.frequency, 22050);
    EXPECT_EQ(back.channels, 2);
    EXPECT_NEAR(back.length, 0.25f, 1e-4f);
    EXPECT_TRUE(back.decodePending()) << "decoded when it first plays, not when the bundle opens";
    // Nothing plays in this test, so the clip is decoded by hand.
    bundle->audioClips()[0]->Decode();
    // An exact comparison, so the WAV encoding must carry the float samples without loss.
    EXPECT_EQ(back.samples, tone.samples);

    // A stored sound that is not one names its clip.
    const std::string damaged = WithGlbJson(glb, [](Json& gltf) {
        // Moves the view 8 bytes into the WAV data, past its leading RIFF tag, and cuts it to 16
        // bytes. It still lies inside the buffer, so the refusal must come from the sound and not
        // from a bounds check. byteOffset is optional in glTF and counts as 0 when absent.
        const int view = gltf["extras"]["audioClips"][0]["bufferView"].get<int>();
        gltf["bufferViews"][view]["byteOffset"] = gltf["bufferViews"][view].value("byteOffset", 0) + 8;
        gltf["bufferViews"][view]["byteLength"] = 16;
    });
    EXPECT_EQ(AssetBundle::LoadFromMemory(damaged, registry, &error), nullptr);
    EXPECT_NE(error.find("audioClips"), std::string::npos) << error;
}

TEST_F(AssetBundleTest, BrokenBundlesGiveAReason) {
    const std::string good = Sample();
    // The writer accepts component data without judging it, and the EXPECT confirms that. Refusing
    // it is then the importer's job alone.
    auto withDoor = [](const char* components) {
        std::string error;
        std::string glb = SampleWriter(Json::parse(components)).Write(&error);
        EXPECT_FALSE(glb.empty()) << error;
        return glb;
    };
    // A bundle with a single node, so that the given extras are the one thing that can be wrong
    // with it.
    auto oneNode = [](Json extras) {
        AssetBundleWriter w;
        w.AddScene("One", {w.AddNode("N", -1, std::move(extras))});
        return w.Write();
    };
    // An image's view that claims more bytes than its buffer holds (tinygltf does not check it).
    const std::string imagePastItsBuffer = WithGlbJson(good, [](Json& gltf) {
        // The view is found through the image, so this does not depend on the order in which the
        // writer stores its views. 1 << 20 is 1,048,576 bytes, far more than the sample holds.
        const int view = gltf["images"][0]["bufferView"].get<int>();
        gltf["bufferViews"][view]["byteLength"] = 1 << 20;
    });
    // Views read in place from the binary chunk must stay inside the buffer the JSON declares.
    const std::string viewPastADeclaredBuffer =
        WithGlbJson(good, [](Json& gltf) { gltf["buffers"][0]["byteLength"] = 8; });
    // The opposite of the case above: the JSON declares 4096 bytes more than the binary chunk has.
    // The expected text is tinygltf's own message, so a new version of that library may change it.
    const std::string bufferPastTheChunk = WithGlbJson(good, [](Json& gltf) {
        gltf["buffers"][0]["byteLength"] = gltf["buffers"][0]["byteLength"].get<std::uint64_t>() + 4096;
    });
    std::string badVersion = good;
    const std::size_t version = badVersion.find("\"2.0\"");
    ASSERT_NE(version, std::string::npos);
    // The new text has the same five characters in length, quotes included, so the chunk and file
    // lengths stay right and the version is the one thing wrong.
    badVersion.replace(version, 5, "\"7.0\"");
    // The reason is a part of the message that must appear in it, not the whole message.
    struct Case {
        const char* label;
        std::string bytes;
        const char* reason;
    };
    // Each case spoils one thing. Node 42 does not exist at all, while node 4 exists but belongs
    // to the Second scene; a door in Exhibit may refer to neither. The sample has one clip, so
    // clip 3 is out of range.
    const std::vector<Case> cases = {
        {"empty", "", "empty"},
        {"truncated", good.substr(0, good.size() / 2), "glTF"},
        {"header only", good.substr(0, 12), "glTF"},
        {"not glTF", "{\"asset\": {\"version\": \"2.0\"}} is text, not a binary", "not a glTF binary"},
        {"unknown component type", withDoor(R"([{"type": "Teleporter"}])"),
         "unknown component type 'Teleporter'"},
        {"bad node reference", withDoor(R"([{"type": "SkinnedMeshRenderer", "rootBone": 42}])"),
         "no node 42"},
        {"reference outside the scene", withDoor(R"([{"type": "SkinnedMeshRenderer", "rootBone": 4}])"),
         "no node 4"},
        {"bad field", withDoor(R"([{"type": "BoxCollider", "size": "big"}])"), "size"},
        {"bad clip index", withDoor(R"([{"type": "AudioSource", "clip": 3}])"), "no audio clip 3"},
        {"unknown extras field", oneNode({{"colour", "red"}}), "field 'extras.colour': unknown field"},
        {"bad layer", oneNode({{"layer", 40}}), "layer"},
        {"image view past its buffer", imagePastItsBuffer, "bufferView outside its buffer"},
        {"view past a short buffer", viewPastADeclaredBuffer, "bufferView outside its buffer"},
        {"buffer past the binary chunk", bufferPastTheChunk, "Invalid `byteLength'"},
        // 200,000 levels in extras: refused before tinygltf recurses into them.
        {"deep extras",
         GlbOf(
             R"({"asset":{"version":"2.0"},"scenes":[{"name":"S","nodes":[0]}],"nodes":[{"name":"N","extras":)" +
             std::string(200000, '[') + std::string(200000, ']') + "}]}"),
         "glTF JSON is nested deeper than 512 levels"},
    };
    for (const auto& c : cases) {
        // Puts the case's label into a failure message, since all cases share the same two checks.
        SCOPED_TRACE(c.label);
        std::string error;
        auto bundle = AssetBundle::LoadFromMemory(c.bytes, registry, &error);
        EXPECT_EQ(bundle, nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(AssetBundle::LoadFromMemory(badVersion, registry, &error), nullptr);
    EXPECT_NE(error.find("unsupported glTF version '7.0'"), std::string::npos) << error;
    // Flipping bytes anywhere never crashes: it opens or gives a reason.
    for (std::size_t at = 0; at < good.size(); at += 97) {
        // Starts again from the good bytes, so each pass has exactly one damaged byte. XOR with a
        // non-zero value changes whatever byte is there.
        std::string damaged = good;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5a);
        // Cleared so that the message from an earlier offset cannot stand in for a missing one.
        error.clear();
        // Opening is a valid result too: a changed byte in a vertex position, for example, still
        // leaves a well-formed bundle.
        if (!AssetBundle::LoadFromMemory(damaged, registry, &error)) {
            EXPECT_FALSE(error.empty()) << at;
        }
    }
}

TEST_F(AssetBundleTest, ABufferTinygltfMustCopyImportsTheSameMeshes) {
    // A named buffer is not read in place: tinygltf copies it, and the meshes must not tell the difference.
    const std::string good = Sample();
    // Adding the name leaves the binary data untouched, so any difference between the meshes comes
    // from the way the buffer is read.
    const std::string named = WithGlbJson(good, [](Json& gltf) { gltf["buffers"][0]["name"] = "bin"; });
    std::string error;
    auto inPlace = AssetBundle::LoadFromMemory(good, registry, &error);
    ASSERT_NE(inPlace, nullptr) << error;
    auto copied = AssetBundle::LoadFromMemory(named, registry, &error);
    ASSERT_NE(copied, nullptr) << error;
    ASSERT_EQ(inPlace->meshes().size(), copied->meshes().size());
    // Without this an importer that returned no meshes would pass, because the loop would compare
    // nothing.
    ASSERT_FALSE(inPlace->meshes().empty());
    for (std::size_t i = 0; i < inPlace->meshes().size(); ++i) {
        const engine::Mesh& a = *inPlace->meshes()[i];
        const engine::Mesh& b = *copied->meshes()[i];
        SCOPED_TRACE(a.name());
        EXPECT_FALSE(a.vertices.empty());
        EXPECT_EQ(a.vertices, b.vertices);
        EXPECT_EQ(a.normals, b.normals);
        EXPECT_EQ(a.uv, b.uv);
        EXPECT_EQ(a.triangles, b.triangles);
        EXPECT_EQ(a.bounds.center, b.bounds.center);
        EXPECT_EQ(a.bounds.size, b.bounds.size);
    }
}

TEST_F(AssetBundleTest, TheDefaultRegistryKnowsTheEngineTypesOnly) {
    std::string error;
    // The sample's root carries the test's Counter, which only this fixture's registry knows.
    EXPECT_EQ(AssetBundle::LoadFromMemory(Sample(), &error), nullptr);
    EXPECT_NE(error.find("unknown component type 'Counter'"), std::string::npos) << error;
    AssetBundleWriter w;
    // A second bundle with an engine type alone shows that the first refusal was about Counter and
    // that the default registry does know the engine's components.
    w.AddScene("Box", {w.AddNode("Box", -1, {{"components", {{{"type", "BoxCollider"}}}}})});
    auto bundle = AssetBundle::LoadFromMemory(w.Write(), &error);
    ASSERT_NE(bundle, nullptr) << error;
    EXPECT_NE(bundle->LoadAsset<engine::BoxCollider>("Box"), nullptr);
}

}  // namespace
