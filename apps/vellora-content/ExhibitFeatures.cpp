/*
 * Gives particular markers the named objects, materials and behaviours that their set-up edits
 * look for. A table maps a marker's name to one function, which builds its nodes through a Kit;
 * the Kit turns short calls into component JSON, makes the writer's assets and reuses the model
 * meshes and textures it already has. Nodes go out through the add and find callbacks of
 * FeatureTree, so they join the tree that the bundle builder records. AddExhibitFeatures runs the
 * marker's function first and AddEditedObjects after it, since the second adds only what a search
 * by name does not find.
 */
#include "ExhibitFeatures.h"

#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "ExhibitModels.h"
#include "MarkerImagePainter.h"
#include "SeededRandom.h"
#include "Shapes.h"
#include "SoundPainter.h"
#include "core/Museum.h"

namespace vellora::content {

namespace {

using engine::Json;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

constexpr int kWaterLayer = 4;  // a layer the set-ups move content out of
// Indexed by balloon number in the m-sg-66 features, whose loop runs to 3; the two counts have to
// stay together.
const engine::Color kBalloonColours[] = {
    {0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.5f, 0.95f, 1}, {0.95f, 0.8f, 0.15f, 1}};

// The building blocks of a marker's features.
class Kit {
public:
    // The cube goes into the bundle at once, because Mesh and Skinned are const and only read its
    // index. The tree is kept by reference and has to outlive the Kit.
    Kit(FeatureTree& tree, const MarkerEntry& entry) : tree_(tree), marker_(entry.name), seed_(entry.seed) {
        cube_ = tree_.writer.AddMesh(CubeMesh());
    }

    const std::string& marker() const { return marker_; }
    int root() const { return tree_.root; }
    // Gives -1 for an unknown name. Node reads -1 as the root, so a child of a missing parent ends
    // up under the root instead of failing.
    int Find(const std::string& name) const { return tree_.find(name); }

    // A node under parent (the root for -1) with components and further extras ("active", "layer").
    int Node(const std::string& name, int parent = -1, Json components = Json::array(), Vector3 position = {},
             Vector3 scale = {1, 1, 1}, Json more = Json::object(),
             Quaternion rotation = Quaternion::identity()) {
        // Has to be settled here: components is moved into the extras further down and is of no
        // use after that.
        const bool drawn = HasMesh(components);
        const int under = parent < 0 ? tree_.root : parent;
        // Only a meshed node left at scale 1 is given a box by Spread. A caller who sets another
        // scale keeps the exact pose, as the hand of m-bs-09 with 0.6 does.
        if (drawn && scale == Vector3(1, 1, 1)) Spread(name, under, position, scale);
        Json extras = std::move(more);
        // A null passed as {} and an empty array both count as empty, so a plain node carries no
        // "components" key.
        if (!components.empty()) extras["components"] = std::move(components);
        const int node =
            tree_.add(name, under, position, rotation, scale, extras.empty() ? Json() : std::move(extras));
        // Entered after Spread has run, so Spread sees the number of meshed nodes before this one,
        // and later children find their parent in the set.
        if (drawn) drawn_.insert(node);
        return node;
    }

    // Makes a new material on each call, numbered by a counter: the first two of m-bs-08 are
    // m-bs-08_M0 and m-bs-08_M1. shader and queue overwrite the same keys in properties, and a
    // negative queue writes none.
    int Mat(const std::string& shader, int queue = -1, Json properties = Json::object(),
            engine::Color colour = engine::Color(0.8f, 0.8f, 0.8f, 1)) {
        Json extras = std::move(properties);
        extras["shader"] = shader;
        if (queue >= 0) extras["renderQueue"] = queue;
        return tree_.writer.AddMaterial(marker_ + "_M" + std::to_string(materials_++), colour,
                                        std::move(extras));
    }

    // The shared cube under a MeshRenderer. Other keys in renderer are kept; "type" and
    // "materials" are overwritten.
    Json Mesh(std::vector<int> materials, Json renderer = Json::object()) const {
        renderer["type"] = "MeshRenderer";
        renderer["materials"] = materials;
        return Json::array({{{"type", "MeshFilter"}, {"mesh", cube_}}, renderer});
    }
    // A mesh other than the cube: a sphere of this radius, made once per radius.
    Json Ball(float radius, std::vector<int> materials) {
        // The map makes a 0 for a new radius, and 0 could also be a mesh index, so indices are
        // stored plus one: mesh 3 is kept as 4 and read back as 3.
        int& mesh = spheres_[radius];
        if (mesh == 0) {
            shapes::Mesh sphere = shapes::Sphere(radius);
            sphere.name = "FeatureSphere" + std::to_string(int(radius * 1000));
            mesh = tree_.writer.AddMesh(std::move(sphere)) + 1;
        }
        Json renderer = {{"type", "MeshRenderer"}, {"materials", materials}};
        return Json::array({{{"type", "MeshFilter"}, {"mesh", mesh - 1}}, renderer});
    }
    // A modelled object (see ExhibitModels) in a material of shader painted with its palette; colour
    // tints the palette.
    Json Model(const std::string& kind, const std::string& shader = "Standard", int queue = -1,
               Json properties = Json::object(), engine::Color colour = engine::Color(1, 1, 1, 1)) {
        const auto [mesh, material] = Modelled(kind, shader, queue, std::move(properties), colour);
        return Json::array({{{"type", "MeshFilter"}, {"mesh", mesh}},
                            {{"type", "MeshRenderer"}, {"materials", {material}}}});
    }
    // A SkinnedMeshRenderer names its mesh itself, so unlike in Model there is no MeshFilter
    // beside it.
    Json SkinnedModel(const std::string& kind, const std::string& shader = "Standard",
                      Json properties = Json::object()) {
        const auto [mesh, material] =
            Modelled(kind, shader, -1, std::move(properties), engine::Color(1, 1, 1, 1));
        return Json::array({{{"type", "SkinnedMeshRenderer"}, {"materials", {material}}, {"mesh", mesh}}});
    }
    Json Skinned(int material, Json renderer = Json::object()) const {
        renderer["type"] = "SkinnedMeshRenderer";
        renderer["materials"] = {material};
        renderer["mesh"] = cube_;
        return Json::array({renderer});
    }
    Json Particle(int material, Json system = Json::object()) const {
        system["type"] = "ParticleSystem";
        // The defaults stand in for a missing "main" as a whole and are not merged. A caller who
        // gives just startSize, as for the drops in m-bs-17, sends no lifetime and no particle
        // limit.
        if (!system.contains("main"))
            system["main"] = {{"startSize", 0.05}, {"startLifetime", 2.0}, {"maxParticles", 100}};
        return Json::array({system, {{"type", "ParticleSystemRenderer"}, {"materials", {material}}}});
    }
    int Texture() {
        // Painted on first use and shared afterwards. seed + 7 keeps it apart from the marker
        // image (seed) and the plate's picture (seed + 1).
        if (texture_ < 0)
            texture_ = tree_.writer.AddTexture(marker_ + "_Paint",
                                               PaintMarkerImage(seed_ + 7, 32, 32).EncodeToPNG());
        return texture_;
    }
    // The touch hint's picture: a fingertip with two ripples, white edged in dark so it reads on any wall.
    int HintTexture() {
        if (hint_ < 0) {
            constexpr int kSize = 64;
            engine::Texture2D image(kSize, kSize);
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    // Distance from the pixel's centre to the middle of the image: pixel (32, 32)
                    // is 0.71 away and falls in the fingertip.
                    const float r = std::hypot(x + 0.5f - kSize / 2.0f, y + 0.5f - kSize / 2.0f);
                    engine::Color32 c{0, 0, 0, 0};
                    // Paints white within 1.5 of the radius and a dark edge of half the alpha out
                    // to 3, the edge only where nothing is painted yet. At r = 27 the ring of 29
                    // is 2 away, so the pixel turns dark with alpha 110 / 2 = 55.
                    const auto ring = [&](float radius, std::uint8_t alpha) {
                        const float d = std::fabs(r - radius);
                        if (d < 1.5f)
                            c = {255, 255, 255, alpha};
                        else if (d < 3.0f && c.a == 0)
                            c = {30, 30, 40, static_cast<std::uint8_t>(alpha / 2)};
                    };
                    // The rings cover 26 to 32 and 18 to 24, so they leave a clear gap between
                    // them and the outer one just fits the 64 pixel image.
                    ring(29.0f, 110);
                    ring(21.0f, 190);
                    // The fingertip reaches to 10 and its dark edge to 12.5, well inside the 18
                    // where the inner ring begins, so neither covers the other.
                    if (r < 10.0f)
                        c = {255, 255, 255, 255};
                    else if (r < 12.5f)
                        c = {30, 30, 40, 220};
                    image.SetPixel(x, y, c);
                }
            hint_ = tree_.writer.AddTexture(marker_ + "_TouchHint", image.EncodeToPNG());
        }
        return hint_;
    }
    // The seed comes from the clip's full name and the marker's seed, so a sound does not change
    // when others are added or moved. No clip is remembered here: a second call with the same name
    // asks for it to be painted again.
    int Clip(const std::string& name, float length) {
        const std::string clip = marker_ + "_" + name;
        return AddPaintedSound(tree_.writer, clip, SeedFor(clip, seed_), length);
    }
    int Controller(Json controller) { return tree_.writer.AddAnimatorController(std::move(controller)); }

    // An animator whose "Interaction" trigger plays a 1.5 s state and returns (with "Interaction2" too).
    int InteractionController(const std::string& name) {
        return Controller(
            {{"name", marker_ + "_" + name},
             {"defaultState", "Idle"},
             {"parameters",
              {{{"name", "Interaction"}, {"type", "Trigger"}},
               {{"name", "Interaction2"}, {"type", "Trigger"}}}},
             {"states",
              {{{"name", "Idle"}, {"length", 2.0}, {"loop", true}},
               {{"name", "Interaction"}, {"length", 1.5}},
               {{"name", "Interaction2"}, {"length", 1.0}}}},
             {"transitions",
              {{{"from", "Idle"},
                {"to", "Interaction"},
                {"conditions", {{{"parameter", "Interaction"}, {"mode", "If"}}}}},
               {{"from", "Interaction"},
                {"to", "Interaction2"},
                {"conditions", {{{"parameter", "Interaction2"}, {"mode", "If"}}}}},
               {{"from", "Interaction2"}, {"to", "Idle"}, {"hasExitTime", true}, {"exitTime", 1.0}}}}});
    }

    // A world-space canvas with touch-point hints (each under a parent of its own name) and the effect.
    void Hints(const std::vector<std::string>& parents, bool overlay = false) {
        // The canvas is scaled by 0.001, so the 120 x 120 of a hint below comes to 0.12 in the
        // root's units.
        const int canvas =
            Node("HintCanvas", -1,
                 Json::array(
                     {{{"type", "RectTransform"}, {"sizeDelta", {1.0, 1.0}}},
                      {{"type", "Canvas"}, {"renderMode", overlay ? "ScreenSpaceOverlay" : "WorldSpace"}}}),
                 {0, 0.3f, 0}, {0.001f, 0.001f, 0.001f});
        // The hints are told apart by their holder, as the touch point inside each has the same
        // name.
        for (const std::string& parent : parents) {
            const int holder = Node(parent, canvas, Json::array({{{"type", "RectTransform"}}}));
            Node("StartTouchPoint", holder,
                 Json::array({{{"type", "RectTransform"}, {"sizeDelta", {120.0, 120.0}}},
                              {{"type", "Image"},
                               {"sprite", HintTexture()},
                               {"color", {1, 1, 1, 0.9}},
                               {"raycastTarget", false}},
                              {{"type", "EventTrigger"}, {"triggers", {"PointerClick"}}}}));
        }
        // One for the whole canvas, however many hints there are, and inactive at the start.
        Node("TouchPoint", canvas,
             Json::array({{{"type", "RectTransform"}, {"anchorMin", {0.5, 0.5}}, {"anchorMax", {0.5, 0.5}}},
                          {{"type", "Image"}, {"color", {1, 1, 1, 1}}}}),
             {}, {1, 1, 1}, {{"active", false}});
    }

    // An animated model with the "Interaction" trigger and a sound.
    // kind: the object it is modelled as (a box without one), size its scale.
    int Reacting(const std::string& name, int parent = -1, const std::string& sound = {},
                 const std::string& kind = {}, float size = 0.1f) {
        Json components = kind.empty() ? Mesh({Mat("Standard")}) : Model(kind);
        components.push_back({{"type", "Animator"}, {"controller", InteractionController(name)}});
        // A box is raised by its whole size, a modelled object by 0.35 of it: the lantern of size
        // 0.3 stands at y 0.105. As size is not 1, Spread leaves the pose alone.
        const int node =
            Node(name, parent, components, {0, kind.empty() ? size : size * 0.35f, 0}, {size, size, size});
        // The sound gets a child node named after it and does not play on awake. An empty name, as
        // for Dragon_Small, leaves the child out.
        if (!sound.empty())
            Node(sound, node,
                 Json::array(
                     {{{"type", "AudioSource"}, {"clip", Clip(sound, 2.0f)}, {"playOnAwake", false}}}));
        return node;
    }

private:
    // The kind's mesh (made once per bundle) and a new material painted with its palette.
    std::pair<int, int> Modelled(const std::string& kind, const std::string& shader, int queue,
                                 Json properties, engine::Color colour) {
        // Mesh and palette are made once for a kind and found here afterwards, while the material
        // is new each time. So the three balloons of m-sg-66 share a mesh and still have their own
        // tint.
        auto it = models_.find(kind);
        if (it == models_.end()) {
            PaintedModel model = MakeExhibitModel(kind, seed_);
            const int texture = tree_.writer.AddTexture(
                marker_ + "_" + kind + "_Palette",
                shapes::PalettePNG(model.palette, model.spotted ? &model.spotBase : nullptr,
                                   model.spotted ? &model.spotColour : nullptr, seed_));
            model.mesh.name = marker_ + "_" + model.mesh.name;
            // The mesh is moved away here, so its name has to be set before; metallic and
            // smoothness are separate members and still good below.
            const int mesh = tree_.writer.AddMesh(std::move(model.mesh));
            it = models_.emplace(kind, ModelAssets{mesh, texture, model.metallic, model.smoothness}).first;
        }
        const ModelAssets& assets = it->second;
        // The palette takes _MainTex over anything the caller put there, because the model's
        // colours come from it. Metallic and smoothness give way to values the caller set.
        if (!properties.contains("textures")) properties["textures"] = Json::object();
        properties["textures"]["_MainTex"] = assets.texture;
        if (!properties.contains("floats")) properties["floats"] = Json::object();
        if (!properties["floats"].contains("_Metallic")) properties["floats"]["_Metallic"] = assets.metallic;
        // Either name counts as the caller's smoothness, so a material that sets _Smoothness does
        // not get a second value under _Glossiness.
        if (!properties["floats"].contains("_Glossiness") && !properties["floats"].contains("_Smoothness"))
            properties["floats"]["_Glossiness"] = assets.smoothness;
        return {assets.mesh, Mat(shader, queue, std::move(properties), colour)};
    }

    // A MeshRenderer on its own does not count: without a MeshFilter there is nothing to draw, so
    // such a node is neither spread nor entered in drawn_.
    static bool HasMesh(const Json& components) {
        for (const Json& c : components) {
            const std::string type = c.value("type", "");
            if (type == "MeshFilter" || type == "SkinnedMeshRenderer") return true;
        }
        return false;
    }

    // Cubes left where they were made would all be the same cube round the marker, or a raised copy of
    // their parent: faces in one plane, which the depth test cannot order. Each gets a box of its own, seeded
    // by its name and place in the tree: a small one standing on the marker, or a smaller one off its drawn
    // parent's centre; a position given moves it from there.
    void Spread(const std::string& name, int parent, Vector3& position, Vector3& scale) const {
        // The count of meshed nodes goes into the seed beside the name, so nodes of one name get
        // different boxes: the ten called "Plane" in m-jj-46 use seed_ + 0 to seed_ + 9.
        SeededRandom random(SeedFor(name, seed_ + static_cast<std::uint32_t>(drawn_.size())));
        const bool onPart = drawn_.count(parent) > 0;
        // Sizes are in the parent's units: on a meshed parent the box is 0.45 to 0.8 of it, under
        // the root or a plain node 0.1 to 0.22.
        const float size = onPart ? random.Range(0.45f, 0.8f) : random.Range(0.1f, 0.22f);
        const float reach = onPart ? 0.3f : 0.35f;
        scale = Vector3(size * random.Range(0.8f, 1.25f), size, size * random.Range(0.8f, 1.25f));
        // Adding rather than assigning keeps the caller's offset. Without a meshed parent half the
        // height is added: a box 0.2 high has its centre at 0.1 and stands on the ground at 0.
        position += Vector3(random.Range(-reach, reach), onPart ? random.Range(-0.2f, 0.2f) : size / 2,
                            random.Range(-reach, reach));
    }

    // Eight corners shared by the six faces, so the normals point out through the corners and
    // shading runs smoothly over the edges. The picture is laid on by x and y: whole on the two z
    // faces, drawn out into lines on the other four.
    static engine::AssetBundleWriter::MeshData CubeMesh() {
        engine::AssetBundleWriter::MeshData mesh;
        mesh.name = "FeatureCube";
        const Vector3 c[8] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                              {-0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                              {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f}};
        for (const Vector3& p : c) {
            mesh.positions.push_back(p);
            mesh.normals.push_back(p.normalized());
            mesh.uvs.push_back(Vector2(p.x + 0.5f, p.y + 0.5f));
        }
        // Two triangles to a face, in the order -z, +z, -y, +y, -x, +x. Each is wound so that (p1
        // - p0) x (p2 - p0) points outwards; turning one round would make it face inwards.
        mesh.indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                        3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
        return mesh;
    }

    FeatureTree& tree_;
    std::string marker_;
    std::uint32_t seed_;
    int cube_ = -1;
    // Holds nodes made by this Kit. Those the bundle builder made before, such as "Model", are not
    // in it even though they have a mesh.
    std::set<int> drawn_;  // nodes with a mesh
    // -1 until the texture is first asked for, as with hint_.
    int texture_ = -1;
    int hint_ = -1;
    int materials_ = 0;
    std::map<float, int> spheres_;  // radius -> mesh index + 1
    // What has to be remembered of a model once its mesh has been moved into the writer; mesh and
    // texture are writer indices.
    struct ModelAssets {
        int mesh, texture;
        float metallic, smoothness;
    };
    std::map<std::string, ModelAssets> models_;  // kind ->
};

using Feature = void (*)(Kit&);

// A fragment for Node's "more" argument, as is OnLayer below. Each sets a single key, so a node
// that needs both has to merge them.
Json Active(bool active) {
    return {{"active", active}};
}
Json OnLayer(int layer) {
    return {{"layer", layer}};
}

// Built on the first call and kept until the program ends, so the reference stays good. The
// lambdas capture nothing, which lets them turn into plain function pointers; whatever they need
// has to come through the Kit.
const std::map<std::string, Feature, std::less<>>& Features() {
    static const std::map<std::string, Feature, std::less<>> table = {
        // ---- Busan ----
        {"m-bs-03", [](Kit& k) { k.Node("Plane002", -1, k.Skinned(k.Mat("Standard"))); }},
        {"m-bs-08",
         [](Kit& k) {
             const int fall = k.Node("Waterfall (4)", -1, k.Mesh({k.Mat("Standard")}));
             // Two children of one name under one parent: the sibling index tells them apart, the
             // name does not.
             k.Node("Water_Base_Mist", fall, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")));
             k.Node("Water_Base_Mist", fall, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")));
             k.Node("Particle_Set", -1, {}, {0.5f, 0, 0});
             // Plain nodes have no mesh and so are not spread: (5) and (6) lie exactly 0.2 and 0.3
             // along z.
             k.Node("Waterfall (5)", -1, {}, {0, 0, 0.2f});
             k.Node("Waterfall (6)", -1, {}, {0, 0, 0.3f});
         }},
        {"m-bs-09",
         [](Kit& k) {
             const int pivot = k.Node("b_Pivot");
             k.Node("Sparkle", pivot, k.Particle(k.Mat("Legacy Shaders/Particles/VertexLit Blended")));
             k.Node("01_09_hand", -1, k.Model("hand", "Standard", 2450), {0, 0.06f, 0}, {0.6f, 0.6f, 0.6f});
         }},
        {"m-bs-10",
         [](Kit& k) {
             // The names go into Spread's seed, so the three cubes get boxes of their own.
             for (const char* name : {"Cube", "alpha", "Object001"})
                 k.Node(name, -1, k.Mesh({k.Mat("Standard")}));
         }},
        {"m-bs-11",
         [](Kit& k) {
             // Giving "floats" does not lose the model's own values: Modelled adds _Metallic and
             // _Glossiness beside this one.
             k.Node(
                 "wing", -1,
                 k.SkinnedModel("butterfly", "Standard", {{"floats", {{"_SmoothnessTextureChannel", 1}}}}));
         }},
        {"m-bs-14", [](Kit& k) { k.Node("shadowPlane", -1, k.Mesh({k.Mat("Standard")})); }},
        {"m-bs-17",
         [](Kit& k) {
             // "main" is left out, so Particle fills in its defaults, unlike for the drops below,
             // which bring their own.
             k.Node("Stream", -1,
                    k.Particle(k.Mat("Legacy Shaders/Particles/Additive"),
                               {{"velocityOverLifetime", {{"enabled", true}, {"speedModifier", 1.0}}}}));
             k.Node("_Splash_Drops", -1,
                    k.Particle(
                        k.Mat("Legacy Shaders/Particles/Additive"),
                        {{"main", {{"startSize", {{"mode", "TwoConstants"}, {"min", 0.1}, {"max", 0.2}}}}}}));
         }},
        {"m-bs-19",
         [](Kit& k) {
             k.Node("background", -1, k.Mesh({k.Mat("Standard", 2100)}));
             k.Node("box", -1, k.Mesh({k.Mat("Standard", 2100)}));
             k.Node("mask", -1, k.Mesh({k.Mat("DepthMask", 2100)}));
         }},
        {"m-bs-20",
         [](Kit& k) {
             k.Node("Quad", -1, k.Mesh({k.Mat("Standard")}));
             k.Node("star", -1, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")));
         }},
        // ---- Seoul ----
        {"m-hd-81",
         [](Kit& k) {
             // White is given because Mat would otherwise set its default grey of 0.8 as the
             // colour.
             k.Node("Painting", -1,
                    k.Mesh({k.Mat("Unlit/Texture", -1, {{"textures", {{"_MainTex", k.Texture()}}}},
                                  engine::Color(1, 1, 1, 1))}));
         }},
        {"m-hd-87",
         [](Kit& k) {
             const int models = k.Node("GiraffeContenstModels");
             // Made before the giraffe, whose GiraffeAniControl takes the door's node index. The
             // lambda runs on the spot, so the animator can be added to the mesh components before
             // Node takes them.
             const int door = k.Node("Door", models, [&] {
                 Json c = k.Mesh({k.Mat("Standard")});
                 c.push_back(
                     {{"type", "Animator"},
                      {"controller",
                       k.Controller({{"name", "Door"},
                                     {"parameters", {{{"name", "Close"}, {"type", "Bool"}}}},
                                     {"states", {{{"name", "Open"}, {"length", 1.0}, {"loop", true}}}}})}});
                 return c;
             }());
             // The giraffe eats for 4 s (closing the door at 0.5 s); its last frame calls AniEnd.
             Json giraffe = k.Model("giraffe");
             // Eat hands over to Rest at its exit time and Rest loops until the Restart trigger,
             // so one round closes the door once. The event times have to lie within the 4 s of
             // Eat.
             giraffe.push_back(
                 {{"type", "Animator"},
                  {"controller",
                   k.Controller(
                       {{"name", "Giraffe"},
                        {"defaultState", "Eat"},
                        {"parameters", {{{"name", "Restart"}, {"type", "Trigger"}}}},
                        {"states",
                         {{{"name", "Eat"},
                           {"length", 4.0},
                           {"events",
                            {{{"time", 0.5}, {"function", "CloseDoor"}},
                             {{"time", 4.0}, {"function", "AniEnd"}}}},
                           {"curves",
                            {{{"path", "Neck"},
                              {"property", "localPosition.y"},
                              {"keys", {{0.0, 0.5}, {2.0, 0.3}, {4.0, 0.5}}}}}}},
                          {{"name", "Rest"}, {"length", 10.0}, {"loop", true}}}},
                        {"transitions",
                         {{{"from", "Eat"}, {"to", "Rest"}, {"hasExitTime", true}, {"exitTime", 1.0}},
                          {{"from", "Rest"},
                           {"to", "Eat"},
                           {"conditions", {{{"parameter", "Restart"}, {"mode", "If"}}}}}}}})}});
             giraffe.push_back({{"type", "GiraffeAniControl"}, {"doorAni", door}});
             const int body = k.Node("Giraffe", models, giraffe, {0.1f, 0.1f, 0}, {0.7f, 0.7f, 0.7f});
             // The Eat curve finds this node by its path "Neck", so the name and the place right
             // under the body have to stay. Its y of 0.5 is also the curve's first and last key,
             // so the neck does not jump.
             k.Node("Neck", body, {}, {0, 0.5f, 0});
             k.Node("GiraffeCamera", -1, Json::array({{{"type", "Camera"}, {"fieldOfView", 40.0}}}),
                    {0, 1, -2});
         }},
        {"m-hd-90",
         [](Kit& k) {
             k.Node("Fireflies", -1, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")));
             k.Node(
                 "Chime", -1,
                 Json::array({{{"type", "AudioSource"}, {"clip", k.Clip("Chime", 1.0f)}, {"loop", true}}}));
         }},
        {"m-hd-96",
         [](Kit& k) {
             const int pivots = k.Node("pivots");
             // No mesh, so no Spread: the pivots sit at exactly 0, 0.1 and 0.2 along x.
             for (int i = 0; i < 3; ++i)
                 k.Node("pivot" + std::to_string(i), pivots, {}, {0.1f * float(i), 0, 0});
         }},
        {"m-hd-102",
         [](Kit& k) {
             k.Node("Particle System", -1, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")));
         }},
        {"m-hd-103",
         [](Kit& k) {
             k.Node("Tower", -1, k.Model("pagoda"), {0, 0.24f, 0}, {0.75f, 0.75f, 0.75f});
         }},
        {"m-hd-109",
         [](Kit& k) {
             k.Reacting("Lantern", -1, "LanternSound", "lantern", 0.3f);
             k.Hints({"Hint"});
             // The balloon box: seven balloons rising in waves from one template.
             const int box = k.Node("BalloonBox", -1, {}, {0, 0, 0.2f});
             // One state, Rise, lifts the child "Body" from 0 to 0.6 in 1 s. The transition names
             // no state to start from, just the Restart trigger and Rise as its target.
             Json balloon = Json::array(
                 {{{"type", "Animator"},
                   {"controller",
                    k.Controller({{"name", "Balloon"},
                                  {"parameters", {{{"name", "Restart"}, {"type", "Trigger"}}}},
                                  {"states",
                                   {{{"name", "Rise"},
                                     {"length", 1.0},
                                     {"curves",
                                      {{{"path", "Body"},
                                        {"property", "localPosition.y"},
                                        {"keys", {{0.0, 0.0}, {1.0, 0.6}}}}}}}}},
                                  {"transitions",
                                   {{{"to", "Rise"},
                                     {"conditions", {{{"parameter", "Restart"}, {"mode", "If"}}}}}}}})}}});
             // The template itself is inactive, and it is made before BoxPivot, which takes its
             // node index.
             const int template_ = k.Node("Balloon", box, balloon, {0.05f, 0, 0}, {1, 1, 1}, Active(false));
             // Has to be called "Body" and sit right under the template: that is the path the Rise
             // curve moves.
             k.Node("Body", template_, k.Model("balloon"), {}, {0.1f, 0.1f, 0.1f});
             k.Node("BoxPivot", box,
                    Json::array(
                        {{{"type", "BoxPivot"},
                          {"balloon", template_},
                          {"balloonColorList", {{1, 0.3, 0.3, 1}, {0.3, 0.6, 1, 1}, {1, 0.9, 0.2, 1}}}}}));
         }},
        // ---- a content of the common behaviour: every fall-back of the shader pass ----
        {"m-gy-01",
         [](Kit& k) {
             // One node for each shader name, called after its case, so a result can be traced to
             // the shader that led to it.
             k.Node("Kripto", -1, k.Particle(k.Mat("KriptoFX/Fire")));
             k.Node("SoftMult", -1, k.Particle(k.Mat("Particles/Additive (Soft+Mult)")));
             k.Node("AddMultiply", -1, k.Particle(k.Mat("Particles/~Additive-Multiply")));
             k.Node("Mystery", -1, k.Particle(k.Mat("Mystery/Sparks")));
             k.Node("Kept", -1, k.Particle(k.Mat("Legacy Shaders/Particles/VertexLit Blended")));
             k.Node("Unknown", -1, k.Mesh({k.Mat("Custom/Unknown", 2450, {{"floats", {{"_Mode", 2}}}})}));
             // The same letters as "Standard" but in capitals, so a comparison that minds case
             // sees another shader.
             k.Node("Upper", -1, k.Mesh({k.Mat("STANDARD", 2460, {{"floats", {{"_Mode", 3}}}})}));
             const int canvas = k.Node("Canvas", -1,
                                       Json::array({{{"type", "RectTransform"}},
                                                    {{"type", "Canvas"}, {"renderMode", "WorldSpace"}}}));
             // An Image takes one index under "material", whereas the renderers above take a list
             // under "materials".
             k.Node("Glow", canvas,
                    Json::array({{{"type", "RectTransform"}},
                                 {{"type", "Image"}, {"material", k.Mat("Custom/UI Glow")}}}));
             k.Node("Sprite", canvas,
                    Json::array({{{"type", "RectTransform"}},
                                 {{"type", "Image"}, {"material", k.Mat("Sprites/Default")}}}));
         }},
        // ---- Jeju ----
        {"m-jj-00",
         [](Kit& k) {
             k.Node("obj_Set", -1, k.Mesh({k.Mat("Standard")}));
             // A position given to a meshed node at scale 1 is a start, not the end: Spread adds
             // its own offset to it.
             k.Node("shadowPlane", -1, k.Mesh({k.Mat("Standard")}), {0.1f, 0, 0.5f});
             // Two plain nodes of one name at x 0.2 and 0.4; having no mesh, they stay exactly
             // there.
             k.Node("particle_Set", -1, {}, {0.2f, 0, 0});
             k.Node("particle_Set", -1, {}, {0.4f, 0, 0});
         }},
        {"m-jj-12",
         [](Kit& k) {
             const int pivot = k.Node("b_Pivot");
             k.Node("Glow", pivot, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")));
         }},
        {"m-jj-19",
         [](Kit& k) {
             // The gradient fades the particles out: alpha falls from 1 at birth to 0 at the end
             // of their life, with no colour keys given.
             k.Node("Particle System", -1,
                    k.Particle(
                        k.Mat("Legacy Shaders/Particles/Additive"),
                        {{"colorOverLifetime",
                          {{"enabled", true},
                           {"color",
                            {{"mode", "Gradient"},
                             {"gradient",
                              {{"alphaKeys",
                                {{{"alpha", 1.0}, {"time", 0.0}}, {{"alpha", 0.0}, {"time", 1.0}}}}}}}}}}}));
             k.Node("particle_Set");
         }},
        {"m-jj-35",
         [](Kit& k) {
             k.Node("snow_P", -1, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")), {0, 1, 0});
             k.Node("Polar_Bear2", -1, k.Model("bear"), {0.05f, 0.1f, -0.05f}, {0.6f, 0.6f, 0.6f});
         }},
        {"m-jj-46",
         [](Kit& k) {
             // Each plane gets a material of its own, m-jj-46_M0 to m-jj-46_M9, and a box spread
             // from a starting x between 0 and 0.45.
             for (int i = 0; i < 10; ++i)
                 k.Node("Plane", -1,
                        k.Mesh({k.Mat("Unlit/Transparent", -1, Json::object(),
                                      engine::Color(0.7f, 0.9f, 1, 0.35f))}),
                        {0.05f * float(i), 0, 0});
             k.Node("Glint", -1, k.Particle(k.Mat("KriptoFX/Glint")));
         }},
        {"m-jj-55",
         [](Kit& k) {
             k.Node("Particle System", -1, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")));
         }},
        {"m-jj-57",
         [](Kit& k) {
             k.Node("Particle System", -1, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")));
         }},
        {"m-jj-58",
         [](Kit& k) {
             k.Node("body", -1, k.Mesh({k.Mat("Standard")}));
             k.Node("skirt", -1, k.Mesh({k.Mat("Standard")}));
         }},
        {"m-jj-63",
         [](Kit& k) {
             k.Node("Particle System (1)", -1, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")));
         }},
        {"m-jj-66",
         [](Kit& k) {
             // Position and scale are the defaults, written out to reach the argument that
             // switches the node off.
             k.Node("comet_trail", -1, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")), {}, {1, 1, 1},
                    Active(false));
         }},
        {"m-jj-71",
         [](Kit& k) {
             k.Node("Stone", -1, k.Model("rock"), {0, 0.14f, 0}, {0.6f, 0.6f, 0.6f});
         }},
        // ---- Kimcheon ----
        {"m-kc-00",
         [](Kit& k) {
             k.Node("Plane", -1, k.Mesh({k.Mat("Matte Shadow Mask", 2500)}));
             k.Node("Plane (1)", -1, k.Mesh({k.Mat("Standard")}));
             k.Node("Plane (2)", -1, k.Mesh({k.Mat("Standard", 2200)}));
             // Starts on kWaterLayer, so that moving it to another layer has an effect. At scale 1
             // it is still spread like the planes.
             k.Node("Temple_LOD0", -1,
                    k.Mesh({k.Mat("Standard", -1, Json::object(), engine::Color(0.45f, 0.3f, 0.22f, 1))}), {},
                    {1, 1, 1}, OnLayer(kWaterLayer));
             k.Node("ShadowCatcher", -1, k.Mesh({k.Mat("Matte Shadow Mask", 2500)}));
         }},
        {"m-kc-13",
         [](Kit& k) {
             // The root is turned so that y comes out of the marker, so -0.7 puts the lamp's
             // origin behind it.
             k.Node("LAMP", -1, k.Model("lamp"), {0, -0.7f, 0}, {0.6f, 0.6f, 0.6f});
             k.Node("Depthmask", -1, k.Mesh({k.Mat("DepthMask")}), {0.1f, 0, 0});
         }},
        {"m-kc-15", [](Kit& k) { k.Node("Petals", -1, k.Particle(k.Mat("Particles/Standard Unlit"))); }},
        {"m-kc-17", [](Kit& k) { k.Node("Petals", -1, k.Particle(k.Mat("Particles/Standard Unlit"))); }},
        {"m-kc-18",
         [](Kit& k) {
             k.Node("Petals", -1, k.Particle(k.Mat("Particles/Standard Unlit")));
             k.Node("Glow", -1, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")));
         }},
        {"m-kc-19", [](Kit& k) { k.Node("Petals", -1, k.Particle(k.Mat("Particles/Standard Unlit"))); }},
        {"m-kc-20",
         [](Kit& k) {
             k.Node("Object001", -1, k.Mesh({k.Mat("Standard")}));
             // Object001 was counted first, so these three are seeded with counts 1, 2 and 3: they
             // differ in size as well as in their starting x of 0, 0.1 and 0.2.
             for (int i = 0; i < 3; ++i)
                 k.Node("Object002", -1, k.Mesh({k.Mat("Standard")}), {0.1f * float(i), 0, 0});
         }},
        {"m-kc-21",
         [](Kit& k) {
             for (int i = 0; i < 2; ++i) {
                 const int set = k.Node("P_Set", -1, {}, {}, {1, 1, 1}, OnLayer(kWaterLayer));
                 // The layer is repeated on the child, because Node writes it only to the node it
                 // is given for.
                 k.Node("Spark", set, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")), {}, {1, 1, 1},
                        OnLayer(kWaterLayer));
             }
         }},
        {"m-kc-22",
         [](Kit& k) {
             const int canvas = k.Node("Canvas", -1,
                                       Json::array({{{"type", "RectTransform"}},
                                                    {{"type", "Canvas"}, {"renderMode", "WorldSpace"}}}));
             for (int i = 0; i < 4; ++i) {
                 // A material for each label, so an edit of one material touches one label.
                 const int material = k.Mat("UI/Default");
                 k.Node(
                     "Label" + std::to_string(i), canvas,
                     Json::array({{{"type", "RectTransform"}}, {{"type", "Image"}, {"material", material}}}));
             }
         }},
        {"m-kc-24",
         [](Kit& k) {
             k.Node("Quad_Mask", -1, k.Mesh({k.Mat("DepthMask")}));
             k.Node("Quad_Picture", -1, k.Mesh({k.Mat("Standard")}));
         }},
        {"m-kc-25",
         [](Kit& k) {
             const int parents = k.Node("ParticleParents", -1, {}, {}, {1, 1, 1}, OnLayer(kWaterLayer));
             k.Node("Smoke", parents, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")), {}, {1, 1, 1},
                    OnLayer(kWaterLayer));
         }},
        // ---- Phuket ----
        {"m-pk-02",
         [](Kit& k) {
             const int line = k.Node("Line001");
             // This name comes again under particle_Set below, so the parent is needed to tell the
             // two apart.
             k.Node("Particle System (1)", line, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")));
             const int set = k.Node("particle_Set", line);
             k.Node("Particle System", set, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")));
             k.Node("Particle System (1)", set, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")));
         }},
        {"m-pk-14", [](Kit& k) { k.Node("shadowPlane", -1, k.Mesh({k.Mat("Standard")})); }},
        {"m-pk-19",
         [](Kit& k) {
             const int effect = k.Node("effectSound");
             k.Node("Splash", effect, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")));
         }},
        {"m-pk-20",
         [](Kit& k) {
             const int set = k.Node("particle_05");
             k.Node("_Splash_Drops", set,
                    k.Particle(
                        k.Mat("Legacy Shaders/Particles/Additive"),
                        {{"main", {{"startSize", {{"mode", "TwoConstants"}, {"min", 0.1}, {"max", 0.3}}}}},
                         {"velocityOverLifetime", {{"enabled", true}}}}));
         }},
        {"m-pk-22",
         [](Kit& k) {
             const int etc = k.Node("etc");
             for (const char* name : {"point_A", "point_B", "point_C"})
                 k.Node(name, etc, k.Mesh({k.Mat("Standard")}));
             // Without a mesh, unlike the three points before it, so it has no renderer to work
             // on.
             k.Node("point_Z", etc);
         }},
        {"m-pk-24",
         [](Kit& k) {
             // Wing and body share one pose so that they fit together. Their scale of 0.7 also
             // keeps Spread from pulling them apart.
             k.Node("wing", -1, k.SkinnedModel("butterfly"), {0, 0.05f, 0}, {0.7f, 0.7f, 0.7f});
             k.Node("body", -1, k.Model("bugbody"), {0, 0.05f, 0}, {0.7f, 0.7f, 0.7f});
         }},
        {"m-pk-25",
         [](Kit& k) {
             const int set = k.Node("Set_00");
             // Added from (4) down to the one without a number, so the sibling indices 0 to 3 run
             // against the numbers in the names.
             for (const char* name :
                  {"Particle System (4)", "Particle System (3)", "Particle System (2)", "Particle System"})
                 k.Node(name, set, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")));
         }},
        {"m-pk-32",
         [](Kit& k) {
             k.Node("Plane", -1, k.Mesh({k.Mat("Standard")}));
             k.Node("img1", -1, k.Mesh({k.Mat("Standard")}));
             k.Node("img3", -1, k.Mesh({k.Mat("Standard")}));
         }},
        // ---- Singapore ----
        {"m-sg-57",
         [](Kit& k) {
             // Rotation is Node's last argument, so the defaults before it have to be written out.
             k.Node("Directional Light", -1, Json::array({{{"type", "Light"}}}), {}, {1, 1, 1},
                    Json::object(), Quaternion::Euler(50, -30, 0));
         }},
        {"m-sg-58",
         [](Kit& k) {
             // Above the packaged depth-mask cube the set-up puts under BG (inside it nothing shows). Nothing
             // in this content writes the stencil, so the whale tests against the cleared value, 0.
             const int whale = k.Node(
                 "Whale", -1,
                 k.Model("whale", "KADRO/Stencil/Whale_Depth_Color", -1,
                         {{"vectors", {{"_FogColor", {0.1, 0.2, 0.4, 1}}}}, {"floats", {{"_Stencil", 0}}}}),
                 {0, 0.36f, 0.08f}, {0.75f, 0.75f, 0.75f});
             // The lower part of the whale, under the water; the Android set-up stretches masks x2 and x4.
             k.Node("Water_Mask", whale, k.Mesh({k.Mat("DepthMask")}), {0, -0.2f, 0}, {0.45f, 0.0625f, 0.9f});
             // "Fish" and "Light_Ray" come from the bundle builder, the second only when the entry
             // asks for particles; without it Find gives -1 and Beam goes under the root.
             k.Node("Scales", k.Find("Fish"), k.Particle(k.Mat("Legacy Shaders/Particles/Additive")));
             k.Node("Beam", k.Find("Light_Ray"),
                    k.Particle(k.Mat("Legacy Shaders/Particles/Additive", -1,
                                     {{"colors", {{"_Color", {1, 1, 1, 1}}}},
                                      {"textures", {{"_Texture", k.Texture()}}}})));
             // Has no mesh, so the BG cube under it is sized and placed as if it stood on the
             // marker.
             const int backdrop = k.Node("Backdrop");
             k.Node("BG", backdrop, k.Mesh({k.Mat("Standard")}));  // after "AR_Shadow (1)" in the walk
             k.Reacting("Turtle", -1, "TurtleSound", "turtle", 0.3f);
             k.Hints({"TurtleHint"});
         }},
        {"m-sg-59",
         [](Kit& k) {
             const int reef =
                 k.Node("Reef", -1, k.Mesh({k.Mat("Standard")}), {}, {1, 1, 1}, OnLayer(kWaterLayer));
             // The reef is meshed, so Spread makes the coral 0.45 to 0.8 of its size and sets it
             // off the reef's centre instead of on the ground.
             k.Node("Coral", reef, k.Mesh({k.Mat("Standard")}), {}, {1, 1, 1}, OnLayer(kWaterLayer));
         }},
        {"m-sg-60",
         [](Kit& k) {
             k.Node("fish_3D", -1, k.SkinnedModel("fish"), {0, 0.1f, 0.1f}, {0.6f, 0.6f, 0.6f});
             k.Node("Objs");
             k.Node("hair", -1, k.Mesh({k.Mat("Standard")}));
             // The braced list runs from left to right, so the two materials are numbered as
             // listed: _M2, then _M3 with a _Smoothness of 0.8.
             k.Node("body", -1,
                    k.Mesh({k.Mat("Standard"), k.Mat("Standard", -1, {{"floats", {{"_Smoothness", 0.8}}}})}));
         }},
        {"m-sg-61",
         [](Kit& k) {
             k.Node("Trees", -1, k.Model("trees"), {0, 0.1f, 0}, {0.7f, 0.7f, 0.7f}, OnLayer(kWaterLayer));
             const int water = k.Node("water_Set 1");
             k.Node("Ripples", water, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")));
         }},
        {"m-sg-62",
         [](Kit& k) {
             // The butterfly sits at child 1 / child 2 / child 1 of the root (child 1 is the model).
             const int garden = k.Find("Model");
             // The order of these calls is the path: Stem, Leaf and Flower become children 0, 1
             // and 2 of the model, and Petal before Butterfly makes the butterfly child 1. Moving
             // one or adding another in front breaks the lookup.
             k.Node("Stem", garden);
             k.Node("Leaf", garden);
             const int flower = k.Node("Flower", garden);
             k.Node("Petal", flower);
             k.Node("Butterfly", flower, k.Model("butterfly"), {0.25f, 0.3f, 0.2f}, {0.45f, 0.45f, 0.45f});
             k.Reacting("Caterpillar", -1, "CaterpillarSound");
             const int path = k.Node("FlightPath");
             Json points = Json::array();
             const Vector3 route[4] = {
                 {0, 0.1f, 0}, {0.1f, 0.2f, 0.1f}, {-0.1f, 0.3f, 0.05f}, {0, 0.45f, -0.1f}};
             // The way points are made before the Paths node because MovePath takes their node
             // indices, listed in the order of the route.
             for (int i = 0; i < 4; ++i)
                 points.push_back(k.Node("Way" + std::to_string(i), path, {}, route[i]));
             Json extras = Json::array({{{"type", "MovePath"}, {"pathgroup", {{{"path", points}}}}}});
             k.Node("Paths", -1, extras);
             k.Hints({"FlowerHint"});
         }},
        {"m-sg-64",
         [](Kit& k) {
             // The shared texture goes into the slot _Texture here, whereas the painting of
             // m-hd-81 fills _MainTex.
             k.Node("MattePaint", -1,
                    k.Mesh({k.Mat("Custom/MattePaint", 2400, {{"textures", {{"_Texture", k.Texture()}}}})}));
             k.Node("Frame", -1,
                    k.Mesh({k.Mat("Standard", -1, Json::object(), engine::Color(0.6f, 0.45f, 0.2f, 1))}));
             k.Reacting("Painter", -1, "BrushSound");
             k.Hints({"PaintHint"});
         }},
        {"m-sg-65",
         [](Kit& k) {
             k.Node("Shape001", -1, k.Mesh({k.Mat("Standard")}));
             k.Node("Splashes", -1, k.Mesh({k.Mat("Standard")}));
             k.Node("Directional Light", -1, Json::array({{{"type", "Light"}}}), {}, {1, 1, 1},
                    Active(false));
             k.Node("Rock_L", -1, k.Mesh({k.Mat("Standard")}));
             k.Reacting("Dragon", -1, "DragonRoar");
             k.Reacting("Dragon_Small", -1);
             k.Reacting("Shield", -1, "ShieldClang");
             // Two names make two holders under one canvas, each with its own touch point.
             k.Hints({"DragonHint", "ShieldHint"});
         }},
        {"m-sg-66",
         [](Kit& k) {
             k.Node("Ani", -1, {}, {}, {1, 1, 1}, Active(false));
             // Boom_Particle is there twice, on either side of Boom_Particle_2, so the name alone
             // does not settle which is meant.
             for (const char* name : {"Boom_Particle", "Boom_Particle_2", "Boom_Particle"})
                 k.Node(name, -1, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")));
             // In front of the model, so a tap on a balloon reaches it first.
             const int sky = k.Node("BalloonSky", -1, {}, {0, 0.6f, 0});
             // Inactive at the start, so there is no burst to see until something switches it on.
             k.Node("Pop", sky, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")), {}, {1, 1, 1},
                    Active(false));
             const int spawn = k.Node("SpawnPoint", sky);
             // i - 1 centres the row: x is -0.1, 0 and 0.1.
             for (int i = 0; i < 3; ++i)
                 k.Node("Spawn" + std::to_string(i), spawn, {}, {0.1f * float(i - 1), 0, 0});
             const int end = k.Node("EndPoint", sky);
             // The balloons rise along z, so the end lies 2 along it from the sky node.
             k.Node("End0", end, {}, {0, 0, 2});
             for (int i = 0; i < 3; ++i) {
                 Json balloon = k.Model("balloon", "Standard", -1, Json::object(), kBalloonColours[i]);
                 // The collider gives a tap something to hit, and the trigger asks for its
                 // PointerClick. The unit size shrinks with the node's scale of 0.08.
                 balloon.push_back({{"type", "BoxCollider"}, {"size", {1, 1, 1}}});
                 balloon.push_back({{"type", "EventTrigger"}, {"triggers", {"PointerClick"}}});
                 // Forward is up the wall the marker hangs on: the balloons rise along it.
                 k.Node("Balloon" + std::to_string(i), sky, balloon, {}, {0.08f, 0.08f, 0.08f});
             }
             k.Node("PopSound", -1,
                    Json::array(
                        {{{"type", "AudioSource"}, {"clip", k.Clip("Pop", 0.5f)}, {"playOnAwake", false}}}));
             // {} for the sound leaves out the AudioSource child. The model of size 0.45 stands at
             // y 0.45 x 0.35 = 0.1575.
             k.Reacting("Balloonist", -1, {}, "balloons", 0.45f);
             k.Hints({"BalloonHint"});
         }},
        {"m-sg-67",
         [](Kit& k) {
             k.Node("ARShadow", -1, k.Mesh({k.Mat("Standard")}));
             const int cup = k.Node("CupUnderMilk", -1, k.Mesh({k.Mat("Standard")}));
             k.Node("Milk", cup, k.Mesh({k.Mat("Standard")}));
         }},
        {"m-sg-68",
         [](Kit& k) {
             k.Node("AR_Shadow", -1, k.Mesh({k.Mat("Standard")}));
             k.Node("Card_Soldier_Heart", -1, k.Mesh({k.Mat("Standard")}));
             k.Node("Directional Light", -1, Json::array({{{"type", "Light"}}}));
             k.Node("PokerChip", -1, k.Mesh({k.Mat("Standard")}));
             k.Node("bluechip", -1, k.Mesh({k.Mat("Standard")}));
             k.Node("Coin", -1, k.Model("coin"), {0.15f, 0.02f, -0.1f}, {0.2f, 0.04f, 0.2f});
             // The second "Coin" shares the model's name and waits: it neither loops nor plays on
             // awake. With its own "main" it gets none of Particle's defaults.
             k.Node("Coin", -1,
                    k.Particle(k.Mat("Legacy Shaders/Particles/Additive"),
                               {{"main", {{"playOnAwake", false}, {"loop", false}}}}));
             k.Reacting("Queen", -1, "QueenLaugh");
             k.Hints({"CardHint"});
         }},
        {"m-sg-72",
         [](Kit& k) {
             k.Node("Lion", -1, k.Model("lion"), {0, 0.12f, 0}, {0.7f, 0.7f, 0.7f});
         }},
        {"m-sg-73", [](Kit& k) { k.Node("ARShadow", -1, k.Mesh({k.Mat("Standard")})); }},
        {"m-sg-74",
         [](Kit& k) {
             k.Node("Lion", -1, k.Model("lion"), {0, 0.12f, 0}, {0.7f, 0.7f, 0.7f});
         }},
        {"m-sg-75",
         [](Kit& k) {
             k.Node("Lion", -1, k.Model("lion"), {0, 0.12f, 0}, {0.7f, 0.7f, 0.7f});
         }},
        {"m-sg-76",
         [](Kit& k) {
             k.Node("Particle System", -1, k.Particle(k.Mat("Legacy Shaders/Particles/Additive")));
         }},
    };
    return table;
}

// Every object the marker's set-up edits is in its bundle. One the features above do not model is added
// under the root: a plain object, or, where the edit changes a renderer or its material, one with a
// renderer of its own (no mesh, no particle system: nothing drawn), so that the edit has something to
// change.
void AddEditedObjects(const std::string& marker, Kit& k) {
    for (const ExhibitEdit& edit : Museum::ExhibitEditsOf(marker)) {
        const std::string path = edit.path;
        // Such edits name no single object: the first two picks match part of a name, and an empty
        // path or "*" gives no name to create, so there is nothing to add.
        if (edit.pick == EditPick::Containing || edit.pick == EditPick::ContainingWithInactive ||
            path.empty() || path == "*")
            continue;
        const std::size_t slash = path.find('/');
        // Split at the first slash: "P_Set/Spark" gives the head P_Set and the inner name Spark.
        // Both become plain nodes when missing, whatever part the edit names, as the switch below
        // is not reached.
        if (slash != std::string::npos) {
            const std::string head = path.substr(0, slash), inner = path.substr(slash + 1);
            int node = k.Find(head);
            // An existing head is reused, so several edits inside one parent do not add it again.
            if (node < 0) node = k.Node(head);
            if (k.Find(inner) < 0) k.Node(inner, node);
            continue;
        }
        // Finds the common parts and the features, but also what an earlier edit in this loop
        // added, so two edits of one path make one object.
        if (k.Find(path) >= 0) continue;
        // What is added depends on the part the edit changes. The cases that need a renderer are
        // grouped, since one renderer with one material serves each of them.
        switch (edit.part) {
            case EditPart::Renderer:
            case EditPart::MeshRenderer:
            case EditPart::Material:
            case EditPart::SubtreeRenderers:
            case EditPart::SubtreeMaterials:
                // Without a MeshFilter HasMesh is false, so the node is not spread and keeps the
                // pose of a plain object.
                k.Node(path, -1,
                       Json::array({{{"type", "MeshRenderer"}, {"materials", {k.Mat("Standard")}}}}));
                break;
            case EditPart::ParticleRenderer:
            case EditPart::SubtreeParticleMaterial:
            case EditPart::SubtreeParticleMaterials:  // a renderer without a system: no particles
                k.Node(path, -1,
                       Json::array({{{"type", "ParticleSystemRenderer"},
                                     {"materials", {k.Mat("Legacy Shaders/Particles/Additive")}}}}));
                break;
            default:
                k.Node(path);
                break;
        }
    }
}

}  // namespace

// An edit alone is enough: a marker outside the table still needs the objects its edits work on.
bool HasExhibitFeatures(const std::string& marker) {
    return Features().count(marker) > 0 || !Museum::ExhibitEditsOf(marker).empty();
}

void AddExhibitFeatures(const MarkerEntry& entry, FeatureTree& tree) {
    // Leaves before the Kit exists, since its constructor would already add the cube mesh to a
    // bundle that has no use for it.
    if (!HasExhibitFeatures(entry.name)) return;
    Kit kit(tree, entry);
    const auto& table = Features();
    // The features go first. The other way round, AddEditedObjects would make plain objects for
    // names the features are about to add, and the marker would have both.
    if (auto it = table.find(entry.name); it != table.end()) it->second(kit);
    AddEditedObjects(entry.name, kit);
}

}  // namespace vellora::content
