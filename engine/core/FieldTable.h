#pragma once
// FieldTable: a component type's serialized fields, declared once beside the class (name, kind, how to
// reach the value). Instantiate copies a component through its table, the bundle reader and writer
// (engine/content/FieldJson.h) read and write it, and an inspector lists it (InspectFields).
//
// Declaring one (in the type's .cpp; the header declares `static const FieldTable& Fields();`):
//
//   const FieldTable& BoxCollider::Fields() {
//       static const FieldTable table = FieldTable::Of<BoxCollider>("BoxCollider", &Collider::Fields(), {
//           Field::Of("center", &BoxCollider::center),
//           Field::Of("size", &BoxCollider::size),
//       });
//       return table;
//   }
//
// The kind follows the member's type (bool, int, float, std::string, vectors, Quaternion, Color, asset
// pointers, Ref<Transform>, Ref<SomeComponent>, and their vectors where listed in FieldKind); enums give
// their names in order; nested structs (Field::Object) and vectors of structs (Field::Array) have tables
// of their own; Field::Property goes through a getter and a setter; Field::Custom carries its own JSON
// form; Field::Runtime is state Instantiate copies but bundles never store. Name the base class's table
// as the base (or null), so inherited fields come along. Bundles read the type once it is registered
// (ComponentRegistry::Register<T>(), under the table's name) and AssetBundleWriter writes it as it is.
//
// Cloning: a type whose own table this is gets default-constructed and every field of the table (base
// tables first) copied into it; anything not in the table starts at its default. References into the
// copied tree are re-pointed afterwards by the component's OnCloned hook. A type without a table of its
// own (a subclass that declares none) is cloned with its copy constructor.
//
// Ownership: tables are static, built on first use and never change. Thread safety: reading a built table
// is safe from any thread; the values it reaches belong to their components (main thread).

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/json/JsonFwd.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

class Component;
class GameObject;
class Transform;
class Mesh;
class Material;
class Texture2D;
class Sprite;
class AudioClip;
struct AnimatorController;

// A field's kind, and the value type Field::Get/Set use for it.
enum class FieldKind {
    Bool,                // bool
    Int,                 // int
    Float,               // float
    String,              // std::string
    Vector2,             // Vector2
    Vector3,             // Vector3
    Vector4,             // Vector4
    Quaternion,          // Quaternion
    Color,               // Color
    Enum,                // int (the index into enumNames)
    Mesh,                // std::shared_ptr<Mesh>
    Material,            // std::shared_ptr<Material>
    Materials,           // std::vector<std::shared_ptr<Material>>
    Texture,             // std::shared_ptr<Texture2D>
    Sprite,              // std::shared_ptr<Sprite> (stored as its texture)
    AudioClip,           // std::shared_ptr<AudioClip>
    AnimatorController,  // std::shared_ptr<const AnimatorController>
    Node,                // Ref<Transform> (stored as a node; a Ref<GameObject> member works too)
    Nodes,               // std::vector<Ref<Transform>>
    Component,           // Ref<Component> (stored as the node that carries it)
    Object,              // a nested struct with its own table (no Get/Set: see address)
    Array,               // a vector of nested structs (no Get/Set: see address, size, resize, element)
    Custom,              // a value with its own JSON form (see FieldCodec)
    Runtime,             // copied by Instantiate only: never stored, not listed by InspectFields
};
const char* ToString(FieldKind kind);

class FieldTable;

// The T on a node, or null (defined with GameObject).
template <typename T>
T* FindComponentOn(GameObject& node);

// The JSON form of a Custom field (plain values only: no assets or references).
struct FieldCodec {
    std::function<std::string(const Json& json, void* value)> read;  // "" on success, else the reason
    std::function<Json(const void* value)> write;
};

// One field. Owners are passed as void*: for a component table, a pointer to the Component base; for a
// nested struct's table, a pointer to the struct.
struct Field {
    std::string name;
    FieldKind kind = FieldKind::Runtime;
    std::vector<std::string> enumNames;  // Enum
    const FieldTable* nested = nullptr;  // Object, Array
    FieldCodec codec;                    // Custom

    std::function<void(const void* from, void* to)> copy;
    std::function<void(const void* owner, void* value)> get;  // value: the kind's type (see FieldKind)
    std::function<void(void* owner, const void* value)> set;
    std::function<void*(void* owner)> address;  // Object: the struct; Array: the vector; Custom: the value
    std::function<std::size_t(const void* vector)> size;            // Array
    std::function<void(void* vector, std::size_t count)> resize;    // Array: new elements are defaults
    std::function<void*(void* vector, std::size_t index)> element;  // Array
    std::function<Component*(GameObject& node)> find;  // Component: the referenced type on a node

    bool stored() const { return kind != FieldKind::Runtime; }

    template <typename V>
    V Get(const void* owner) const {
        V value{};
        get(owner, &value);
        return value;
    }
    template <typename V>
    void Set(void* owner, const V& value) const {
        set(owner, &value);
    }
    const void* Address(const void* owner) const { return address(const_cast<void*>(owner)); }

    // A member, its kind from its type.
    template <typename C, typename V>
    static Field Of(std::string name, V C::*member);
    // An enum member and its names in enum order.
    template <typename C, typename E>
    static Field Of(std::string name, E C::*member, std::initializer_list<const char*> names);
    // Through a getter and a setter (e.g. &Behaviour::enabled, &Behaviour::SetEnabled).
    template <typename C, typename G, typename S>
    static Field Property(std::string name, G (C::*getter)() const, void (C::*setter)(S));
    // Through functions, for values a class keeps private.
    template <typename C, typename V>
    static Field Property(std::string name, std::function<V(const C&)> getter,
                          std::function<void(C&, const V&)> setter);
    template <typename C, typename S>
    static Field Object(std::string name, S C::*member, const FieldTable& table);
    template <typename C, typename Vec>
    static Field Array(std::string name, Vec C::*member, const FieldTable& table);
    template <typename C, typename V>
    static Field Custom(std::string name, V C::*member, FieldCodec codec);
    // State a copy takes over without it being stored (a cache, runtime values).
    template <typename C>
    static Field Runtime(std::string name, std::function<void(const C& from, C& to)> copy);
};

class FieldTable {
public:
    // A table for C (a component type or a plain struct); base: the table of C's base class, or null.
    template <typename C>
    static FieldTable Of(std::string typeName, const FieldTable* base, std::vector<Field> fields);

    const std::string& typeName() const { return typeName_; }
    const FieldTable* base() const { return base_; }
    // This type's own fields, in declaration order.
    const std::vector<Field>& ownFields() const { return fields_; }
    // Every field, base tables first.
    std::vector<const Field*> fields() const;
    const Field* Find(std::string_view name) const;
    // True when this is T's own table (not one T inherits).
    template <typename T>
    bool Describes() const {
        return type_ && *type_ == typeid(T);
    }

    // Copies every field, base tables first.
    void Copy(const void* from, void* to) const;
    // A default-constructed owner (for components: detached, owned by the pointer); null for a type that
    // cannot be made on its own (an abstract base).
    std::shared_ptr<void> CreateDefault() const { return create_ ? create_() : nullptr; }

private:
    std::string typeName_;
    const FieldTable* base_ = nullptr;
    std::vector<Field> fields_;
    const std::type_info* type_ = nullptr;
    std::function<std::shared_ptr<void>()> create_;
};

// ---- implementation -----------------------------------------------------------------------------

namespace detail {

template <typename C>
C* OwnerAs(void* owner) {
    if constexpr (std::is_base_of_v<Component, C>) {
        return static_cast<C*>(static_cast<Component*>(owner));
    } else {
        return static_cast<C*>(owner);
    }
}
template <typename C>
const C* OwnerAs(const void* owner) {
    return OwnerAs<C>(const_cast<void*>(owner));
}

Transform* TransformOf(const GameObject* go);
GameObject* GameObjectOf(const Transform* t);

template <typename T>
struct RefTarget {
    using type = void;
};
template <typename T>
struct RefTarget<Ref<T>> {
    using type = T;
};

template <typename V>
constexpr FieldKind KindOf() {
    if constexpr (std::is_same_v<V, bool>)
        return FieldKind::Bool;
    else if constexpr (std::is_same_v<V, int>)
        return FieldKind::Int;
    else if constexpr (std::is_same_v<V, float>)
        return FieldKind::Float;
    else if constexpr (std::is_same_v<V, std::string>)
        return FieldKind::String;
    else if constexpr (std::is_same_v<V, engine::Vector2>)
        return FieldKind::Vector2;
    else if constexpr (std::is_same_v<V, engine::Vector3>)
        return FieldKind::Vector3;
    else if constexpr (std::is_same_v<V, engine::Vector4>)
        return FieldKind::Vector4;
    else if constexpr (std::is_same_v<V, engine::Quaternion>)
        return FieldKind::Quaternion;
    else if constexpr (std::is_same_v<V, engine::Color>)
        return FieldKind::Color;
    else if constexpr (std::is_same_v<V, std::shared_ptr<engine::Mesh>>)
        return FieldKind::Mesh;
    else if constexpr (std::is_same_v<V, std::shared_ptr<engine::Material>>)
        return FieldKind::Material;
    else if constexpr (std::is_same_v<V, std::vector<std::shared_ptr<engine::Material>>>)
        return FieldKind::Materials;
    else if constexpr (std::is_same_v<V, std::shared_ptr<Texture2D>>)
        return FieldKind::Texture;
    else if constexpr (std::is_same_v<V, std::shared_ptr<engine::Sprite>>)
        return FieldKind::Sprite;
    else if constexpr (std::is_same_v<V, std::shared_ptr<engine::AudioClip>>)
        return FieldKind::AudioClip;
    else if constexpr (std::is_same_v<V, std::shared_ptr<const engine::AnimatorController>>)
        return FieldKind::AnimatorController;
    else if constexpr (std::is_same_v<V, Ref<Transform>> || std::is_same_v<V, Ref<GameObject>>)
        return FieldKind::Node;
    else if constexpr (std::is_same_v<V, std::vector<Ref<Transform>>>)
        return FieldKind::Nodes;
    else if constexpr (!std::is_void_v<typename RefTarget<V>::type>)
        return FieldKind::Component;
    else
        static_assert(sizeof(V) == 0, "no field kind for this member type: use Object, Array or Custom");
}

}  // namespace detail

template <typename C, typename V>
Field Field::Of(std::string name, V C::*member) {
    static_assert(!std::is_enum_v<V>, "an enum field needs its names");
    Field f;
    f.name = std::move(name);
    f.kind = detail::KindOf<V>();
    f.copy = [member](const void* from, void* to) {
        detail::OwnerAs<C>(to)->*member = detail::OwnerAs<C>(from)->*member;
    };
    if constexpr (std::is_same_v<V, Ref<GameObject>>) {
        f.get = [member](const void* owner, void* value) {
            *static_cast<Ref<Transform>*>(value) =
                detail::TransformOf((detail::OwnerAs<C>(owner)->*member).get());
        };
        f.set = [member](void* owner, const void* value) {
            detail::OwnerAs<C>(owner)->*member =
                detail::GameObjectOf(static_cast<const Ref<Transform>*>(value)->get());
        };
    } else if constexpr (detail::KindOf<V>() == FieldKind::Component) {
        using T = typename detail::RefTarget<V>::type;
        f.get = [member](const void* owner, void* value) {
            *static_cast<Ref<engine::Component>*>(value) = Ref<engine::Component>(
                static_cast<engine::Component*>((detail::OwnerAs<C>(owner)->*member).get()));
        };
        f.set = [member](void* owner, const void* value) {
            engine::Component* c = static_cast<const Ref<engine::Component>*>(value)->get();
            detail::OwnerAs<C>(owner)->*member = Ref<T>(dynamic_cast<T*>(c));
        };
        f.find = [](GameObject& node) -> engine::Component* { return FindComponentOn<T>(node); };
    } else {
        f.get = [member](const void* owner, void* value) {
            *static_cast<V*>(value) = detail::OwnerAs<C>(owner)->*member;
        };
        f.set = [member](void* owner, const void* value) {
            detail::OwnerAs<C>(owner)->*member = *static_cast<const V*>(value);
        };
    }
    return f;
}

template <typename C, typename E>
Field Field::Of(std::string name, E C::*member, std::initializer_list<const char*> names) {
    static_assert(std::is_enum_v<E>, "names are for enum fields");
    Field f;
    f.name = std::move(name);
    f.kind = FieldKind::Enum;
    for (const char* n : names) f.enumNames.emplace_back(n);
    f.copy = [member](const void* from, void* to) {
        detail::OwnerAs<C>(to)->*member = detail::OwnerAs<C>(from)->*member;
    };
    f.get = [member](const void* owner, void* value) {
        *static_cast<int*>(value) = static_cast<int>(detail::OwnerAs<C>(owner)->*member);
    };
    f.set = [member](void* owner, const void* value) {
        detail::OwnerAs<C>(owner)->*member = static_cast<E>(*static_cast<const int*>(value));
    };
    return f;
}

template <typename C, typename G, typename S>
Field Field::Property(std::string name, G (C::*getter)() const, void (C::*setter)(S)) {
    using V = std::decay_t<G>;
    static_assert(std::is_same_v<V, std::decay_t<S>>, "getter and setter disagree on the type");
    Field f = Property<C, V>(
        std::move(name), [getter](const C& c) -> V { return (c.*getter)(); },
        [setter](C& c, const V& v) { (c.*setter)(v); });
    // Straight from getter to setter: no intermediate copy of the value.
    f.copy = [getter, setter](const void* from, void* to) {
        (detail::OwnerAs<C>(to)->*setter)((detail::OwnerAs<C>(from)->*getter)());
    };
    return f;
}

template <typename C, typename V>
Field Field::Property(std::string name, std::function<V(const C&)> getter,
                      std::function<void(C&, const V&)> setter) {
    Field f;
    f.name = std::move(name);
    f.kind = detail::KindOf<V>();
    f.copy = [getter, setter](const void* from, void* to) {
        setter(*detail::OwnerAs<C>(to), getter(*detail::OwnerAs<C>(from)));
    };
    f.get = [getter](const void* owner, void* value) {
        *static_cast<V*>(value) = getter(*detail::OwnerAs<C>(owner));
    };
    f.set = [setter](void* owner, const void* value) {
        setter(*detail::OwnerAs<C>(owner), *static_cast<const V*>(value));
    };
    return f;
}

template <typename C, typename S>
Field Field::Object(std::string name, S C::*member, const FieldTable& table) {
    Field f;
    f.name = std::move(name);
    f.kind = FieldKind::Object;
    f.nested = &table;
    f.copy = [member](const void* from, void* to) {
        detail::OwnerAs<C>(to)->*member = detail::OwnerAs<C>(from)->*member;
    };
    f.address = [member](void* owner) -> void* { return &(detail::OwnerAs<C>(owner)->*member); };
    return f;
}

template <typename C, typename Vec>
Field Field::Array(std::string name, Vec C::*member, const FieldTable& table) {
    Field f;
    f.name = std::move(name);
    f.kind = FieldKind::Array;
    f.nested = &table;
    f.copy = [member](const void* from, void* to) {
        detail::OwnerAs<C>(to)->*member = detail::OwnerAs<C>(from)->*member;
    };
    f.address = [member](void* owner) -> void* { return &(detail::OwnerAs<C>(owner)->*member); };
    f.size = [](const void* v) { return static_cast<const Vec*>(v)->size(); };
    f.resize = [](void* v, std::size_t n) { static_cast<Vec*>(v)->resize(n); };
    f.element = [](void* v, std::size_t i) -> void* { return &(*static_cast<Vec*>(v))[i]; };
    return f;
}

template <typename C, typename V>
Field Field::Custom(std::string name, V C::*member, FieldCodec codec) {
    Field f;
    f.name = std::move(name);
    f.kind = FieldKind::Custom;
    f.codec = std::move(codec);
    f.copy = [member](const void* from, void* to) {
        detail::OwnerAs<C>(to)->*member = detail::OwnerAs<C>(from)->*member;
    };
    f.address = [member](void* owner) -> void* { return &(detail::OwnerAs<C>(owner)->*member); };
    return f;
}

template <typename C>
Field Field::Runtime(std::string name, std::function<void(const C& from, C& to)> copy) {
    Field f;
    f.name = std::move(name);
    f.kind = FieldKind::Runtime;
    f.copy = [copy = std::move(copy)](const void* from, void* to) {
        copy(*detail::OwnerAs<C>(from), *detail::OwnerAs<C>(to));
    };
    return f;
}

template <typename C>
FieldTable FieldTable::Of(std::string typeName, const FieldTable* base, std::vector<Field> fields) {
    FieldTable table;
    table.typeName_ = std::move(typeName);
    table.base_ = base;
    table.fields_ = std::move(fields);
    table.type_ = &typeid(C);
    if constexpr (std::is_default_constructible_v<C>) {
        table.create_ = []() -> std::shared_ptr<void> {
            if constexpr (std::is_base_of_v<Component, C>) {
                std::shared_ptr<Component> c = std::make_shared<C>();
                return std::shared_ptr<void>(c, static_cast<void*>(c.get()));
            } else {
                return std::make_shared<C>();
            }
        };
    }
    return table;
}

}  // namespace engine
