/*
 * Assembles one marker's bundle in memory. BuildExhibitBundle first gives an AssetBundleWriter its
 * textures, materials and meshes and keeps the indices it gets back, then places nodes through
 * TreeBuilder, which passes each to the writer and records its pose for the transform document.
 * Components are set up on detached game objects and turned into JSON entries for a node. The
 * random draws here come from one generator seeded by the entry, so adding, dropping or moving a
 * draw changes the values after it. The marker's own features follow last, before the scene is
 * written.
 */
#include "ExhibitBundleBuilder.h"

#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "ExhibitFeatures.h"
#include "MarkerImagePainter.h"
#include "SeededRandom.h"
#include "SoundPainter.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/AssetBundleWriter.h"
#include "engine/core/GameObject.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/effects/ParticleSystemRenderer.h"
#include "engine/json/Json.h"
#include "engine/physics/BoxCollider.h"

namespace vellora::content {

namespace {

using engine::AssetBundleWriter;
using engine::Color;
using engine::Json;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

// A unit cube about the origin with four vertices to a face, 24 in all, so that each face has flat
// normals and a whole picture of its own.
AssetBundleWriter::MeshData Cube(std::string name, int material) {
    AssetBundleWriter::MeshData mesh;
    mesh.name = std::move(name);
    mesh.material = material;
    // Each face: its normal and two in-plane axes chosen so the corners run clockwise seen from outside.
    const Vector3 faces[6][3] = {{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
                                 {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                                 {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}};
    for (const auto& face : faces) {
        const Vector3 n = face[0], u = face[1], v = face[2];
        const int base = int(mesh.positions.size());
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corners) {
            // For the first face, n is (0, 0, -1), u is x and v is y, so corner (-1, -1) lands on
            // (-0.5, -0.5, -0.5).
            mesh.positions.push_back(n * 0.5f + u * (0.5f * c[0]) + v * (0.5f * c[1]));
            mesh.normals.push_back(n);
            // The second coordinate is turned over: the corner at -1 along v gets 1 and the one at
            // +1 gets 0, so the picture's top row lies on the upper edge.
            mesh.uvs.push_back(Vector2((c[0] + 1) * 0.5f, (1 - c[1]) * 0.5f));
        }
        for (int i : {0, 1, 2, 0, 2, 3}) mesh.indices.push_back(base + i);
    }
    return mesh;
}

// A grid in the XZ plane facing up; height(x, z) lifts it into a relief.
template <typename Height>
AssetBundleWriter::MeshData Grid(std::string name, int material, int cells, Height height) {
    AssetBundleWriter::MeshData mesh;
    mesh.name = std::move(name);
    mesh.material = material;
    // One more vertex than cells along each side: 128 cells make 129 x 129 = 16641 vertices and
    // 32768 triangles. cells has to be at least 1, or the step divides by zero.
    const int side = cells + 1;
    const float step = 1.0f / float(cells);
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            const float x = float(i) * step - 0.5f, z = float(j) * step - 0.5f;
            const float y = height(x, z);
            // Slopes by central difference. On the border this asks for the height one step
            // outside the grid, so height has to be defined there too.
            const float dx = (height(x + step, z) - height(x - step, z)) / (2 * step);
            const float dz = (height(x, z + step) - height(x, z - step)) / (2 * step);
            mesh.positions.push_back(Vector3(x, y, z));
            // The normal of a surface y = h(x, z) is along (-dh/dx, 1, -dh/dz); flat ground gives
            // (0, 1, 0).
            mesh.normals.push_back(Vector3(-dx, 1, -dz).normalized());
            mesh.uvs.push_back(
                Vector2(float(i) * step, float(j) * step));  // the picture upright once stood up
        }
    }
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            // With one cell, side is 2 and a, b, c, d are 0, 1, 2, 3, giving the triangles 0 2 3
            // and 0 3 1, which both face up.
            const int a = j * side + i, b = a + 1, c = a + side, d = c + 1;
            for (int k : {a, c, d, a, d, b}) mesh.indices.push_back(k);
        }
    }
    return mesh;
}

AssetBundleWriter::MeshData Quad(std::string name, int material) {
    return Grid(std::move(name), material, 1, [](float, float) { return 0.0f; });
}

Json MaterialExtras(const char* shader, int renderQueue = -1) {
    Json extras = {{"shader", shader}};
    if (renderQueue >= 0) extras["renderQueue"] = renderQueue;
    return extras;
}

// Idle loops until the Interaction trigger; the way back has no condition but an exit time, so the
// model returns by itself.
Json InteractionController(const std::string& marker) {
    return {{"name", marker + "_Controller"},
            {"defaultState", "Idle"},
            {"parameters", {{{"name", "Interaction"}, {"type", "Trigger"}}}},
            {"states",
             {{{"name", "Idle"}, {"length", 2.0}, {"loop", true}},
              {{"name", "Interaction"}, {"length", 1.5}, {"loop", false}}}},
            {"transitions",
             {{{"from", "Idle"},
               {"to", "Interaction"},
               {"conditions", {{{"parameter", "Interaction"}, {"mode", "If"}}}}},
              {{"from", "Interaction"}, {"to", "Idle"}, {"hasExitTime", true}, {"exitTime", 1.0}}}}};
}

// The effect's particle system and its renderer (random draws in a fixed order: the sample stays the same).
void AddParticles(engine::GameObject& effect, SeededRandom& random,
                  std::shared_ptr<engine::Material> material) {
    auto* ps = effect.AddComponent<engine::ParticleSystem>();
    ps->main.duration = 5.0f;
    ps->main.loop = true;
    ps->main.startLifetime = random.Range(1.0f, 3.0f);
    ps->main.startSpeed = random.Range(0.1f, 0.6f);
    ps->main.startSize = random.Range(0.02f, 0.08f);
    // Separate declarators run from left to right, which fixes the order of the three draws.
    const float r = random.Range(0.6f, 1.0f), g = random.Range(0.6f, 1.0f), b = random.Range(0.6f, 1.0f);
    ps->main.startColor = Color(r, g, b, 1.0f);
    ps->main.maxParticles = 200;
    ps->emission.rateOverTime = random.Range(5.0f, 30.0f);
    ps->shape.shapeType = engine::ParticleSystemShapeType::Cone;
    ps->shape.angle = 15.0f;
    ps->shape.radius = 0.1f;
    effect.AddComponent<engine::ParticleSystemRenderer>()->SetSharedMaterials({std::move(material)});
}

// Adds nodes while recording their poses in capture order.
class TreeBuilder {
public:
    explicit TreeBuilder(AssetBundleWriter& writer) : writer_(writer) {}

    // parent has to be a node added earlier, or -1 for the root: names_ gives an unknown one an
    // empty name. childCount_ numbers siblings in the order of the calls, so the root's first
    // child is 0 and its second 1.
    int Add(const std::string& name, int parent, const Vector3& position, const Quaternion& rotation,
            const Vector3& scale, Json extras = {}) {
        const int node = writer_.AddNode(name, parent, std::move(extras));
        writer_.SetPose(node, position, rotation, scale);
        BundleNodePose pose{name, parent < 0 ? "" : names_[parent], childCount_[parent]++, position, rotation,
                            scale};
        names_[node] = name;
        nodes_.push_back(std::move(pose));
        return node;
    }
    // Moves the list out, so it is called once, after the last Add.
    std::vector<BundleNodePose> Take() { return std::move(nodes_); }
    // Of several nodes with one name, the one with the lowest index is returned; -1 when there is
    // none.
    int Find(const std::string& name) const {
        for (const auto& [node, named] : names_) {
            if (named == name) return node;
        }
        return -1;
    }

private:
    AssetBundleWriter& writer_;
    std::map<int, std::string> names_;
    std::map<int, int> childCount_;
    std::vector<BundleNodePose> nodes_;
};

}  // namespace

ExhibitBundle BuildExhibitBundle(const MarkerEntry& entry, std::string* error) {
    SeededRandom random(entry.seed ^ 0x9E3779B9u);
    AssetBundleWriter writer;
    TreeBuilder tree(writer);

    const Color tint(random.Range(0.3f, 1.0f), random.Range(0.3f, 1.0f), random.Range(0.3f, 1.0f));
    // seed + 1, so the plate shows another picture than the marker image, which is painted from
    // the seed itself.
    const int texture =
        writer.AddTexture(entry.name + "_Tex", PaintMarkerImage(entry.seed + 1, 64, 48).EncodeToPNG());
    const int standard = writer.AddMaterial(entry.name + "_Body", tint, MaterialExtras("Standard"));
    const int unlit =
        writer.AddMaterial(entry.name + "_Plate", Color(1, 1, 1), MaterialExtras("Unlit/Texture"), texture);
    const int shadow = writer.AddMaterial(entry.name + "_Shadow", Color(0, 0, 0, 0.5f),
                                          MaterialExtras("Unlit/Transparent", 3000));
    const int additive = writer.AddMaterial(entry.name + "_Glow", Color(1, 0.95f, 0.8f, 1),
                                            MaterialExtras("Legacy Shaders/Particles/Additive", 3100));

    const int cube = writer.AddMesh(Cube(entry.name + "_Cube", standard));
    const int plate = writer.AddMesh(Quad(entry.name + "_Quad", unlit));
    const int shadowQuad = writer.AddMesh(Quad(entry.name + "_ShadowQuad", shadow));

    // Parts are laid out with Y up on an XZ ground; the marker lies in its node's XY plane and faces -Z.
    // Turning the root stands that ground on the marker: Y comes out of it towards the visitor.
    const int root =
        tree.Add(entry.name, -1, Vector3(0, 0, 0), Quaternion::Euler(-90, 0, 0), Vector3(1, 1, 1));

    // Component holders: their entries are written through the components' field tables.
    const auto holder = engine::GameObject::CreateDetached("Model");
    // The model gets a collider whether it is animated or not. Its unit size fits the cube mesh
    // and shrinks with the node's scale.
    holder->AddComponent<engine::BoxCollider>()->size = Vector3(1, 1, 1);
    if (entry.animated) {
        const int controller = writer.AddAnimatorController(InteractionController(entry.name));
        const std::string voiceName = entry.name + "_Voice";
        const float voiceLength = random.Range(2.0f, 8.0f);
        const int clip = AddPaintedSound(writer, voiceName, SeedFor(voiceName, entry.seed), voiceLength);
        holder->AddComponent<engine::Animator>()->SetController(writer.AnimatorControllerAsset(controller));
        auto* voice = holder->AddComponent<engine::AudioSource>();
        voice->clip = writer.AudioClipAsset(clip);
        voice->playOnAwake = false;
        voice->volume = 0.8f;
    }
    // The writer throws when it cannot turn a component into an entry; caught here, that becomes a
    // failed build with the marker's name in the message.
    const auto entries = [&](const engine::GameObject& holder) -> std::optional<Json> {
        try {
            return writer.ComponentEntries(holder);
        } catch (const std::exception& e) {
            if (error) *error = entry.name + ": " + e.what();
            return std::nullopt;
        }
    };
    const std::optional<Json> modelComponents = entries(*holder);
    if (!modelComponents) return {};
    // The features of m-sg-58 look up "Fish" and "Light_Ray" by name, so the common parts take
    // those names for it.
    const bool showcase = entry.name == "m-sg-58";
    const Quaternion flat = Quaternion::Euler(90, 0, 0);  // the quads lie on the marker plane

    // The plate lies 0.001 above the ground and the shadow 0.002, so the two flat quads do not
    // share a plane.
    const int background = tree.Add(showcase ? "BG" : "Plate", root, Vector3(0, 0.001f, 0),
                                    Quaternion::identity(), Vector3(1.2f, 1, 0.9f));
    writer.SetMesh(background, plate);

    const float size = random.Range(0.15f, 0.35f);
    // The second node under the root, hence its child 1, a place the features of m-sg-62 count on.
    // With size 0.2 the cube is centred at y 0.2 and reaches from 0.1 to 0.3.
    const int model = tree.Add(showcase ? "Fish" : "Model", root, Vector3(random.Range(-0.2f, 0.2f), size, 0),
                               Quaternion::Euler(0, random.Range(0.0f, 360.0f), 0), Vector3(size, size, size),
                               {{"components", *modelComponents}});
    writer.SetMesh(model, cube);

    if (entry.particles) {
        const auto effect = engine::GameObject::CreateDetached("Effect");
        AddParticles(*effect, random, writer.MaterialAsset(additive));
        const std::optional<Json> effectComponents = entries(*effect);
        if (!effectComponents) return {};
        tree.Add(showcase ? "Light_Ray" : "Effect", root, Vector3(0, 0.5f, 0), flat, Vector3(1, 1, 1),
                 {{"components", *effectComponents}});
    }
    const int shade = tree.Add(showcase ? "AR_Shadow (1)" : "Shadow", root, Vector3(0, 0.002f, 0),
                               Quaternion::identity(), Vector3(size * 1.4f, 1, size * 1.4f));
    writer.SetMesh(shade, shadowQuad);

    if (entry.fineMesh) {
        // The relief stays within 0.04 + 0.015 = 0.055 of its base. Its draws are the last from
        // this generator, so they shift no other value.
        const float ka = random.Range(8.0f, 14.0f), kb = random.Range(8.0f, 14.0f);
        const int relief = writer.AddMesh(Grid(entry.name + "_Relief", standard, 128, [=](float x, float z) {
            return 0.04f * std::sin(ka * x) * std::cos(kb * z) + 0.015f * std::sin(3 * ka * (x + z));
        }));
        const int node =
            tree.Add("Relief", root, Vector3(0, 0.01f, 0), Quaternion::identity(), Vector3(1, 1, 0.75f));
        writer.SetMesh(node, relief);
    }

    // Features add nodes through tree, not straight to the writer, so that their poses are
    // recorded with the rest.
    FeatureTree features{writer, root,
                         [&](const std::string& name, int parent, const Vector3& position,
                             const Quaternion& rotation, const Vector3& scale, Json extras) {
                             return tree.Add(name, parent, position, rotation, scale, std::move(extras));
                         },
                         [&](const std::string& name) { return tree.Find(name); }};
    AddExhibitFeatures(entry, features);

    writer.AddScene(entry.name, {root});
    ExhibitBundle bundle;
    bundle.bytes = writer.Write(error);
    // Taken even when Write fails, so callers have to judge by the bytes, not by the nodes.
    bundle.nodes = tree.Take();
    return bundle;
}

}  // namespace vellora::content
