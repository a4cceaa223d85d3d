#pragma once
// AssetBundleWriter: builds a content bundle (.glb) in the form AssetBundle reads (see AssetBundle.h).
//
//   engine::AssetBundleWriter w;
//   int door = w.AddNode("Door", -1, {{"components", {{{"type", "BoxCollider"}}}}});
//   w.SetPose(door, {0, 0, 2});
//   w.SetMesh(door, w.AddMesh(quad));
//   w.AddScene("Exhibit", {door});
//   std::string glb = w.Write(&error);
//
// Components go in as JSON entries (AddNode's extras) or as objects: AddObject writes a detached object
// tree with every component that has a field table, through that table (the fields that differ from the
// defaults). Components refer to the writer's assets through stand-ins (MeshAsset, MaterialAsset, ...):
//
//   auto model = engine::GameObject::CreateDetached("Model");
//   model->AddComponent<engine::AudioSource>()->clip = w.AudioClipAsset(w.AddAudioClip("Voice", 2));
//   w.AddObject(*model);
//
// Everything is given in engine (left-handed) space and converted to glTF's right-handed space on Write,
// the inverse of the importer, so a written bundle opens to the same poses and geometry. Indices returned
// by the Add calls are the glTF indices that extras refer to. The result is a standard glTF 2.0 binary
// any viewer opens.
//
// Ownership: a plain value; the caller owns it. Thread safety: use from one thread at a time.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/json/Json.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class GameObject;
class Mesh;
class Material;
class Shader;
class Texture2D;
class AudioClip;
struct AnimatorController;

class AssetBundleWriter {
public:
    struct MeshData {
        std::string name;
        std::vector<Vector3> positions;
        std::vector<Vector3> normals;  // empty or one per position
        std::vector<Vector2> uvs;      // empty or one per position
        std::vector<int> indices;      // triangles, clockwise seen from the front (engine winding)
        int material = -1;             // -1: the importer's default material
    };
    // An embedded PNG or JPEG image and a texture of it; returns the texture index.
    int AddTexture(std::string name, std::string encodedImage, std::string mimeType = "image/png");
    // extras: MaterialFromJson's form ({"shader", "renderQueue", "floats", ...}); null for none.
    int AddMaterial(std::string name, Color baseColor = Color(1, 1, 1, 1), Json extras = {},
                    int baseColorTexture = -1);
    int AddMesh(MeshData mesh);
    // parent: a node added earlier; -1 for a root (list roots in a scene). extras: {"active", "layer",
    // "tag", "components"}; null for none.
    int AddNode(std::string name, int parent = -1, Json extras = {});
    void SetPose(int node, const Vector3& position, const Quaternion& rotation = Quaternion::identity(),
                 const Vector3& scale = Vector3(1, 1, 1));
    void SetMesh(int node, int mesh);
    void SetExtras(int node, Json extras);
    int AddScene(std::string name, std::vector<int> rootNodes);
    // Entries of the root extras that components refer to by index.
    int AddAudioClip(std::string name, float length, int frequency = 44100, int channels = 1);
    // A clip with its encoded sound (FLAC, WAV, Ogg Vorbis) stored in the bundle, decoded when the bundle
    // is read; its length, rate and channels come from the bytes. -1, with the reason in error, when they
    // are not a sound.
    int AddAudioClip(std::string name, std::string encodedSound, std::string mimeType,
                     std::string* error = nullptr);
    int AddAnimatorController(Json controller);

    // An object and its children as nodes under parent, with their local poses, active flags, layers,
    // tags and components (written on Write, so they may refer to nodes added later). The objects must
    // outlive Write. Returns the object's node.
    int AddObject(const GameObject& object, int parent = -1);
    // The component entries AddObject writes for one object; throws ComponentFieldError for a component
    // without a field table or an asset or node this writer does not hold.
    Json ComponentEntries(const GameObject& object) const;

    // Stand-ins for the assets added above, to hold in components (the same one for the same index);
    // written as that index.
    std::shared_ptr<Mesh> MeshAsset(int mesh);
    std::shared_ptr<Material> MaterialAsset(int material);
    std::shared_ptr<Texture2D> TextureAsset(int texture);
    std::shared_ptr<AudioClip> AudioClipAsset(int clip);
    std::shared_ptr<const AnimatorController> AnimatorControllerAsset(int controller);

    // The .glb bytes; empty, with the reason in error, when the description is inconsistent.
    std::string Write(std::string* error = nullptr) const;

private:
    struct Texture {
        std::string name, bytes, mimeType;
    };
    struct EncodedSound {
        std::string bytes, mimeType;  // empty: a clip of length only
    };
    struct MaterialData {
        std::string name;
        Color baseColor;
        Json extras;
        int texture = -1;
    };
    struct NodeData {
        std::string name;
        int parent = -1;
        Vector3 position;
        Quaternion rotation = Quaternion::identity();
        Vector3 scale{1, 1, 1};
        int mesh = -1;
        Json extras;
        const GameObject* object = nullptr;  // components written on Write
    };
    struct Scene {
        std::string name;
        std::vector<int> nodes;
    };

    std::vector<Texture> textures_;
    std::vector<MaterialData> materials_;
    std::vector<MeshData> meshes_;
    std::vector<NodeData> nodes_;
    std::vector<Scene> scenes_;
    Json audioClips_ = Json::array();
    std::vector<EncodedSound> clipSounds_;  // by clip
    Json controllers_ = Json::array();

    template <typename Asset>
    struct StandIns {
        std::map<int, std::shared_ptr<Asset>> byIndex;
        std::map<const Asset*, int> indexOf;
        int Find(const Asset& asset) const {
            auto it = indexOf.find(&asset);
            return it == indexOf.end() ? -1 : it->second;
        }
    };
    StandIns<Mesh> meshAssets_;
    StandIns<Material> materialAssets_;
    StandIns<Texture2D> textureAssets_;
    StandIns<AudioClip> clipAssets_;
    StandIns<const AnimatorController> controllerAssets_;
    std::shared_ptr<Shader> standInShader_;
    std::map<const GameObject*, int> objectNodes_;
};

}  // namespace engine
