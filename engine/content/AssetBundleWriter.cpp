/*
 * Collects textures, materials, meshes, nodes, scenes, clips and controllers, and turns them into
 * the bytes of one binary glTF bundle. The Add methods append to lists and return the index, which
 * is also the glTF index in the output, so entries refer to each other by plain int. Most checks
 * wait until Write, which builds the model in one pass and puts all binary data into a single
 * buffer. Objects given to AddObject are read again during Write for their components. References
 * inside those components become indices by pointer lookup, using the objects handed out by
 * MeshAsset and its siblings.
 */
#include "engine/content/AssetBundleWriter.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/content/FieldJson.h"
#include "engine/core/GameObject.h"
#include "engine/rendering/Material.h"
#include "engine/rendering/Mesh.h"
#include "engine/rendering/Shader.h"
#include "engine/rendering/Texture2D.h"

namespace engine {

namespace {

// Converts recursively, so nested arrays and objects in extras keep their shape.
tinygltf::Value ToValue(const Json& json) {
    switch (json.type()) {
        case Json::value_t::boolean:
            return tinygltf::Value(json.get<bool>());
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: {
            const long long v = json.get<long long>();
            // tinygltf stores integers as int, so a larger number goes out as a double: 3000000000
            // is above 2147483647 and becomes 3000000000.0 instead of wrapping negative.
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                return tinygltf::Value(static_cast<double>(v));
            return tinygltf::Value(static_cast<int>(v));
        }
        case Json::value_t::number_float:
            return tinygltf::Value(json.get<double>());
        case Json::value_t::string:
            return tinygltf::Value(json.get<std::string>());
        case Json::value_t::array: {
            tinygltf::Value::Array array;
            for (const Json& item : json) array.push_back(ToValue(item));
            return tinygltf::Value(std::move(array));
        }
        case Json::value_t::object: {
            tinygltf::Value::Object object;
            for (auto it = json.begin(); it != json.end(); ++it) object[it.key()] = ToValue(it.value());
            return tinygltf::Value(std::move(object));
        }
        // JSON null ends up here and becomes an empty Value.
        default:
            return tinygltf::Value();
    }
}

// One buffer for everything, each view 4-byte aligned.
struct BinaryBuilder {
    // Borrowed; the model must already hold buffers[0] before the first AddView.
    tinygltf::Model& model;

    // Appends a block to the shared buffer and returns its view index. Padding goes in front of
    // the block: with 10 bytes present, two zeros are added and the view starts at offset 12.
    // byteLength counts just the data, so padding is not part of a view. A target of 0 is passed
    // for images and sounds, which are neither vertex nor index data.
    int AddView(const void* data, std::size_t size, int target) {
        auto& bytes = model.buffers[0].data;
        while (bytes.size() % 4 != 0) bytes.push_back(0);
        tinygltf::BufferView view;
        view.buffer = 0;
        // Read after the padding and before the insert, as the buffer's size is the block's start
        // only at this point.
        view.byteOffset = bytes.size();
        view.byteLength = size;
        view.target = target;
        const auto* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + size);
        model.bufferViews.push_back(view);
        return static_cast<int>(model.bufferViews.size() - 1);
    }

    // count is the number of elements, not floats: four VEC3 positions are 12 values with count 4.
    // The caller must keep type, count and values in agreement, since nothing here compares them.
    int AddFloats(const std::vector<float>& values, int type, std::size_t count, bool bounds) {
        tinygltf::Accessor a;
        a.bufferView = AddView(values.data(), values.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
        a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        a.type = type;
        a.count = count;
        if (bounds && count > 0) {
            // Components per element, 12 / 4 = 3 in that case; value 7 then falls in slot 7 % 3 =
            // 1, the y bound. The count > 0 test above also protects this division.
            const std::size_t n = values.size() / count;
            // Starting from the opposite extremes lets the first element set both bounds. glTF
            // requires min and max on POSITION, which is why Write asks for bounds there alone.
            a.minValues.assign(n, std::numeric_limits<double>::max());
            a.maxValues.assign(n, std::numeric_limits<double>::lowest());
            for (std::size_t i = 0; i < values.size(); ++i) {
                a.minValues[i % n] = std::min(a.minValues[i % n], static_cast<double>(values[i]));
                a.maxValues[i % n] = std::max(a.maxValues[i % n], static_cast<double>(values[i]));
            }
        }
        model.accessors.push_back(a);
        return static_cast<int>(model.accessors.size() - 1);
    }
};

}  // namespace

// Keeps the encoded bytes as given, without decoding them.
int AssetBundleWriter::AddTexture(std::string name, std::string encodedImage, std::string mimeType) {
    textures_.push_back({std::move(name), std::move(encodedImage), std::move(mimeType)});
    return static_cast<int>(textures_.size() - 1);
}

// baseColorTexture is an AddTexture index, or negative for none; Write rejects one that is too
// large.
int AssetBundleWriter::AddMaterial(std::string name, Color baseColor, Json extras, int baseColorTexture) {
    materials_.push_back({std::move(name), baseColor, std::move(extras), baseColorTexture});
    return static_cast<int>(materials_.size() - 1);
}

// Array sizes, indices and the material are checked in Write, so a malformed mesh is accepted here
// and makes Write fail.
int AssetBundleWriter::AddMesh(MeshData mesh) {
    meshes_.push_back(std::move(mesh));
    return static_cast<int>(meshes_.size() - 1);
}

// parent is the index of a node added earlier, or negative for a root. Write relies on that order
// and fails when it is broken.
int AssetBundleWriter::AddNode(std::string name, int parent, Json extras) {
    NodeData node;
    node.name = std::move(name);
    node.parent = parent;
    node.extras = std::move(extras);
    nodes_.push_back(std::move(node));
    return static_cast<int>(nodes_.size() - 1);
}

void AssetBundleWriter::SetPose(int node, const Vector3& position, const Quaternion& rotation,
                                const Vector3& scale) {
    // The pose stays in engine space until Write converts it. A negative node turns into a huge
    // size_t in the cast, so at() throws for it as for one past the end.
    NodeData& n = nodes_.at(static_cast<std::size_t>(node));
    n.position = position;
    n.rotation = rotation;
    n.scale = scale;
}

void AssetBundleWriter::SetMesh(int node, int mesh) {
    nodes_.at(static_cast<std::size_t>(node)).mesh = mesh;
}

// Replaces the whole extras value, including the active, layer and tag fields AddObject put there.
// Component entries of an added object are unaffected, as Write merges them in later.
void AssetBundleWriter::SetExtras(int node, Json extras) {
    nodes_.at(static_cast<std::size_t>(node)).extras = std::move(extras);
}

int AssetBundleWriter::AddScene(std::string name, std::vector<int> rootNodes) {
    scenes_.push_back({std::move(name), std::move(rootNodes)});
    return static_cast<int>(scenes_.size() - 1);
}

int AssetBundleWriter::AddAudioClip(std::string name, float length, int frequency, int channels) {
    audioClips_.push_back(
        {{"name", std::move(name)}, {"length", length}, {"frequency", frequency}, {"channels", channels}});
    // Keeps clipSounds_ parallel to audioClips_; an empty entry marks a clip without sound data.
    clipSounds_.emplace_back();
    return static_cast<int>(audioClips_.size() - 1);
}

// Decodes the sound once to learn its length, frequency and channels, then stores the encoded
// bytes rather than the samples. If decoding fails it returns -1 before anything is added, so
// existing indices stay valid.
int AssetBundleWriter::AddAudioClip(std::string name, std::string encodedSound, std::string mimeType,
                                    std::string* error) {
    const std::shared_ptr<AudioClip> decoded = DecodeAudioClip(encodedSound, name, error);
    if (!decoded) return -1;
    const int clip = AddAudioClip(std::move(name), decoded->length, decoded->frequency, decoded->channels);
    // back() is the empty slot the other overload has just appended, so this must follow that
    // call.
    clipSounds_.back() = {std::move(encodedSound), std::move(mimeType)};
    return clip;
}

int AssetBundleWriter::AddAnimatorController(Json controller) {
    controllers_.push_back(std::move(controller));
    return static_cast<int>(controllers_.size() - 1);
}

// Adds the object and then its children depth first, which gives a parent a lower index than its
// descendants, as Write demands. Active, layer and tag are stored only when they differ from true,
// 0 and "Untagged". Returns the node of the object itself.
int AssetBundleWriter::AddObject(const GameObject& object, int parent) {
    Json extras = Json::object();
    if (!object.activeSelf()) extras["active"] = false;
    if (object.layer() != 0) extras["layer"] = object.layer();
    if (object.tag() != "Untagged") extras["tag"] = object.tag();
    const int node = AddNode(object.name(), parent, std::move(extras));
    const Transform& t = *object.transform();
    SetPose(node, t.localPosition(), t.localRotation(), t.localScale());
    // A borrowed pointer: the object must stay alive until the last Write. Its components are read
    // there rather than here, so they may refer to objects added later, and changes to them up to
    // that moment are included.
    nodes_[static_cast<std::size_t>(node)].object = &object;
    objectNodes_[&object] = node;
    for (int i = 0; i < t.childCount(); ++i) AddObject(*t.GetChild(i)->gameObject(), node);
    return node;
}

// Builds the "components" array for one object. The context's callbacks turn pointers held by
// components into glTF indices, so a mesh or material is recognised by identity, not by name or
// content.
Json AssetBundleWriter::ComponentEntries(const GameObject& object) const {
    FieldWriteContext context;
    context.mesh = [this](const Mesh& m) { return meshAssets_.Find(m); };
    context.material = [this](const Material& m) { return materialAssets_.Find(m); };
    context.texture = [this](const Texture2D& t) { return textureAssets_.Find(t); };
    context.audioClip = [this](const AudioClip& c) { return clipAssets_.Find(c); };
    context.animatorController = [this](const AnimatorController& c) { return controllerAssets_.Find(c); };
    context.node = [this](const GameObject& go) {
        auto it = objectNodes_.find(&go);
        // -1 reports an object that did not come in through AddObject.
        return it == objectNodes_.end() ? -1 : it->second;
    };
    Json entries = Json::array();
    for (const auto& component : object.components()) {
        // The transform is left out because the node's translation, rotation and scale already
        // carry it; destroyed components are dropped too.
        if (component.get() == object.transform() || !component->IsAlive()) continue;
        entries.push_back(WriteComponent(*component, context));
    }
    return entries;
}

namespace {
// Returns the same object for the same index and records the reverse mapping from pointer to
// index. Assign the result to a component, and ComponentEntries can later find the index from the
// pointer.
template <typename Asset, typename Make>
std::shared_ptr<Asset> StandIn(auto& standIns, int index, std::size_t count, const char* what, Make make) {
    // The sign is tested first, since the cast would turn -1 into a huge number. This exception
    // reaches the caller directly, unlike those raised inside Write.
    if (index < 0 || static_cast<std::size_t>(index) >= count)
        throw std::out_of_range(std::string("AssetBundleWriter: no ") + what + " " + std::to_string(index));
    auto& slot = standIns.byIndex[index];
    if (!slot) {
        slot = make();
        standIns.indexOf[slot.get()] = index;
    }
    return slot;
}
}  // namespace

// The returned mesh has the name but none of the geometry; it serves as an identity for components
// to point at.
std::shared_ptr<Mesh> AssetBundleWriter::MeshAsset(int mesh) {
    return StandIn<Mesh>(meshAssets_, mesh, meshes_.size(), "mesh", [&] {
        return std::make_shared<Mesh>(meshes_[static_cast<std::size_t>(mesh)].name);
    });
}

std::shared_ptr<Material> AssetBundleWriter::MaterialAsset(int material) {
    return StandIn<Material>(materialAssets_, material, materials_.size(), "material", [&] {
        // Created on first use and shared by all materials made here. The writer holds the owning
        // pointer, while each material receives a raw one.
        if (!standInShader_) standInShader_ = Shader::CreateDetached("AssetBundleWriter/StandIn");
        return std::make_shared<Material>(standInShader_.get(),
                                          materials_[static_cast<std::size_t>(material)].name);
    });
}

std::shared_ptr<Texture2D> AssetBundleWriter::TextureAsset(int texture) {
    return StandIn<Texture2D>(textureAssets_, texture, textures_.size(), "texture", [&] {
        return std::make_shared<Texture2D>(0, 0, TextureFormat::RGBA32,
                                           textures_[static_cast<std::size_t>(texture)].name);
    });
}

std::shared_ptr<AudioClip> AssetBundleWriter::AudioClipAsset(int clip) {
    return StandIn<AudioClip>(clipAssets_, clip, audioClips_.size(), "audio clip", [&] {
        return std::make_shared<AudioClip>(
            audioClips_[static_cast<std::size_t>(clip)].value("name", std::string()));
    });
}

std::shared_ptr<const AnimatorController> AssetBundleWriter::AnimatorControllerAsset(int controller) {
    return StandIn<const AnimatorController>(
        controllerAssets_, controller, controllers_.size(), "controller", [&] {
            auto c = std::make_shared<AnimatorController>();
            c->name = controllers_[static_cast<std::size_t>(controller)].value("name", std::string());
            return std::shared_ptr<const AnimatorController>(std::move(c));
        });
}

// Works on a fresh model and leaves the writer unchanged, so it can be called again after more
// additions. On failure it returns an empty string and, if error is not null, stores the reason.
std::string AssetBundleWriter::Write(std::string* error) const {
    try {
        tinygltf::Model model;
        model.asset.version = "2.0";
        model.asset.generator = "Vellora AssetBundleWriter";
        model.buffers.emplace_back();
        BinaryBuilder bin{model};

        for (const Texture& t : textures_) {
            tinygltf::Image image;
            image.name = t.name;
            image.mimeType = t.mimeType;
            image.bufferView = bin.AddView(t.bytes.data(), t.bytes.size(), 0);
            model.images.push_back(image);
            tinygltf::Texture texture;
            texture.name = t.name;
            // One image is written per texture, so image and texture indices are equal.
            texture.source = static_cast<int>(model.images.size() - 1);
            model.textures.push_back(texture);
        }
        for (const MaterialData& m : materials_) {
            // The size is cast to int to keep the comparison signed: -1, meaning no texture,
            // passes, whereas an unsigned comparison would reject it. The material and mesh checks
            // below work the same way.
            if (m.texture >= static_cast<int>(textures_.size()))
                throw std::runtime_error("material '" + m.name + "': no texture " +
                                         std::to_string(m.texture));
            tinygltf::Material material;
            material.name = m.name;
            material.pbrMetallicRoughness.baseColorFactor = {m.baseColor.r, m.baseColor.g, m.baseColor.b,
                                                             m.baseColor.a};
            // Written explicitly because glTF's default is 1, fully metallic.
            material.pbrMetallicRoughness.metallicFactor = 0.0;
            material.pbrMetallicRoughness.baseColorTexture.index = m.texture;
            if (!m.extras.is_null()) material.extras = ToValue(m.extras);
            model.materials.push_back(material);
        }
        // Each entry becomes a mesh with exactly one primitive, and so one material.
        for (const MeshData& m : meshes_) {
            const std::string what = "mesh '" + m.name + "'";
            const std::size_t count = m.positions.size();
            if (!m.normals.empty() && m.normals.size() != count)
                throw std::runtime_error(what + ": normals != positions");
            if (!m.uvs.empty() && m.uvs.size() != count)
                throw std::runtime_error(what + ": uvs != positions");
            if (m.indices.size() % 3 != 0)
                throw std::runtime_error(what + ": index count not a multiple of 3");
            if (m.material >= static_cast<int>(materials_.size()))
                throw std::runtime_error(what + ": no material " + std::to_string(m.material));
            tinygltf::Primitive prim;
            prim.mode = TINYGLTF_MODE_TRIANGLES;
            prim.material = m.material;
            std::vector<float> values;
            // Converted before AddFloats so the bounds describe the stored values: (1, 2, 3) is
            // written as (1, 2, -3), and its z bound is -3.
            for (const Vector3& p : m.positions) values.insert(values.end(), {p.x, p.y, -p.z});
            prim.attributes["POSITION"] = bin.AddFloats(values, TINYGLTF_TYPE_VEC3, count, true);
            if (!m.normals.empty()) {
                values.clear();
                for (const Vector3& n : m.normals) values.insert(values.end(), {n.x, n.y, -n.z});
                prim.attributes["NORMAL"] = bin.AddFloats(values, TINYGLTF_TYPE_VEC3, count, false);
            }
            if (!m.uvs.empty()) {
                values.clear();
                for (const Vector2& uv : m.uvs) values.insert(values.end(), {uv.x, uv.y});
                prim.attributes["TEXCOORD_0"] = bin.AddFloats(values, TINYGLTF_TYPE_VEC2, count, false);
            }
            std::vector<std::uint32_t> indices;
            indices.reserve(m.indices.size());
            for (std::size_t k = 0; k < m.indices.size(); k += 3) {
                // Negating z mirrors the mesh and would turn its triangles inside out; swapping
                // the last two corners, (0, 1, 2) to (0, 2, 1), restores the facing.
                for (std::size_t corner : {k, k + 2, k + 1}) {  // flipped winding
                    const int index = m.indices[corner];
                    if (index < 0 || static_cast<std::size_t>(index) >= count)
                        throw std::runtime_error(what + ": index " + std::to_string(index) + " out of range");
                    indices.push_back(static_cast<std::uint32_t>(index));
                }
            }
            tinygltf::Accessor a;
            a.bufferView = bin.AddView(indices.data(), indices.size() * sizeof(std::uint32_t),
                                       TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
            a.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
            a.type = TINYGLTF_TYPE_SCALAR;
            a.count = indices.size();
            model.accessors.push_back(a);
            prim.indices = static_cast<int>(model.accessors.size() - 1);
            tinygltf::Mesh mesh;
            mesh.name = m.name;
            mesh.primitives.push_back(prim);
            model.meshes.push_back(mesh);
        }
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            const NodeData& n = nodes_[i];
            // Guarantees that model.nodes already holds the parent when the child is attached
            // below, and rules out cycles: node 3 may have parent 2 or -1, but not 3.
            if (n.parent >= static_cast<int>(i))
                throw std::runtime_error("node '" + n.name + "': the parent must come first");
            if (n.mesh >= static_cast<int>(meshes_.size()))
                throw std::runtime_error("node '" + n.name + "': no mesh " + std::to_string(n.mesh));
            tinygltf::Node node;
            node.name = n.name;
            node.mesh = n.mesh;
            node.translation = {n.position.x, n.position.y, -n.position.z};
            // Mirroring z reverses turns about x and y and keeps those about z, hence the two
            // changed signs.
            node.rotation = {-n.rotation.x, -n.rotation.y, n.rotation.z, n.rotation.w};
            node.scale = {n.scale.x, n.scale.y, n.scale.z};
            // A copy, so adding components does not alter the stored node and a later Write starts
            // from the same extras.
            Json extras = n.extras;
            if (n.object) {
                try {
                    Json entries = ComponentEntries(*n.object);
                    // Indexing null extras turns them into an object. Extras of another non-object
                    // kind throw here, and the handler adds the node's name to the message. A
                    // "components" field already present is replaced.
                    if (!entries.empty()) extras["components"] = std::move(entries);
                } catch (const std::exception& e) {
                    throw std::runtime_error("node '" + n.name + "': " + e.what());
                }
            }
            if (!extras.is_null() && !(extras.is_object() && extras.empty())) node.extras = ToValue(extras);
            model.nodes.push_back(node);
            // Children are appended in node order, which preserves the sibling order AddObject
            // walked.
            if (n.parent >= 0)
                model.nodes[static_cast<std::size_t>(n.parent)].children.push_back(static_cast<int>(i));
        }
        for (const Scene& s : scenes_) {
            tinygltf::Scene scene;
            scene.name = s.name;
            scene.nodes = s.nodes;
            model.scenes.push_back(scene);
        }
        if (!scenes_.empty()) model.defaultScene = 0;
        Json extras = Json::object();
        if (!audioClips_.empty()) {
            // Copied because view indices exist only for the model being built and must not leak
            // into the writer's own clip data.
            Json clips = audioClips_;
            for (std::size_t i = 0; i < clipSounds_.size(); ++i) {
                const EncodedSound& sound = clipSounds_[i];
                // A clip with no bytes keeps just its name, length, frequency and channels.
                if (sound.bytes.empty()) continue;
                clips[i]["bufferView"] = bin.AddView(sound.bytes.data(), sound.bytes.size(), 0);
                clips[i]["mimeType"] = sound.mimeType;
            }
            extras["audioClips"] = std::move(clips);
        }
        if (!controllers_.empty()) extras["animatorControllers"] = controllers_;
        if (!extras.empty()) model.extras = ToValue(extras);
        // Has to come after the last AddView, the sounds above included. A bundle with only nodes
        // has no binary data, and glTF does not allow a buffer of zero length.
        if (model.buffers[0].data.empty()) model.buffers.clear();

        tinygltf::TinyGLTF writer;
        std::ostringstream out;
        // The flags turn pretty-printing off and binary .glb output on.
        if (!writer.WriteGltfSceneToStream(&model, out, false, true))
            throw std::runtime_error("tinygltf refused the model");
        return out.str();
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return {};
    }
}

}  // namespace engine
