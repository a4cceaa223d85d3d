/*
 * Turns JSON component entries into live components on game objects, and JSON material
 * descriptions into materials. Create finds the factory for a type name and runs it over a
 * ComponentFields reader, which records each field name it hands out so that leftover names can be
 * reported at the end. Wrong input is thrown as ComponentFieldError from deep inside the readers;
 * Create and MaterialFromJson catch it and return it as text. References to components may be
 * queued in ComponentLinks, so the caller has to run Resolve once the nodes they point to have
 * their components.
 */
#include "engine/content/ComponentRegistry.h"

#include <algorithm>
#include <cassert>

#include "engine/content/FieldJson.h"

namespace engine {

// The list is emptied before any link runs, so a link added meanwhile waits for the next Resolve
// and cannot disturb this loop. A failing link does not stop the rest: all of them run, and the
// first error is the one returned.
std::string ComponentLinks::Resolve() {
    std::string first;
    auto pending = std::exchange(pending_, {});
    for (auto& link : pending) {
        std::string error = link();
        if (first.empty()) first = std::move(error);
    }
    return first;
}

// Keeps references to the JSON object and the context, not copies, so both must outlive the
// reader.
ComponentFields::ComponentFields(const Json& object, const ComponentContext& context, std::string path)
    : object_(object), context_(context), path_(std::move(path)) {}

// Builds the name shown in errors: "size" at the top level, "items[2].size" when the reader was
// made with the path "items[2]".
std::string ComponentFields::Path(std::string_view name) const {
    return path_.empty() ? std::string(name) : path_ + "." + std::string(name);
}

void ComponentFields::Fail(std::string_view name, std::string_view reason) const {
    throw ComponentFieldError("field '" + Path(name) + "': " + std::string(reason));
}

bool ComponentFields::Has(std::string_view name) const {
    return object_.is_object() && object_.contains(name);
}

// The name is marked as read before the caller checks the value's shape. The pointer leads into
// the JSON object and is good only as long as that object is unchanged.
const Json* ComponentFields::Raw(std::string_view name) {
    if (!Has(name)) return nullptr;
    read_.emplace_back(name);
    return &object_.find(name).value();
}

// Must run after the last read, since a field read later would still count as unknown here.
void ComponentFields::CheckAllRead() const {
    for (auto it = object_.begin(); it != object_.end(); ++it) {
        if (std::find(read_.begin(), read_.end(), it.key()) == read_.end()) Fail(it.key(), "unknown field");
    }
}

void ComponentFields::Read(std::string_view name, bool& out) {
    if (const Json* v = Raw(name)) {
        if (!v->is_boolean()) Fail(name, "expected true or false");
        out = v->get<bool>();
    }
}

// A number written with a fraction part, such as 2.0, is refused because JSON stores it as a
// float; the float overload below accepts both 2 and 2.0.
void ComponentFields::Read(std::string_view name, int& out) {
    if (const Json* v = Raw(name)) {
        if (!v->is_number_integer()) Fail(name, "expected an integer");
        out = v->get<int>();
    }
}

void ComponentFields::Read(std::string_view name, float& out) {
    if (const Json* v = Raw(name)) {
        if (!v->is_number()) Fail(name, "expected a number");
        out = v->get<float>();
    }
}

void ComponentFields::Read(std::string_view name, std::string& out) {
    if (const Json* v = Raw(name)) {
        if (!v->is_string()) Fail(name, "expected a string");
        out = v->get<std::string>();
    }
}

namespace {
// Writes into out as it goes, so on false some slots may already be changed; callers pass a local
// array and throw. out needs room for max values, and slots past the array's length keep what the
// caller put there.
bool Numbers(const Json& v, std::size_t min, std::size_t max, float* out) {
    if (!v.is_array() || v.size() < min || v.size() > max) return false;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) return false;
        out[i] = v[i].get<float>();
    }
    return true;
}
}  // namespace

void ComponentFields::Read(std::string_view name, Vector2& out) {
    if (const Json* v = Raw(name)) {
        float n[2];
        if (!Numbers(*v, 2, 2, n)) Fail(name, "expected [x, y]");
        out = {n[0], n[1]};
    }
}

void ComponentFields::Read(std::string_view name, Vector3& out) {
    if (const Json* v = Raw(name)) {
        float n[3];
        if (!Numbers(*v, 3, 3, n)) Fail(name, "expected [x, y, z]");
        out = {n[0], n[1], n[2]};
    }
}

void ComponentFields::Read(std::string_view name, Vector4& out) {
    if (const Json* v = Raw(name)) {
        float n[4];
        if (!Numbers(*v, 4, 4, n)) Fail(name, "expected [x, y, z, w]");
        out = {n[0], n[1], n[2], n[3]};
    }
}

void ComponentFields::Read(std::string_view name, Quaternion& out) {
    if (const Json* v = Raw(name)) {
        float n[4];
        if (!Numbers(*v, 4, 4, n)) Fail(name, "expected [x, y, z, w]");
        out = {n[0], n[1], n[2], n[3]};
    }
}

void ComponentFields::Read(std::string_view name, Color& out) {
    if (const Json* v = Raw(name)) {
        // The preset alpha of 1 survives when three numbers are given: [0.2, 0.4, 0.6] gives (0.2,
        // 0.4, 0.6, 1).
        float n[4] = {0, 0, 0, 1};
        if (!Numbers(*v, 3, 4, n)) Fail(name, "expected [r, g, b] or [r, g, b, a]");
        out = {n[0], n[1], n[2], n[3]};
    }
}

// Matching is exact and case-sensitive, and the position in names becomes the enum value: with
// names {"A", "B", "C"}, "B" gives 1. That holds only for enums numbered from 0 without gaps, in
// the same order. Numbers are refused. The last statement throws, which is why no return follows
// it.
int ComponentFields::EnumIndex(std::string_view name, const Json& v,
                               std::initializer_list<const char*> names) const {
    if (v.is_string()) {
        const std::string text = v.get<std::string>();
        int index = 0;
        for (const char* candidate : names) {
            if (text == candidate) return index;
            ++index;
        }
    }
    std::string list;
    for (const char* candidate : names) list += (list.empty() ? "" : ", ") + std::string(candidate);
    Fail(name, "expected one of " + list);
}

// Reads the value as long long first, so that a huge number is refused by the range check instead
// of being cut down to some other index by the int conversion.
int ComponentFields::IndexOf(std::string_view name, const Json& v) const {
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 1'000'000'000) {
        Fail(name, "expected an index");
    }
    return v.get<int>();
}

// JSON null is the way to say "no node" and works even without a node callback. Nullptr is
// returned for that case alone; an index that leads to no node throws.
GameObject* ComponentFields::NodeAt(std::string_view name, const Json& v) const {
    if (v.is_null()) return nullptr;
    const int index = IndexOf(name, v);
    if (!context_.node) Fail(name, "node references are not available here");
    GameObject* go = context_.node(index);
    if (!go) Fail(name, "no node " + std::to_string(index));
    return go;
}

void ComponentFields::ReadEnum(std::string_view name, int& out, const std::vector<std::string>& names) {
    const Json* v = Raw(name);
    if (!v) return;
    if (v->is_string()) {
        auto it = std::find(names.begin(), names.end(), v->get<std::string>());
        if (it != names.end()) {
            out = static_cast<int>(it - names.begin());
            return;
        }
    }
    std::string list;
    for (const std::string& candidate : names) list += (list.empty() ? "" : ", ") + candidate;
    Fail(name, "expected one of " + list);
}

// Null is assigned at once; otherwise the lookup becomes a link that is queued or run on the spot.
// The node itself must exist already, since NodeAt runs now; only the search for the component on
// it can wait.
void ComponentFields::ReadComponentRef(std::string_view name, std::function<Component*(GameObject&)> find,
                                       std::function<void(Component*)> assign, Component& owner) {
    const Json* v = Raw(name);
    if (!v) return;
    GameObject* go = NodeAt(name, *v);
    if (!go) {
        assign(nullptr);
        return;
    }
    Ref<GameObject> node(go);
    Ref<Component> keep(&owner);
    // The path is worked out now because a queued link can run after this reader is gone, so the
    // lambda must not capture this.
    std::string where = Path(name);
    auto link = [node, keep, where, find = std::move(find), assign = std::move(assign)]() -> std::string {
        // assign usually writes into a field of the owner, so it must not run once the owner is
        // gone. This happens when a later field of the same entry fails: Create destroys the
        // component, but its link stays queued. The link then counts as resolved, not as an error.
        if (!keep) return {};
        if (!node) return where + ": the node is gone";
        Component* found = find(*node);
        if (!found) return where + ": node '" + node->name() + "' has no such component";
        assign(found);
        return {};
    };
    if (context_.links) {
        context_.links->Add(std::move(link));
    } else if (std::string error = link(); !error.empty()) {
        throw ComponentFieldError(error);
    }
}

void ComponentFields::ReadNode(std::string_view name, Ref<GameObject>& out) {
    if (const Json* v = Raw(name)) out = NodeAt(name, *v);
}

// Replaces the list instead of adding to it. A null element keeps its place as an empty reference,
// so [4, null, 7] gives three entries.
void ComponentFields::ReadNodes(std::string_view name, std::vector<Ref<Transform>>& out) {
    const Json* v = Raw(name);
    if (!v) return;
    if (!v->is_array()) Fail(name, "expected an array of node indices");
    out.clear();
    for (const Json& item : *v) {
        GameObject* go = NodeAt(name, item);
        out.emplace_back(go ? go->transform() : nullptr);
    }
}

namespace {
// Shared by the mesh, texture and audio clip readers. Null clears the reference, so -1 is an error
// and not a way to say "none". The callback is checked only after null, which therefore works in a
// context that offers no such assets.
template <typename Asset>
void ReadAsset(ComponentFields& fields, std::string_view name, std::shared_ptr<Asset>& out,
               const std::function<std::shared_ptr<Asset>(int)>& lookup, const char* what) {
    const Json* v = fields.Raw(name);
    if (!v) return;
    if (v->is_null()) {
        out = nullptr;
        return;
    }
    if (!v->is_number_integer() || v->get<long long>() < 0)
        fields.Fail(name, std::string("expected a ") + what + " index");
    if (!lookup) fields.Fail(name, std::string(what) + " references are not available here");
    const int index = v->get<int>();
    out = lookup(index);
    if (!out) fields.Fail(name, std::string("no ") + what + " " + std::to_string(index));
}
}  // namespace

void ComponentFields::ReadMesh(std::string_view name, std::shared_ptr<Mesh>& out) {
    ReadAsset(*this, name, out, context_.mesh, "mesh");
}
void ComponentFields::ReadTexture(std::string_view name, std::shared_ptr<Texture2D>& out) {
    ReadAsset(*this, name, out, context_.texture, "texture");
}
void ComponentFields::ReadAudioClip(std::string_view name, std::shared_ptr<AudioClip>& out) {
    ReadAsset(*this, name, out, context_.audioClip, "audio clip");
}

namespace {
std::shared_ptr<Material> MaterialFrom(ComponentFields& fields, std::string_view name, const Json& v) {
    if (v.is_null()) return nullptr;
    if (v.is_object()) {
        std::string error;
        auto material = MaterialFromJson(v, fields.context(), &error);
        // The inner message is nested in the outer one, for example: field 'surface': field
        // 'material.floats.x': expected a number.
        if (!material) fields.Fail(name, error);
        return material;
    }
    if (!v.is_number_integer() || v.get<long long>() < 0)
        fields.Fail(name, "expected a material index or object");
    if (!fields.context().material) fields.Fail(name, "material references are not available here");
    auto material = fields.context().material(v.get<int>());
    if (!material) fields.Fail(name, "no material " + std::to_string(v.get<int>()));
    return material;
}
}  // namespace

void ComponentFields::ReadMaterial(std::string_view name, std::shared_ptr<Material>& out) {
    if (const Json* v = Raw(name)) out = MaterialFrom(*this, name, *v);
}

void ComponentFields::ReadMaterials(std::string_view name, std::vector<std::shared_ptr<Material>>& out) {
    const Json* v = Raw(name);
    if (!v) return;
    if (!v->is_array()) Fail(name, "expected an array of materials");
    out.clear();
    for (const Json& item : *v) out.push_back(MaterialFrom(*this, name, item));
}

// Every std::exception raised inside, including those of the JSON library, ends up as a null
// result with its text in error, so callers need no try block of their own.
std::shared_ptr<Material> MaterialFromJson(const Json& description, const ComponentContext& context,
                                           std::string* error) {
    try {
        if (!description.is_object()) throw ComponentFieldError("a material must be an object");
        ComponentFields f(description, context, "material");
        std::string shaderName = "Standard";
        std::string name;
        f.Read("shader", shaderName);
        f.Read("name", name);
        Shader* shader = Shader::Find(shaderName);
        std::shared_ptr<Shader> detached;
        if (!shader) {
            detached = Shader::CreateDetached(shaderName);
            shader = detached.get();
        }
        auto material = std::make_shared<Material>(shader, name);
        // The queue is set even when the field is absent, in which case the material receives -1.
        int queue = -1;
        f.Read("renderQueue", queue);
        material->SetRenderQueue(queue);
        // Walks one group of named properties and lets apply read each key through a reader of its
        // own, which puts the group into error paths. No CheckAllRead is needed for props, because
        // the loop itself visits every key. An absent group leaves the material as it is.
        const auto each = [&f](std::string_view field, auto apply) {
            const Json* v = f.Raw(field);
            if (!v) return;
            if (!v->is_object()) f.Fail(field, "expected an object of properties");
            ComponentFields props(*v, f.context(), "material." + std::string(field));
            for (auto it = v->begin(); it != v->end(); ++it) apply(props, it.key());
        };
        each("floats", [&](ComponentFields& p, const std::string& k) {
            float x = 0;
            p.Read(k, x);
            material->SetFloat(k, x);
        });
        each("ints", [&](ComponentFields& p, const std::string& k) {
            int x = 0;
            p.Read(k, x);
            material->SetInt(k, x);
        });
        each("colors", [&](ComponentFields& p, const std::string& k) {
            Color x;
            p.Read(k, x);
            material->SetColor(k, x);
        });
        each("vectors", [&](ComponentFields& p, const std::string& k) {
            Vector4 x;
            p.Read(k, x);
            material->SetVector(k, x);
        });
        each("textures", [&](ComponentFields& p, const std::string& k) {
            std::shared_ptr<Texture2D> x;
            p.ReadTexture(k, x);
            material->SetTexture(k, x);
        });
        each("textureOffsets", [&](ComponentFields& p, const std::string& k) {
            Vector2 x;
            p.Read(k, x);
            material->SetTextureOffset(k, x);
        });
        each("textureScales", [&](ComponentFields& p, const std::string& k) {
            Vector2 x;
            p.Read(k, x);
            material->SetTextureScale(k, x);
        });
        each("tags", [&](ComponentFields& p, const std::string& k) {
            std::string x;
            p.Read(k, x);
            material->SetOverrideTag(k, x);
        });
        if (const Json* keywords = f.Raw("keywords")) {
            if (!keywords->is_array()) f.Fail("keywords", "expected an array of names");
            for (const Json& k : *keywords) {
                if (!k.is_string()) f.Fail("keywords", "expected an array of names");
                material->EnableKeyword(k.get<std::string>());
            }
        }
        // A new group has to be read above this call, or descriptions that use it are refused as
        // having an unknown field.
        f.CheckAllRead();
        return material;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

// Registering a name again replaces the earlier factory.
void ComponentRegistry::Register(std::string typeName, Factory factory) {
    factories_[std::move(typeName)] = std::move(factory);
}

void ComponentRegistry::RegisterTable(const FieldTable& table, std::function<Component*(GameObject&)> add) {
    // An entry's "type" names the component, so no field can be stored under that name.
    assert(!table.Find("type") && "a field stored as \"type\" would clash with the entry's type name");
    // The factory holds the table by reference, so the table must live as long as the registry;
    // add is moved in and owned. The component is added first and filled afterwards, so a bad
    // field leaves it on the object for Create to remove.
    Register(table.typeName(), [&table, add = std::move(add)](GameObject& go, ComponentFields& fields) {
        Component* component = add(go);
        ReadFields(table, static_cast<void*>(component), fields, *component);
        return component;
    });
}

bool ComponentRegistry::Contains(std::string_view typeName) const {
    return factories_.find(typeName) != factories_.end();
}

// The names come out sorted, as the map keeps them.
std::vector<std::string> ComponentRegistry::typeNames() const {
    std::vector<std::string> names;
    for (const auto& entry : factories_) names.push_back(entry.first);
    return names;
}

ComponentResult ComponentRegistry::Create(GameObject& go, const Json& entry,
                                          const ComponentContext& context) const {
    if (!entry.is_object()) return {nullptr, "a component entry must be an object"};
    auto type = entry.find("type");
    if (type == entry.end() || !type->is_string())
        return {nullptr, "a component entry needs a \"type\" name"};
    // Works on a copy without "type", since no factory reads that name and CheckAllRead would
    // report it as an unknown field.
    Json fields = entry;
    fields.erase("type");
    return Create(go, type->get<std::string>(), fields, context);
}

ComponentResult ComponentRegistry::Create(GameObject& go, std::string_view typeName, const Json& fields,
                                          const ComponentContext& context) const {
    auto it = factories_.find(typeName);
    const std::string label = std::string(typeName) + " on '" + go.name() + "'";
    if (it == factories_.end()) return {nullptr, "unknown component type '" + std::string(typeName) + "'"};
    if (!fields.is_object()) return {nullptr, label + ": fields must be an object"};
    // The number of components before the factory runs marks what to undo: with 2 before and 4
    // after a failure, the last two are destroyed, newest first.
    const std::size_t before = go.components().size();
    ComponentFields reader(fields, context);
    std::string error;
    Component* component = nullptr;
    try {
        component = it->second(go, reader);
        if (!component) throw ComponentFieldError("the factory made no component");
        // Catches misspelt names: a "centre" that the factory never asked for fails the whole
        // entry instead of being silently ignored.
        reader.CheckAllRead();
        return {component, {}};
    } catch (const std::exception& e) {
        error = label + ": " + e.what();
    }
    // Remove whatever the failed factory added.
    while (go.components().size() > before) {
        Component* added = go.components().back().get();
        // The object's transform is never destroyed here; reaching it ends the clean-up.
        if (added == go.transform()) break;
        Object::DestroyImmediate(added);
        // If the same component is still last after being destroyed, the loop would never end, so
        // it stops here.
        if (go.components().size() > before && go.components().back().get() == added) break;
    }
    return {nullptr, error};
}

}  // namespace engine
