#pragma once
// AssetBundle: a content bundle (glTF 2.0 binary, .glb) opened into detached template object trees.
//
//   std::string error;
//   auto bundle = engine::AssetBundle::LoadFromMemory(bytes, &error);
//   if (!bundle) { ... error ... }
//   if (GameObject* prefab = bundle->LoadAsset("Exhibit")) Instantiate(prefab);
//
// Bundle format (what the importer reads and AssetBundleWriter writes; ModelPack makes a tool's .gltf or
// .glb into one):
// - Each glTF scene is one asset named by the scene's name (unique when present). An unnamed scene takes
//   its one root node's name, else nameWhenUnnamed (the file's name), made unique with " 2", " 3"...;
//   a file without scenes makes one of its root nodes. A scene with exactly one root node gives that
//   node's object as the asset; otherwise the asset is an object named after the scene holding the root
//   nodes in order.
// - Nodes become GameObjects: name, children, local pose. glTF is right-handed, the engine left-handed:
//   translation (x, y, -z), rotation (-x, -y, z, w), scale as is; a node matrix is decomposed first.
// - A node's mesh adds a MeshFilter and a MeshRenderer with one material per primitive (one submesh per
//   primitive). Triangles, strips and fans become triangle lists; points and lines give an empty submesh
//   and a warning. Positions, normals and tangents get z negated (tangent w too), every triangle's
//   winding is flipped; TEXCOORD_0/1 are kept as stored; COLOR_0 gives vertex colours. Accessors of any
//   component type (normalized integers, KHR_mesh_quantization) and sparse accessors are read. Tangents
//   are made for normal-mapped primitives that have none. JOINTS_0/WEIGHTS_0 become bone weights, morph
//   targets blend shapes (named by the mesh's extras.targetNames).
// - Materials of our own bundles (extras with a "shader"): extras in MaterialFromJson's form plus
//   baseColorFactor as "_Color" and baseColorTexture as "_MainTex". A tool's material (no such extras):
//   metallic-roughness in the Standard family's names (engine/render/README.md): "_Color" (sRGB of the
//   linear factor), "_MainTex", "_Metallic", "_Glossiness" (1 - roughness), "_MetallicRoughnessMap",
//   "_BumpMap"/"_BumpScale" (keyword _NORMALMAP), "_OcclusionMap"/"_OcclusionStrength", "_EmissionColor"
//   (times KHR_materials_emissive_strength)/"_EmissionMap", "_Mode" 0 opaque / 1 cutout ("_Cutoff") /
//   2 fade, double-sided as the CullOff shader and "_Cull" 0; KHR_texture_transform as the slot's scale
//   and offset ("<slot>_Rotation", "<slot>_UVSet" when used); KHR_materials_unlit as the unlit shaders.
// - extensionsRequired other than those four are refused by name. Compressed meshes (Draco, meshopt) are
//   decoded by ModelPack when a model is packed; a bundle that still has them is refused.
// - Textures: images embedded in the binary chunk (bufferView + mimeType image/png or image/jpeg), one
//   Texture2D per image; texture i of the glTF is "texture i" for components. No external files are read.
// - Node `extras`: {"active": bool, "layer": int, "tag": string, "components": [entry, ...]}, each entry a
//   ComponentRegistry entry ({"type": "BoxCollider", "size": [1, 2, 1]}); object references are glTF
//   node indices of the same scene, meshes/materials/textures are glTF indices.
// - Root `extras` of the glTF: {"audioClips": [{"name", "length", "frequency", "channels", and optionally
//   "bufferView" + "mimeType": the encoded sound in the binary chunk (FLAC, WAV, Ogg: whatever libsndfile
//   reads), its header read when the bundle opens and its samples decoded when it first plays
//   (AudioClip::Decode); without them a clip has a length and no samples}],
//   "animatorControllers": [controller objects as the Animator entry's inline "controller"]}; entries
//   refer to them by index ("clip": 0, "controller": 0).
// Unknown extras fields, unknown component types, bad indices and malformed geometry fail the whole
// bundle with a reason naming the node and field.
//
// Every scene is built when the bundle opens: all nodes of a scene detached first, then components,
// then component references, so no hook runs on a template.
//
// Ownership: the caller owns the bundle (shared_ptr); the bundle owns its templates and shares its meshes,
// materials, textures, clips and controllers with whatever uses them. Instances made with Instantiate
// are independent of the bundle. Thread safety: main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/GameObject.h"

namespace engine {

class AssetBundle final : public Object {
public:
    // The registry bundles open with unless one is given: the engine's types; apps register theirs at
    // start-up.
    static ComponentRegistry& DefaultComponentRegistry();

    // Null, with a readable reason in error, when the bytes are not a valid bundle. Never throws.
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::string_view bytes, std::string* error = nullptr);
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::string_view bytes,
                                                       const ComponentRegistry& registry,
                                                       std::string* error = nullptr);
    // nameWhenUnnamed names an unnamed scene that has no single named root node (the file's name).
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::string_view bytes,
                                                       const ComponentRegistry& registry, std::string* error,
                                                       std::string_view nameWhenUnnamed);

    ~AssetBundle() override;

    // Scene names in bundle order; empty once unloaded.
    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(std::string_view name) const;

    // The template (T = GameObject) or its root's first component T; null for a missing name or after
    // Unload. Clone it with Instantiate rather than changing it.
    template <typename T>
    T* LoadAsset(std::string_view name) const {
        static_assert(std::is_same_v<T, GameObject> || std::is_base_of_v<Component, T>,
                      "LoadAsset loads a GameObject or one of its components");
        GameObject* root = LoadAsset(name);
        if constexpr (std::is_same_v<T, GameObject>) {
            return root;
        } else {
            return root ? root->GetComponent<T>() : nullptr;
        }
    }
    GameObject* LoadAsset(std::string_view name) const;

    // Stops loading from this bundle. With true, the templates and the bundle's assets are destroyed too
    // (handles to them read null); with false they stay alive as long as the bundle object does.
    void Unload(bool unloadAllLoadedObjects);
    bool unloaded() const { return unloaded_; }

    // The bundle's assets by glTF index (for tools and tests).
    const std::vector<std::shared_ptr<Mesh>>& meshes() const { return meshes_; }
    const std::vector<std::shared_ptr<Material>>& materials() const { return materials_; }
    const std::vector<std::shared_ptr<Texture2D>>& textures() const { return textures_; }
    // The glTF animations, as the clips of the Animators made for them.
    const std::vector<std::shared_ptr<const AnimationClip>>& animationClips() const { return clips_; }
    // What the importer left out without refusing the file (points and lines, joints past the fourth).
    const std::vector<std::string>& warnings() const { return warnings_; }
    const std::vector<std::shared_ptr<AudioClip>>& audioClips() const { return audioClips_; }
    const std::vector<std::shared_ptr<const AnimatorController>>& animatorControllers() const {
        return controllers_;
    }

private:
    friend struct BundleImporter;
    AssetBundle() : Object("AssetBundle") {}

    struct Asset {
        std::string name;
        std::unique_ptr<GameObject> root;
    };
    std::vector<Asset> assets_;
    std::vector<std::shared_ptr<Mesh>> meshes_;
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<std::shared_ptr<Texture2D>> images_;    // by glTF image
    std::vector<std::shared_ptr<Texture2D>> textures_;  // by glTF texture
    std::vector<std::shared_ptr<AudioClip>> audioClips_;
    std::vector<std::shared_ptr<const AnimatorController>> controllers_;
    std::vector<std::shared_ptr<const AnimationClip>> clips_;
    std::vector<std::string> warnings_;
    bool unloaded_ = false;
};

}  // namespace engine
