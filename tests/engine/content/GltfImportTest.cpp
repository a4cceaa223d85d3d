// glTF 2.0 models as tools export them: the Khronos sample models (and their broken files) that Debian
// ships in assimp-testmodels (scripts/install-deps installs it) each open or are refused with a reason
// naming what is wrong; small files made here show what those lack (quantized and sparse accessors,
// paths that leave the model's folder).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/content/AssetBundle.h"
#include "engine/content/ModelPack.h"
#include "engine/io/Files.h"
#include "engine/json/Json.h"
#include "engine/rendering/Material.h"
#include "engine/rendering/Mesh.h"
#include "engine/rendering/MeshFilter.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/GltfBytes.h"

namespace {

using engine::AssetBundle;
using engine::Json;
using engine::Vector3;
using testing_support::Put;

// The tests turn glTF into packed GLB bytes, load those bytes as an AssetBundle and inspect the
// result. Import starts from a file on disk and ImportJson from JSON and bytes built in memory;
// both hand back an Imported, whose bundle is null when either stage failed. Small helpers then
// reduce a bundle to something comparable: a facing, a triangle count, a world box. Tests share no
// mutable state, only this read-only folder, and the fixture checks for it before each test, even
// those that make their own input.
const std::filesystem::path kModels = "/usr/share/assimp/models/glTF2";

// A null bundle marks failure, and error then holds what the failing stage wrote. Both stages
// write to the same string, so a test can look for a reason without knowing whether packing or
// loading refused the model.
struct Imported {
    std::shared_ptr<AssetBundle> bundle;
    std::string error;
};

// Packs first and loads second. When packing fails it returns early, so the bundle stays null and
// the packer's message is kept. The file's stem goes in as the last argument because it serves as
// the asset name when neither the scene nor a root node has one: SceneWithoutNodes.gltf yields the
// asset "SceneWithoutNodes".
Imported Import(const std::filesystem::path& path) {
    Imported out;
    auto glb = engine::PackModelFile(path, &out.error);
    if (!glb) return out;
    out.bundle = AssetBundle::LoadFromMemory(*glb, AssetBundle::DefaultComponentRegistry(), &out.error,
                                             path.stem().string());
    return out;
}

// The facing of a mesh's first triangle (engine space).
Vector3 FirstFace(const engine::Mesh& mesh) {
    const auto& v = mesh.vertices;
    const auto& t = mesh.triangles;
    // The cross product of the two edges leaving the first corner points to one side or the other
    // depending on the winding, so swapping two indices flips the sign. Normalizing lets a caller
    // read a dot product with another unit normal as a cosine. The mesh must have at least three
    // indices.
    return Vector3::Cross(v[t[1]] - v[t[0]], v[t[2]] - v[t[0]]).normalized();
}

// Takes the first mesh without checking that it is the only one. The reference points into a mesh
// the bundle holds, so keep the bundle alive while using it.
const engine::Mesh& OnlyMesh(const AssetBundle& bundle) {
    return *bundle.meshes().at(0);
}

// One sample file and what is expected of it. A row either opens, and check may look inside the
// bundle, or is refused, and refusal is a piece of the error text to find; check is not run for
// refused rows.
struct Row {
    const char* file;
    const char* refusal;  // empty: opens
    std::function<void(const AssetBundle&)> check;
};

class GltfImportTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so a machine without the
    // models reports a clear failure instead of a string of import errors, and does not pass
    // silently.
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::is_directory(kModels))
            << kModels << " is missing: scripts/install-deps installs assimp-testmodels";
    }
};

TEST_F(GltfImportTest, SampleModelsOpenOrAreRefusedWithTheirReason) {
    const std::vector<Row> rows = {
        // Unnamed scenes take the root node's name, or the file's.
        {"BoxTextured-glTF-Binary/BoxTextured.glb", "",
         [](const AssetBundle& b) {
             EXPECT_EQ(b.GetAllAssetNames(), std::vector<std::string>{"BoxTextured"});
             // A box has 6 faces of 2 triangles each, and 6 x 2 x 3 corners gives 36 indices.
             EXPECT_EQ(OnlyMesh(b).triangles.size(), 36u);
             ASSERT_EQ(b.materials().size(), 1u);
             EXPECT_TRUE(b.materials()[0]->GetTexture("_MainTex"));
             EXPECT_EQ(b.materials()[0]->shader()->name(), "Standard");
         }},
        // The same box as .gltf with its .bin and .png beside it, and with both embedded as data URIs.
        {"BoxTextured-glTF/BoxTextured.gltf", "",
         [](const AssetBundle& b) {
             EXPECT_EQ(OnlyMesh(b).triangles.size(), 36u);
             // Asserted, not expected, because the next line dereferences the texture. An ASSERT
             // inside one of these lambdas leaves only the lambda, so the remaining rows still
             // run.
             ASSERT_TRUE(b.materials()[0]->GetTexture("_MainTex"));
             EXPECT_GT(b.materials()[0]->GetTexture("_MainTex")->width(), 0);
         }},
        {"BoxTextured-glTF-Embedded/BoxTextured.gltf", "",
         [](const AssetBundle& b) { EXPECT_TRUE(b.materials()[0]->GetTexture("_MainTex")); }},
        {"2CylinderEngine-glTF-Binary/2CylinderEngine.glb", "",
         [](const AssetBundle& b) { EXPECT_EQ(b.meshes().size(), 29u); }},
        {"TestNoRootNode/SceneWithoutNodes.gltf", "",
         [](const AssetBundle& b) {
             EXPECT_EQ(b.GetAllAssetNames(), std::vector<std::string>{"SceneWithoutNodes"});
         }},
        {"TestNoRootNode/NoScene.gltf", "",
         [](const AssetBundle& b) { EXPECT_TRUE(b.GetAllAssetNames().empty()); }},
        {"textureTransform/TextureTransformTest.gltf", "",
         [](const AssetBundle& b) {
             const auto& offsetU = *b.materials().at(0);
             EXPECT_EQ(offsetU.name(), "Offset U");
             EXPECT_NEAR(offsetU.GetTextureOffset("_MainTex").x, 0.5f, 1e-6f);
             EXPECT_NEAR(offsetU.GetTextureOffset("_MainTex").y, 0.0f, 1e-6f);
             EXPECT_EQ(offsetU.GetFloat("_Metallic"), 0.0f);
         }},
        // Morph targets become blend shapes; a skin's joints and weights come with the vertices.
        {"glTF-Sample-Models/AnimatedMorphCube-glTF/AnimatedMorphCube.gltf", "",
         [](const AssetBundle& b) {
             const auto& mesh = OnlyMesh(b);
             ASSERT_EQ(mesh.blendShapes.size(), 2u);
             EXPECT_EQ(mesh.blendShapes[0].name, "target 0");  // the file names none
             // Deltas run parallel to the vertices, one per vertex, so a differing size would pair
             // offsets with the wrong points.
             EXPECT_EQ(mesh.blendShapes[0].deltaVertices.size(), mesh.vertices.size());
             EXPECT_EQ(mesh.tangents.size(), mesh.vertices.size());  // stored in the file
         }},
        {"simple_skin/simple_skin.gltf", "",
         [](const AssetBundle& b) {
             const auto& mesh = OnlyMesh(b);
             ASSERT_EQ(mesh.boneWeights.size(), mesh.vertices.size());
             for (const auto& w : mesh.boneWeights)
                 EXPECT_NEAR(w.weight0 + w.weight1 + w.weight2 + w.weight3, 1.0f, 1e-5f);
         }},
        {"ClearCoat-glTF/ClearCoatTest.gltf", "",
         [](const AssetBundle& b) {
             bool normalMapped = false;
             // Any one material with a normal map is enough; the loop does not depend on their
             // order or names.
             for (const auto& m : b.materials()) normalMapped = normalMapped || m->GetTexture("_BumpMap");
             EXPECT_TRUE(normalMapped);
         }},
        // Strips and fans come back as triangles facing as the plain triangle list does.
        {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_04.gltf", "",
         [](const AssetBundle& b) { EXPECT_EQ(OnlyMesh(b).triangles.size(), 6u); }},
        {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_05.gltf", "",
         [](const AssetBundle& b) { EXPECT_EQ(OnlyMesh(b).triangles.size(), 6u); }},
        // Points and lines are not drawn, and say so.
        {"glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_01.gltf", "",
         [](const AssetBundle& b) {
             // The file still counts as opened: its refusal is empty, and the undrawn primitive
             // leaves one warning and a mesh without triangles. The size is asserted so that
             // reading the first warning is valid.
             ASSERT_EQ(b.warnings().size(), 1u);
             EXPECT_NE(b.warnings()[0].find("mode 1 (points or lines) is not drawn"), std::string::npos);
             EXPECT_TRUE(OnlyMesh(b).triangles.empty());
         }},
        // The broken ones.
        {"IndexOutOfRange/IndexOutOfRange.gltf",
         "mesh 0 'Mesh' primitive 0: index 255 past the vertices",
         {}},
        {"IndexOutOfRange/AllIndicesOutOfRange.gltf",
         "mesh 0 'Mesh' primitive 0: index 65535 past the vertices",
         {}},
        {"BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb", "POSITION: a value is not a finite number", {}},
        {"RecursiveNodes/RecursiveNodes.gltf", "node 0 appears twice in the tree", {}},
        {"MissingBin/BoxTextured.gltf",
         "buffer 0: the file 'BoxTextured0.bin' is missing beside the model",
         {}},
        {"IncorrectVertexArrays/Cube.gltf", "the index count is not a multiple of 3", {}},
        {"BoxTextured-glTF-techniqueWebGL/BoxTextured.gltf",
         "requires the extension KHR_technique_webgl",
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const Imported got = Import(kModels / row.file);
        if (std::string(row.refusal).empty()) {
            // This ASSERT stands in the test body itself, so a model that should open but does not
            // ends the whole table, and later rows are not tried. The refused rows below use
            // EXPECT and let the loop go on.
            ASSERT_TRUE(got.bundle) << got.error;
            // Calling an empty std::function throws, so a row may leave check out.
            if (row.check) row.check(*got.bundle);
        } else {
            EXPECT_FALSE(got.bundle);
            // Looks for the reason anywhere in the message, so text around it may change without
            // breaking the row.
            EXPECT_NE(got.error.find(row.refusal), std::string::npos) << got.error;
        }
    }
}

// Triangles with some area (compressors drop the degenerate ones).
std::size_t Triangles(const AssetBundle& b) {
    // The cross product's length is twice the triangle's area, so a squared length above 1e-12
    // means an area above 5e-7. Areas are measured in each mesh's own units, before any node
    // scale.
    std::size_t n = 0;
    for (const auto& m : b.meshes()) {
        const auto& v = m->vertices;
        const auto& t = m->triangles;
        // Writing k + 2 < size, not k < size - 2, keeps an empty list from wrapping the unsigned
        // subtraction round to a huge bound.
        for (std::size_t k = 0; k + 2 < t.size(); k += 3)
            if (Vector3::Cross(v[t[k + 1]] - v[t[k]], v[t[k + 2]] - v[t[k]]).sqrMagnitude() > 1e-12f) ++n;
    }
    return n;
}

// The world-space box of every mesh vertex of the first asset.
std::pair<Vector3, Vector3> WorldBounds(const AssetBundle& b) {
    // The box starts inside out, so the first vertex sets both corners. An asset without vertices
    // would return it still inverted.
    Vector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    const engine::GameObject* asset = b.LoadAsset(b.GetAllAssetNames().at(0));
    for (const auto* filter : asset->GetComponentsInChildren<engine::MeshFilter>(true)) {
        // The node's transform has to be applied before comparing: quantized meshes store
        // positions in another scale and rely on their nodes to bring them back, so raw vertices
        // would not match the plain file's.
        const auto m = filter->transform()->localToWorldMatrix();
        for (const Vector3& v : filter->sharedMesh->vertices) {
            const Vector3 w = m.MultiplyPoint3x4(v);
            lo = Vector3::Min(lo, w);
            hi = Vector3::Max(hi, w);
        }
    }
    return {lo, hi};
}

// The same engine compressed with Draco (from the package) and with meshopt and quantization (gltfpack,
// run here): decoded when packed, the same geometry as the plain file.
TEST_F(GltfImportTest, CompressedMeshesAreDecodedWhenPacked) {
    const Imported plain = Import(kModels / "2CylinderEngine-glTF-Binary/2CylinderEngine.glb");
    ASSERT_TRUE(plain.bundle) << plain.error;
    const Imported draco = Import(kModels / "draco/2CylinderEngine.gltf");
    ASSERT_TRUE(draco.bundle) << draco.error;
    // Quantizing makes a few slivers degenerate: within 0.1% of the plain count.
    const double want = static_cast<double>(Triangles(*plain.bundle));
    EXPECT_NEAR(static_cast<double>(Triangles(*draco.bundle)), want, want * 0.001);
    ASSERT_EQ(draco.bundle->meshes().size(), plain.bundle->meshes().size());
    const auto [plainLo, plainHi] = WorldBounds(*plain.bundle);
    // The length of the box's diagonal. Corner differences are judged as a share of it, 1%, so the
    // tolerance follows the model's size.
    const float size = (plainHi - plainLo).magnitude();
    // Only the low corner is compared for Draco; the meshopt file below has both corners checked.
    EXPECT_LT((WorldBounds(*draco.bundle).first - plainLo).magnitude(), size * 0.01f);

    // Removing the folder is left to this object, so it must stay in scope until the packed file
    // has been read and imported.
    testing_support::TempDir dir;
    const auto packed = dir.path() / "engine-meshopt.glb";
    // The paths are quoted for the shell, and the tool's output is discarded, leaving the exit
    // status as the only sign of failure.
    const std::string command = "gltfpack -c -i '" +
                                (kModels / "2CylinderEngine-glTF-Binary/2CylinderEngine.glb").string() +
                                "' -o '" + packed.string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "gltfpack failed (scripts/install-deps installs it)";
    auto bytes = engine::ReadFileBytes(packed);
    ASSERT_TRUE(bytes);
    // Confirms that the tool really used both extensions; without them the comparison would pass
    // on an ordinary file and prove nothing about decoding. The names can be searched for directly
    // because a GLB keeps its JSON as plain text.
    ASSERT_NE(bytes->find("EXT_meshopt_compression"), std::string::npos);
    ASSERT_NE(bytes->find("KHR_mesh_quantization"), std::string::npos);
    const Imported meshopt = Import(packed);
    ASSERT_TRUE(meshopt.bundle) << meshopt.error;
    EXPECT_NEAR(static_cast<double>(Triangles(*meshopt.bundle)), want, want * 0.001);
    // Quantized positions, scaled back by their nodes, fill the same space (to gltfpack's 14 bits).
    const auto [lo, hi] = WorldBounds(*meshopt.bundle);
    EXPECT_GT(size, 1.0f);
    EXPECT_LT((lo - plainLo).magnitude(), size * 0.01f);
    EXPECT_LT((hi - plainHi).magnitude(), size * 0.01f);
}

TEST_F(GltfImportTest, StripsAndFansFaceAsTheTriangleList) {
    const Imported list =
        Import(kModels / "glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_06.gltf");
    ASSERT_TRUE(list.bundle) << list.error;
    // The plain triangle list sets the reference direction that each strip and fan must share.
    const Vector3 facing = FirstFace(OnlyMesh(*list.bundle));
    for (const char* file : {"Mesh_PrimitiveMode_04.gltf", "Mesh_PrimitiveMode_05.gltf",
                             "Mesh_PrimitiveMode_12.gltf", "Mesh_PrimitiveMode_13.gltf"}) {
        SCOPED_TRACE(file);
        const Imported got = Import(kModels / "glTF-Asset-Generator/Mesh_PrimitiveMode" / file);
        ASSERT_TRUE(got.bundle) << got.error;
        const auto& mesh = OnlyMesh(*got.bundle);
        // Checks each triangle, not just the first: in a strip every second triangle has its
        // winding reversed and must be turned back, a mistake that would show only from triangle 1
        // onwards.
        for (std::size_t k = 0; k + 2 < mesh.triangles.size(); k += 3) {
            const auto& v = mesh.vertices;
            const Vector3 n = Vector3::Cross(v[mesh.triangles[k + 1]] - v[mesh.triangles[k]],
                                             v[mesh.triangles[k + 2]] - v[mesh.triangles[k]]);
            // Both vectors have unit length, so 0.99 allows about 8 degrees of difference, while a
            // triangle facing backwards gives about -1.
            EXPECT_GT(Vector3::Dot(n.normalized(), facing), 0.99f) << "triangle " << k / 3;
        }
    }
}

// ---- small files made here ------------------------------------------------------------------------

// One triangle: positions as normalized shorts (KHR_mesh_quantization), indices as bytes.
Json QuantizedTriangle(std::string* binOut) {
    std::string bin;
    // A normalized short is divided by 32767, so these are the corners (0, 0, 0), (1, 0, 0) and
    // (0, 1, 0).
    Put<std::int16_t>(bin, {0, 0, 0, 32767, 0, 0, 0, 32767, 0});  // 18 bytes
    // The 18 bytes of positions grow to 20, which is the byteOffset of the index view in the JSON
    // below.
    Put<std::int16_t>(bin, {0});                                  // pad to 4
    // Three indices and one byte of padding bring the buffer to the 24 bytes its byteLength
    // declares.
    Put<std::uint8_t>(bin, {0, 1, 2, 0});
    *binOut = bin;
    return Json::parse(R"({
      "asset": {"version": "2.0"}, "extensionsUsed": ["KHR_mesh_quantization"],
      "extensionsRequired": ["KHR_mesh_quantization"],
      "scenes": [{"nodes": [0]}], "nodes": [{"name": "Tri", "mesh": 0}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
      "accessors": [
        {"bufferView": 0, "componentType": 5122, "normalized": true, "count": 3, "type": "VEC3"},
        {"bufferView": 1, "componentType": 5121, "count": 3, "type": "SCALAR"}],
      "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 18}, {"buffer": 0, "byteOffset": 20, "byteLength": 3}],
      "buffers": [{"byteLength": 24}]
    })");
}

// Takes the JSON by value, so the data URI written into buffer 0 does not reach the caller's copy.
// The URI carries the bytes, hence the empty folder given to the packer. The buffer's byteLength
// is not touched: a caller that changes the size of bin must update it.
Imported ImportJson(Json gltf, const std::string& bin) {
    gltf["buffers"][0]["uri"] = testing_support::DataUri(bin);
    Imported out;
    auto glb = engine::PackModel(gltf.dump(), {}, &out.error);
    if (!glb) return out;
    out.bundle =
        AssetBundle::LoadFromMemory(*glb, AssetBundle::DefaultComponentRegistry(), &out.error, "made");
    return out;
}

TEST_F(GltfImportTest, QuantizedAndSparseAccessorsReadAsFloats) {
    std::string bin;
    const Json quantized = QuantizedTriangle(&bin);
    Imported got = ImportJson(quantized, bin);
    ASSERT_TRUE(got.bundle) << got.error;
    EXPECT_EQ(got.bundle->GetAllAssetNames(), std::vector<std::string>{"Tri"});
    const auto& mesh = OnlyMesh(*got.bundle);
    ASSERT_EQ(mesh.vertices.size(), 3u);
    // Exact equality holds because 32767 / 32767 is exactly 1.
    EXPECT_EQ(mesh.vertices[1], Vector3(1, 0, 0));
    EXPECT_EQ(mesh.vertices[2], Vector3(0, 1, 0));
    // The file lists 0, 1, 2. Mirroring z turns the winding round, so the last two corners are
    // swapped to keep the triangle facing the same way.
    EXPECT_EQ(mesh.triangles, (std::vector<int>{0, 2, 1}));

    // A sparse accessor over no bufferView: zeros, with vertex 2 moved to (0, 0, 2) (z mirrored).
    Json sparse = quantized;
    std::string sparseBin = bin;
    // The sparse index, vertex 2, lands at byte 24, right after the original data; three bytes of
    // padding put the float values at byte 28, where they are suitably aligned.
    Put<std::uint8_t>(sparseBin, {2, 0, 0, 0});
    Put<float>(sparseBin, {0.0f, 0.0f, 2.0f});
    sparse["accessors"][0] = Json::parse(R"({"componentType": 5126, "count": 3, "type": "VEC3",
        "sparse": {"count": 1, "indices": {"bufferView": 2, "componentType": 5121},
                   "values": {"bufferView": 3}}})");
    sparse["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", 24}, {"byteLength", 1}});
    sparse["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", 28}, {"byteLength", 12}});
    // The buffer is now 24 + 4 + 12 = 40 bytes, and the declared length must follow it for the new
    // views to fit.
    sparse["buffers"][0]["byteLength"] = sparseBin.size();
    // Replacing got lets go of the first bundle, so the mesh reference taken above must not be
    // used from here on; the checks below fetch the mesh again.
    got = ImportJson(sparse, sparseBin);
    ASSERT_TRUE(got.bundle) << got.error;
    EXPECT_EQ(OnlyMesh(*got.bundle).vertices[2], Vector3(0, 0, -2));
    // Vertex 1 was (1, 0, 0) in the quantized version. Zero here shows that elements the sparse
    // list does not mention start from zero and not from the old view.
    EXPECT_EQ(OnlyMesh(*got.bundle).vertices[1], Vector3(0, 0, 0));

    // A sparse index past the elements is refused by name.
    std::string badBin = sparseBin;
    // Byte 24 holds the only sparse index. With 3 elements the valid values are 0 to 2, so 7 is
    // refused while the JSON stays the same.
    badBin[24] = 7;
    got = ImportJson(sparse, badBin);
    EXPECT_FALSE(got.bundle);
    EXPECT_NE(got.error.find("(accessor 0): sparse index 7 past the 3 elements"), std::string::npos)
        << got.error;
}

// A tool's materials in the Standard family's terms (engine/render/README.md).
TEST_F(GltfImportTest, MetallicRoughnessMaterialsMapOntoTheStandardFamily) {
    std::string bin;
    Json gltf = QuantizedTriangle(&bin);
    gltf["extensionsUsed"] = {"KHR_mesh_quantization", "KHR_materials_emissive_strength",
                              "KHR_materials_unlit"};
    // No primitive refers to these materials, yet all four are expected in the bundle, in the
    // file's order, which is why the checks below can go by index.
    gltf["materials"] = Json::parse(R"([
      {"name": "Gold", "pbrMetallicRoughness": {"baseColorFactor": [0.5, 0.5, 0.5, 1], "metallicFactor": 0.9,
                                                "roughnessFactor": 0.25},
       "emissiveFactor": [0.25, 0, 0], "extensions": {"KHR_materials_emissive_strength": {"emissiveStrength": 4}}},
      {"name": "Leaves", "alphaMode": "MASK", "alphaCutoff": 0.3, "doubleSided": true},
      {"name": "Glass", "alphaMode": "BLEND"},
      {"name": "Sign", "extensions": {"KHR_materials_unlit": {}}}])");
    const Imported got = ImportJson(gltf, bin);
    ASSERT_TRUE(got.bundle) << got.error;
    const auto& m = got.bundle->materials();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0]->shader()->name(), "Standard");
    EXPECT_NEAR(m[0]->GetColor("_Color").r, 0.7354f, 1e-3f);  // linear 0.5 in sRGB
    EXPECT_NEAR(m[0]->GetFloat("_Metallic"), 0.9f, 1e-6f);
    // Glossiness is the opposite of roughness: 1 - 0.25 = 0.75.
    EXPECT_NEAR(m[0]->GetFloat("_Glossiness"), 0.75f, 1e-6f);
    EXPECT_NEAR(m[0]->GetColor("_EmissionColor").r, 1.0f, 1e-5f);  // 0.25 x 4
    // _Mode follows alphaMode: 0 when the file gives none, as here, 1 for MASK and 2 for BLEND.
    EXPECT_EQ(m[0]->GetFloat("_Mode"), 0.0f);
    // doubleSided shows up twice: as the choice of this shader and as _Cull set to 0 below.
    EXPECT_EQ(m[1]->shader()->name(), "Standard_CullOff");
    EXPECT_EQ(m[1]->GetFloat("_Mode"), 1.0f);
    EXPECT_NEAR(m[1]->GetFloat("_Cutoff"), 0.3f, 1e-6f);
    EXPECT_EQ(m[1]->GetFloat("_Cull"), 0.0f);
    EXPECT_EQ(m[2]->GetFloat("_Mode"), 2.0f);
    EXPECT_GE(m[2]->renderQueue(), 3000);
    EXPECT_EQ(m[3]->shader()->name(), "Mobile/Unlit (Supports Lightmap)");
}

TEST_F(GltfImportTest, PackingReadsOnlyFilesBesideTheModel) {
    testing_support::TempDir dir;
    std::string bin;
    Json gltf = QuantizedTriangle(&bin);
    // Three ways of pointing away from the model's folder: climbing out of it, an absolute path
    // and a web address. A real folder is passed to the packer, so the refusal comes from the URI
    // and not from having nowhere to look.
    for (const char* uri : {"../outside.bin", "/etc/hostname", "http://example.com/a.bin"}) {
        SCOPED_TRACE(uri);
        gltf["buffers"][0]["uri"] = uri;
        std::string error;
        EXPECT_FALSE(engine::PackModel(gltf.dump(), dir.path(), &error));
        EXPECT_NE(error.find("buffer 0:"), std::string::npos) << error;
    }
    // A bundle never reads a file at run time, even one beside it.
    std::ofstream(dir.path() / "tri.bin", std::ios::binary) << bin;
    // The stream that wrote tri.bin was a temporary, closed at the end of its statement, so the
    // file is complete before the packer opens it.
    gltf["buffers"][0]["uri"] = "tri.bin";
    std::string error;
    auto glb = engine::PackModel(gltf.dump(), dir.path(), &error);
    ASSERT_TRUE(glb) << error;
    // The loader is given no folder, so this succeeds only if the packer copied the bytes of
    // tri.bin into the GLB.
    EXPECT_TRUE(AssetBundle::LoadFromMemory(*glb, &error)) << error;
    // The same JSON in a .glb of its own, still naming the file: refused, and nothing read.
    std::string json = gltf.dump();
    while (json.size() % 4 != 0) json += ' ';
    // A GLB begins with a 12-byte header (magic, version, total length), then 8 bytes giving the
    // first chunk's length and type, hence 20 plus the JSON. The JSON was padded with spaces
    // because chunks must end on a 4-byte boundary, and its length is taken after that padding.
    std::string handMade = "glTF";
    Put<std::uint32_t>(handMade, {2, static_cast<std::uint32_t>(20 + json.size()),
                                  static_cast<std::uint32_t>(json.size()), 0x4E4F534Au});
    // No binary chunk follows, so the buffer's data could come only from the named file.
    handMade += json;
    EXPECT_FALSE(AssetBundle::LoadFromMemory(handMade, &error));
    EXPECT_NE(error.find("external file 'tri.bin' is not allowed in a bundle"), std::string::npos) << error;
}

}  // namespace
