#pragma once
// ComponentRegistry: component type names ("MeshRenderer", "Animator", app types such as "BoxPivot")
// mapped to factories that add the component to a game object and set its fields from JSON. A type
// with a field table (FieldTable.h) registers with Register<T>() and is read through its table.
//
// An entry is one JSON object: {"type": "BoxCollider", "center": [0, 0.5, 0], "size": [1, 1, 1]}. "type"
// names the component, so a field called type is stored under another name (Light's "lightType",
// Image's "imageType").
// Absent fields keep the component's defaults; an unknown type, an unknown field or a value of the wrong
// shape gives an error value naming the type and the field, and the half-made component is removed.
// Object references are node indices resolved through the context (the importer maps them to the
// objects it created); references to components of other nodes are resolved when the caller runs
// ComponentLinks::Resolve, after every component of the bundle exists. Assets (meshes, materials,
// textures, clips, controllers) are indices into the importer's tables, or inline objects where noted.
//
// Factories add components while hooks may run: create entries on detached or inactive objects, so
// that Awake sees the fields already set.
// Ownership: the registry owns its factories; the app keeps one (see RegisterEngineComponentTypes).
// Thread safety: main thread only.

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/json/Json.h"
#include "engine/math/Math.h"
#include "engine/rendering/Material.h"
#include "engine/rendering/Mesh.h"
#include "engine/rendering/Texture2D.h"

namespace engine {

// Component references waiting for the rest of the bundle.
class ComponentLinks {
public:
    void Add(std::function<std::string()> link) { pending_.push_back(std::move(link)); }
    // Runs every pending link; the first error ("" when all resolved).
    std::string Resolve();
    std::size_t size() const { return pending_.size(); }

private:
    std::vector<std::function<std::string()>> pending_;
};

// What the importer offers the factories. Missing callbacks make the matching fields errors.
struct ComponentContext {
    std::function<GameObject*(int node)> node;
    std::function<std::shared_ptr<Mesh>(int index)> mesh;
    std::function<std::shared_ptr<Material>(int index)> material;
    std::function<std::shared_ptr<Texture2D>(int index)> texture;
    std::function<std::shared_ptr<AudioClip>(int index)> audioClip;
    std::function<std::shared_ptr<const AnimatorController>(int index)> animatorController;
    ComponentLinks* links = nullptr;  // null: component references resolve at once
};

class ComponentFieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One JSON object's fields, read by name. Every Read leaves `out` unchanged when the field is absent
// and throws ComponentFieldError (caught by the registry) when it has the wrong shape.
class ComponentFields {
public:
    ComponentFields(const Json& object, const ComponentContext& context, std::string path = {});

    bool Has(std::string_view name) const;
    // The raw value (marked as read), or null when absent.
    const Json* Raw(std::string_view name);

    void Read(std::string_view name, bool& out);
    void Read(std::string_view name, int& out);
    void Read(std::string_view name, float& out);
    void Read(std::string_view name, std::string& out);
    void Read(std::string_view name, Vector2& out);
    void Read(std::string_view name, Vector3& out);
    void Read(std::string_view name, Vector4& out);
    void Read(std::string_view name, Quaternion& out);
    void Read(std::string_view name, Color& out);  // [r, g, b] or [r, g, b, a]
    // An enum by its name among `names` (in enum order).
    template <typename E>
    void ReadEnum(std::string_view name, E& out, std::initializer_list<const char*> names) {
        if (const Json* v = Raw(name)) out = static_cast<E>(EnumIndex(name, *v, names));
    }

    // A node index (null for none).
    void ReadNode(std::string_view name, Ref<GameObject>& out);
    // The component `find` picks on a node (null for none), handed to `assign`; resolved at once or,
    // with the context's links, once the whole bundle exists (unless owner is gone by then).
    void ReadComponentRef(std::string_view name, std::function<Component*(GameObject&)> find,
                          std::function<void(Component*)> assign, Component& owner);
    // The T on a node (null for none), as ReadComponentRef.
    template <typename T>
    void ReadComponent(std::string_view name, Ref<T>& out, Component& owner) {
        ReadComponentRef(
            name, [](GameObject& go) -> Component* { return go.GetComponent<T>(); },
            [&out](Component* c) { out = dynamic_cast<T*>(c); }, owner);
    }
    // An enum by its index among `names`.
    void ReadEnum(std::string_view name, int& out, const std::vector<std::string>& names);
    void ReadNodes(std::string_view name, std::vector<Ref<Transform>>& out);

    void ReadMesh(std::string_view name, std::shared_ptr<Mesh>& out);
    void ReadTexture(std::string_view name, std::shared_ptr<Texture2D>& out);
    void ReadAudioClip(std::string_view name, std::shared_ptr<AudioClip>& out);
    // An asset index or an inline material (see MaterialFromJson).
    void ReadMaterial(std::string_view name, std::shared_ptr<Material>& out);
    void ReadMaterials(std::string_view name, std::vector<std::shared_ptr<Material>>& out);

    // A nested object read by `read`, with its own unknown-field check.
    template <typename Read>
    void ReadObject(std::string_view name, Read&& read) {
        const Json* v = Raw(name);
        if (!v) return;
        if (!v->is_object()) Fail(name, "expected an object");
        ComponentFields nested(*v, context_, Path(name));
        read(nested);
        nested.CheckAllRead();
    }
    // Each element of an array, as a nested object.
    template <typename Read>
    void ReadArray(std::string_view name, Read&& read) {
        const Json* v = Raw(name);
        if (!v) return;
        if (!v->is_array()) Fail(name, "expected an array");
        for (std::size_t i = 0; i < v->size(); ++i) {
            const Json& item = (*v)[i];
            const std::string path = Path(name) + "[" + std::to_string(i) + "]";
            if (!item.is_object()) throw ComponentFieldError(path + ": expected an object");
            ComponentFields nested(item, context_, path);
            read(nested);
            nested.CheckAllRead();
        }
    }

    const ComponentContext& context() const { return context_; }
    [[noreturn]] void Fail(std::string_view name, std::string_view reason) const;
    // Throws for the first field nobody read.
    void CheckAllRead() const;

private:
    std::string Path(std::string_view name) const;
    int EnumIndex(std::string_view name, const Json& v, std::initializer_list<const char*> names) const;
    GameObject* NodeAt(std::string_view name, const Json& v) const;
    int IndexOf(std::string_view name, const Json& v) const;

    const Json& object_;
    const ComponentContext& context_;
    std::string path_;
    std::vector<std::string> read_;
};

struct ComponentResult {
    Component* component = nullptr;
    std::string error;  // empty on success
    explicit operator bool() const { return component != nullptr; }
};

class ComponentRegistry {
public:
    // Adds the component and reads its fields; may throw ComponentFieldError or JSON errors.
    using Factory = std::function<Component*(GameObject&, ComponentFields&)>;

    void Register(std::string typeName, Factory factory);
    // AddComponent<T>, then setup reads the fields.
    template <typename T>
    void Register(std::string typeName, std::function<void(T&, ComponentFields&)> setup = {}) {
        Register(std::move(typeName), [setup = std::move(setup)](GameObject& go, ComponentFields& fields) {
            T* component = go.AddComponent<T>();
            if (setup) setup(*component, fields);
            return static_cast<Component*>(component);
        });
    }
    // T under its field table's name, every stored field read through the table (see FieldJson.h).
    template <typename T>
    void Register() {
        RegisterTable(T::Fields(), [](GameObject& go) -> Component* { return go.AddComponent<T>(); });
    }
    void RegisterTable(const FieldTable& table, std::function<Component*(GameObject&)> add);
    bool Contains(std::string_view typeName) const;
    std::vector<std::string> typeNames() const;

    // entry: {"type": name, fields...}.
    ComponentResult Create(GameObject& go, const Json& entry, const ComponentContext& context) const;
    ComponentResult Create(GameObject& go, std::string_view typeName, const Json& fields,
                           const ComponentContext& context) const;

private:
    std::map<std::string, Factory, std::less<>> factories_;
};

// The engine's own types: MeshFilter, MeshRenderer, SkinnedMeshRenderer, ParticleSystem,
// ParticleSystemRenderer, Camera, Light, Animator, AudioSource, AudioListener, BoxCollider, RectTransform,
// Canvas, CanvasGroup, Image, EventTrigger, Button.
void RegisterEngineComponentTypes(ComponentRegistry& registry);

// A material from {"name", "shader", "renderQueue", "floats", "ints", "colors", "vectors", "textures",
// "textureOffsets", "textureScales", "keywords", "tags"}. A shader the app lacks becomes a detached shader
// of that name. Null, with the reason in error, when the description is malformed.
std::shared_ptr<Material> MaterialFromJson(const Json& description, const ComponentContext& context,
                                           std::string* error = nullptr);

}  // namespace engine
