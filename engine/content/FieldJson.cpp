/*
 * Converts field values to and from JSON by walking a FieldTable, with one switch on FieldKind for
 * each direction. Reading runs from ReadFields to ReadField, which calls ReadFields again for
 * nested objects and array elements. Writing runs from WriteComponent through WriteFields to
 * TableJson and ValueJson, which call each other for nested tables and drop values equal to the
 * defaults. InspectFields reuses ValueJson with a null context, which turns indices into names. A
 * new field kind therefore needs a case in both switches, and the two must agree on its JSON form.
 */
#include "engine/content/FieldJson.h"

#include <memory>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/rendering/Material.h"
#include "engine/rendering/Mesh.h"
#include "engine/rendering/Sprite.h"
#include "engine/rendering/Texture2D.h"

namespace engine {

namespace {

using F = ComponentFields;

// ---- reading -------------------------------------------------------------------------------------

template <typename V>
void ReadValue(const Field& field, void* owner, F& in) {
    // Works on a copy and sets it last, so a Read that throws leaves the owner's field as it was.
    V value = field.Get<V>(owner);
    in.Read(field.name, value);
    field.Set(owner, value);
}

// The same get, change and set order as ReadValue, for kinds whose reader needs more than a name
// and a value. The callback must take its argument by reference, or its change is lost before Set.
template <typename V, typename Read>
void ReadWith(const Field& field, void* owner, Read read) {
    V value = field.Get<V>(owner);
    read(value);
    field.Set(owner, value);
}

// A controller index, or an inline controller.
std::shared_ptr<const AnimatorController> ReadController(F& f, const std::string& name) {
    const Json* v = f.Raw(name);
    // Absent and null both mean no controller. An integer such as 2 is looked up through the
    // context, and an object is built into a new controller below.
    if (!v || v->is_null()) return nullptr;
    if (v->is_number_integer()) {
        // Relies on Fail throwing: if it returned, the next line would call an empty lookup.
        if (!f.context().animatorController) f.Fail(name, "controller references are not available here");
        auto controller = f.context().animatorController(v->get<int>());
        if (!controller) f.Fail(name, "no controller " + std::to_string(v->get<int>()));
        return controller;
    }
    if (!v->is_object()) f.Fail(name, "expected a controller index or object");
    auto controller = std::make_shared<AnimatorController>();
    // A second reader over the inline object, sharing the outer context.
    ComponentFields c(*v, f.context(), name);
    c.Read("name", controller->name);
    c.Read("defaultState", controller->defaultState);
    c.ReadArray("parameters", [&](F& p) {
        AnimatorControllerParameter param;
        p.Read("name", param.name);
        // The names carry no numbers, so their place in the list ties them to the enumerators; the
        // order must follow the enum's declaration. The same holds for the curve properties and
        // condition modes below.
        p.ReadEnum("type", param.type, {"Float", "Int", "Bool", "Trigger"});
        // The type has to be read first, because it picks the member that "default" goes into:
        // type Int with default 3 sets defaultInt and leaves the other two alone. A Trigger reads
        // no default.
        if (param.type == AnimatorControllerParameterType::Float) p.Read("default", param.defaultFloat);
        if (param.type == AnimatorControllerParameterType::Int) p.Read("default", param.defaultInt);
        if (param.type == AnimatorControllerParameterType::Bool) p.Read("default", param.defaultBool);
        // Checked after reading, so a missing name and an empty one fail alike.
        if (param.name.empty()) p.Fail("name", "a parameter needs a name");
        controller->parameters.push_back(param);
    });
    // Events and curves collect in the local state, which joins the controller only once its
    // nested arrays are read and its name is checked.
    c.ReadArray("states", [&](F& s) {
        AnimatorState state;
        s.Read("name", state.name);
        s.Read("length", state.length);
        s.Read("speed", state.speed);
        s.Read("loop", state.loop);
        s.ReadArray("events", [&](F& e) {
            AnimationEvent event;
            e.Read("time", event.time);
            e.Read("function", event.functionName);
            if (event.functionName.empty()) e.Fail("function", "an event needs a function name");
            state.events.push_back(std::move(event));
        });
        s.ReadArray("curves", [&](F& k) {
            TransformCurve curve;
            k.Read("path", curve.path);
            // Three groups of x, y, z: counting from 0, localPosition.x is 0, localScale.y is 4
            // and localEulerAngles.z is 8.
            k.ReadEnum(
                "property", curve.property,
                {"localPosition.x", "localPosition.y", "localPosition.z", "localScale.x", "localScale.y",
                 "localScale.z", "localEulerAngles.x", "localEulerAngles.y", "localEulerAngles.z"});
            k.Read("step", curve.step);
            // Without a "keys" entry the curve is kept with no keys; an explicit null is not an
            // array and fails.
            if (const Json* keys = k.Raw("keys")) {
                if (!keys->is_array()) k.Fail("keys", "expected [[time, value], ...]");
                for (const Json& key : *keys) {
                    // The size is tested before the elements are touched. [0, 1.5] becomes a key
                    // at time 0 with value 1.5, while [0, 1.5, 2] fails. Keys stay in the order
                    // given.
                    if (!key.is_array() || key.size() != 2 || !key[0].is_number() || !key[1].is_number())
                        k.Fail("keys", "expected [[time, value], ...]");
                    curve.keys.emplace_back(key[0].get<float>(), key[1].get<float>());
                }
            }
            state.curves.push_back(std::move(curve));
        });
        if (state.name.empty()) s.Fail("name", "a state needs a name");
        controller->states.push_back(state);
    });
    c.ReadArray("transitions", [&](F& t) {
        AnimatorTransition transition;
        t.Read("from", transition.from);
        t.Read("to", transition.to);
        t.Read("hasExitTime", transition.hasExitTime);
        t.Read("exitTime", transition.exitTime);
        t.ReadArray("conditions", [&](F& k) {
            AnimatorCondition condition;
            k.Read("parameter", condition.parameter);
            k.ReadEnum("mode", condition.mode, {"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"});
            k.Read("threshold", condition.threshold);
            transition.conditions.push_back(condition);
        });
        controller->transitions.push_back(transition);
    });
    // Must stay after the last read on c, since it judges which keys have been asked for by then.
    c.CheckAllRead();
    return controller;
}

void ReadField(const Field& field, void* owner, F& in, Component& component) {
    const std::string& name = field.name;
    // The cases below can count on the entry being present, though it may still be null. A field
    // that is not stored is passed over even if the JSON has it.
    if (!field.stored() || !in.Has(name)) return;
    switch (field.kind) {
        case FieldKind::Bool:
            return ReadValue<bool>(field, owner, in);
        case FieldKind::Int:
            return ReadValue<int>(field, owner, in);
        case FieldKind::Float:
            return ReadValue<float>(field, owner, in);
        case FieldKind::String:
            return ReadValue<std::string>(field, owner, in);
        case FieldKind::Vector2:
            return ReadValue<Vector2>(field, owner, in);
        case FieldKind::Vector3:
            return ReadValue<Vector3>(field, owner, in);
        case FieldKind::Vector4:
            return ReadValue<Vector4>(field, owner, in);
        case FieldKind::Quaternion:
            return ReadValue<Quaternion>(field, owner, in);
        case FieldKind::Color:
            return ReadValue<Color>(field, owner, in);
        case FieldKind::Enum:
            return ReadWith<int>(field, owner, [&](int& v) { in.ReadEnum(name, v, field.enumNames); });
        case FieldKind::Mesh:
            return ReadWith<std::shared_ptr<Mesh>>(field, owner, [&](auto& v) { in.ReadMesh(name, v); });
        case FieldKind::Material:
            return ReadWith<std::shared_ptr<Material>>(field, owner,
                                                       [&](auto& v) { in.ReadMaterial(name, v); });
        case FieldKind::Materials:
            return ReadWith<std::vector<std::shared_ptr<Material>>>(
                field, owner, [&](auto& v) { in.ReadMaterials(name, v); });
        case FieldKind::Texture:
            return ReadWith<std::shared_ptr<Texture2D>>(field, owner,
                                                        [&](auto& v) { in.ReadTexture(name, v); });
        case FieldKind::Sprite:
            // Content names a texture, not a sprite, so the sprite is made here from the texture.
            // No texture gives a null sprite. ValueJson writes the texture's index to match.
            return ReadWith<std::shared_ptr<Sprite>>(field, owner, [&](auto& v) {
                std::shared_ptr<Texture2D> texture;
                in.ReadTexture(name, texture);
                v = texture ? Sprite::Create(texture) : nullptr;
            });
        case FieldKind::AudioClip:
            return ReadWith<std::shared_ptr<AudioClip>>(field, owner,
                                                        [&](auto& v) { in.ReadAudioClip(name, v); });
        case FieldKind::AnimatorController:
            // Set without reading the old value first, so an explicit null clears a controller the
            // field already had.
            return field.Set(owner, ReadController(in, name));
        case FieldKind::Node:
            // The JSON refers to a game object but the field holds its transform, so the reference
            // is converted on the way in and back again in ValueJson.
            return ReadWith<Ref<Transform>>(field, owner, [&](auto& v) {
                Ref<GameObject> node;
                in.ReadNode(name, node);
                v = node ? node->transform() : nullptr;
            });
        case FieldKind::Nodes:
            return ReadWith<std::vector<Ref<Transform>>>(field, owner,
                                                         [&](auto& v) { in.ReadNodes(name, v); });
        case FieldKind::Component:
            return in.ReadComponentRef(
                name, field.find, [&field, owner](Component* c) { field.Set(owner, Ref<Component>(c)); },
                component);
        case FieldKind::Object:
            // Nested fields are read in place through the object's address, so those missing from
            // the JSON keep their current values.
            return in.ReadObject(
                name, [&](F& nested) { ReadFields(*field.nested, field.address(owner), nested, component); });
        case FieldKind::Array: {
            void* vector = field.address(owner);
            // Emptied first so the JSON list replaces the old elements instead of adding to them.
            // With three old elements and two entries, the size goes 3, 0, 1, 2 and the entries
            // fill indices 0 and 1.
            field.resize(vector, 0);
            return in.ReadArray(name, [&](F& nested) {
                const std::size_t i = field.size(vector);
                field.resize(vector, i + 1);
                // The element's address is taken after the resize, because growing a vector can
                // move its storage.
                ReadFields(*field.nested, field.element(vector, i), nested, component);
            });
        }
        case FieldKind::Custom: {
            const Json* v = in.Raw(name);
            // The codec reports by text: an empty string is success, anything else becomes the
            // failure message. The pointer needs no null test because Has was true above.
            if (std::string error = field.codec.read(*v, field.address(owner)); !error.empty())
                in.Fail(name, error);
            return;
        }
        case FieldKind::Runtime:
            return;
    }
}

// ---- writing -------------------------------------------------------------------------------------

Json FloatJson(float x) {
    return FloatToJson(x);
}

// A null lookup pointer and an empty lookup function differ. The null pointer means display and
// gives the asset's name; an empty function means the context cannot place such assets, so the
// index stays -1 and the call throws. A null asset is written as null before either matters.
template <typename Asset>
Json AssetJson(const std::shared_ptr<Asset>& asset, const std::function<int(const Asset&)>* lookup,
               const Field& field, const char* what) {
    if (!asset) return nullptr;
    if (!lookup) return asset->name();
    const int index = *lookup ? (*lookup)(*asset) : -1;
    if (index < 0) {
        throw ComponentFieldError("field '" + field.name + "': the " + what + " '" + asset->name() +
                                  "' is not in the bundle");
    }
    return index;
}

// Follows the rules of AssetJson, but here the context itself being null selects the display form.
Json NodeJson(const GameObject* node, const FieldWriteContext* context, const Field& field) {
    if (!node) return nullptr;
    if (!context) return node->name();
    const int index = context->node ? context->node(*node) : -1;
    if (index < 0) {
        throw ComponentFieldError("field '" + field.name + "': node '" + node->name() +
                                  "' is not in the bundle");
    }
    return index;
}

// Declared ahead because ValueJson and TableJson call each other for nested tables.
Json TableJson(const FieldTable& table, const void* owner, const void* defaults,
               const FieldWriteContext* context);

// A field's whole value; context null: for display (assets and references by name).
Json ValueJson(const Field& field, const void* owner, const FieldWriteContext* context) {
    switch (field.kind) {
        case FieldKind::Bool:
            return field.Get<bool>(owner);
        case FieldKind::Int:
            return field.Get<int>(owner);
        case FieldKind::Float:
            return FloatJson(field.Get<float>(owner));
        case FieldKind::String:
            return field.Get<std::string>(owner);
        case FieldKind::Vector2: {
            const auto v = field.Get<Vector2>(owner);
            return Json::array({FloatJson(v.x), FloatJson(v.y)});
        }
        case FieldKind::Vector3: {
            const auto v = field.Get<Vector3>(owner);
            return Json::array({FloatJson(v.x), FloatJson(v.y), FloatJson(v.z)});
        }
        case FieldKind::Vector4: {
            const auto v = field.Get<Vector4>(owner);
            return Json::array({FloatJson(v.x), FloatJson(v.y), FloatJson(v.z), FloatJson(v.w)});
        }
        case FieldKind::Quaternion: {
            const auto v = field.Get<Quaternion>(owner);
            return Json::array({FloatJson(v.x), FloatJson(v.y), FloatJson(v.z), FloatJson(v.w)});
        }
        case FieldKind::Color: {
            const auto v = field.Get<Color>(owner);
            return Json::array({FloatJson(v.r), FloatJson(v.g), FloatJson(v.b), FloatJson(v.a)});
        }
        case FieldKind::Enum: {
            const int i = field.Get<int>(owner);
            // A value outside the names is written as its number instead of being lost: with two
            // names, 1 gives the second name and 5 gives 5.
            if (i >= 0 && static_cast<std::size_t>(i) < field.enumNames.size())
                return field.enumNames[static_cast<std::size_t>(i)];
            return i;
        }
        case FieldKind::Mesh:
            return AssetJson(field.Get<std::shared_ptr<Mesh>>(owner), context ? &context->mesh : nullptr,
                             field, "mesh");
        case FieldKind::Material:
            return AssetJson(field.Get<std::shared_ptr<Material>>(owner),
                             context ? &context->material : nullptr, field, "material");
        case FieldKind::Materials: {
            Json list = Json::array();
            // Empty slots are written as null, so later materials keep their positions.
            for (const auto& m : field.Get<std::vector<std::shared_ptr<Material>>>(owner))
                list.push_back(AssetJson(m, context ? &context->material : nullptr, field, "material"));
            return list;
        }
        case FieldKind::Texture:
            return AssetJson(field.Get<std::shared_ptr<Texture2D>>(owner),
                             context ? &context->texture : nullptr, field, "texture");
        case FieldKind::Sprite: {
            const auto sprite = field.Get<std::shared_ptr<Sprite>>(owner);
            if (!sprite) return nullptr;
            if (!context) return sprite->name();
            return AssetJson(sprite->texture(), &context->texture, field, "texture");
        }
        case FieldKind::AudioClip:
            return AssetJson(field.Get<std::shared_ptr<AudioClip>>(owner),
                             context ? &context->audioClip : nullptr, field, "audio clip");
        case FieldKind::AnimatorController: {
            // Written only as an index, never as the inline object that ReadController also
            // accepts. AssetJson does not fit here because the controller's name is a data member,
            // not a function.
            const auto controller = field.Get<std::shared_ptr<const AnimatorController>>(owner);
            if (!controller) return nullptr;
            if (!context) return controller->name;
            const int index = context->animatorController ? context->animatorController(*controller) : -1;
            if (index < 0) {
                throw ComponentFieldError("field '" + field.name + "': the controller '" + controller->name +
                                          "' is not in the bundle");
            }
            return index;
        }
        case FieldKind::Node: {
            const Transform* t = field.Get<Ref<Transform>>(owner).get();
            return NodeJson(t ? t->gameObject() : nullptr, context, field);
        }
        case FieldKind::Nodes: {
            Json list = Json::array();
            for (const auto& t : field.Get<std::vector<Ref<Transform>>>(owner))
                list.push_back(NodeJson(t ? t->gameObject() : nullptr, context, field));
            return list;
        }
        case FieldKind::Component: {
            // Only the component's game object is recorded. On reading, field.find is passed along
            // to get from that object back to a component.
            const Component* c = field.Get<Ref<Component>>(owner).get();
            return NodeJson(c ? c->gameObject() : nullptr, context, field);
        }
        case FieldKind::Object:
            // Gives the whole object, with no defaults to compare. When there are defaults,
            // TableJson handles the Object kind itself and does not come here.
            return TableJson(*field.nested, field.Address(owner), nullptr, context);
        case FieldKind::Array: {
            const void* vector = field.Address(owner);
            // Elements are compared with a fresh element, not with the owner's default list,
            // because reading also starts from an empty vector. An unchanged element still adds an
            // empty object, which keeps count and positions: three elements with only the second
            // changed give {}, the changes, {}.
            const auto defaults = field.nested->CreateDefault();
            Json list = Json::array();
            for (std::size_t i = 0; i < field.size(vector); ++i) {
                // The accessor takes a non-const pointer; the element is only read from here on.
                const void* item = field.element(const_cast<void*>(vector), i);
                list.push_back(TableJson(*field.nested, item, context ? defaults.get() : nullptr, context));
            }
            return list;
        }
        case FieldKind::Custom:
            return field.codec.write(field.Address(owner));
        case FieldKind::Runtime:
            return nullptr;
    }
    return nullptr;
}

Json TableJson(const FieldTable& table, const void* owner, const void* defaults,
               const FieldWriteContext* context) {
    Json out = Json::object();
    for (const Field* field : table.fields()) {
        if (!field->stored()) continue;
        if (defaults && field->kind == FieldKind::Object) {
            // Compared field by field, so one changed member does not drag the rest along: x 1, y
            // 2 against defaults of 1 and 1 writes only y. An object with no changes is left out
            // altogether.
            Json nested = TableJson(*field->nested, field->Address(owner), field->Address(defaults), context);
            if (!nested.empty()) out[field->name] = std::move(nested);
            continue;
        }
        Json value = ValueJson(*field, owner, context);
        // Equality is judged on the JSON forms, so field types need no comparison of their own.
        // The default goes through the same context, so a default asset or node that the context
        // cannot place throws too.
        if (defaults && value == ValueJson(*field, defaults, context)) continue;
        out[field->name] = std::move(value);
    }
    return out;
}

}  // namespace

// Fields are applied in table order, whatever the order of keys in the JSON. If one throws, those
// before it have already been set.
void ReadFields(const FieldTable& table, void* owner, ComponentFields& in, Component& component) {
    for (const Field* field : table.fields()) ReadField(*field, owner, in, component);
}

Json WriteFields(const FieldTable& table, const void* owner, const void* defaults,
                 const FieldWriteContext& context) {
    return TableJson(table, owner, defaults, &context);
}

Json WriteComponent(const Component& component, const FieldWriteContext& context) {
    const FieldTable* table = component.fieldTable();
    if (!table) throw ComponentFieldError("component on '" + component.name() + "' has no field table");
    // The merge below would let a field of that name overwrite the type name, so the clash is
    // refused before anything is written.
    if (table->Find("type"))
        throw ComponentFieldError(table->typeName() + ": a field named 'type' clashes with the entry's type");
    const auto defaults = table->CreateDefault();
    Json entry = {{"type", table->typeName()}};
    // A component with no changes ends up as an entry holding only its type.
    entry.update(WriteFields(*table, static_cast<const void*>(&component), defaults.get(), context));
    return entry;
}

// A string value keeps its JSON quotes, and a missing reference reads as null.
std::string InspectedField::text() const {
    return value.dump();
}

std::vector<InspectedField> InspectFields(const Component& component) {
    std::vector<InspectedField> out;
    const FieldTable* table = component.fieldTable();
    // A component without a table gives an empty list here, where WriteComponent throws.
    if (!table) return out;
    for (const Field* field : table->fields()) {
        if (!field->stored()) continue;
        // The null context selects names over indices, so an asset or node outside the bundle does
        // not throw. No defaults are involved, so unchanged fields are listed as well.
        out.push_back(
            {field->name, field->kind, ValueJson(*field, static_cast<const void*>(&component), nullptr)});
    }
    return out;
}

}  // namespace engine
