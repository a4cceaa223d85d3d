/*
 * Walks a chain of field tables linked by their base pointers. Listing and copying go into the
 * base before a table's own fields, while lookup by name starts at the most derived table and
 * climbs. The remaining functions name field kinds and let the header's templates turn a game
 * object into its transform and back with only forward declarations.
 */
#include "engine/core/FieldTable.h"

#include "engine/core/GameObject.h"

namespace engine {

const char* ToString(FieldKind kind) {
    switch (kind) {
        case FieldKind::Bool:
            return "bool";
        case FieldKind::Int:
            return "int";
        case FieldKind::Float:
            return "float";
        case FieldKind::String:
            return "string";
        case FieldKind::Vector2:
            return "Vector2";
        case FieldKind::Vector3:
            return "Vector3";
        case FieldKind::Vector4:
            return "Vector4";
        case FieldKind::Quaternion:
            return "Quaternion";
        case FieldKind::Color:
            return "Color";
        case FieldKind::Enum:
            return "enum";
        case FieldKind::Mesh:
            return "Mesh";
        case FieldKind::Material:
            return "Material";
        case FieldKind::Materials:
            return "Material[]";
        case FieldKind::Texture:
            return "Texture2D";
        case FieldKind::Sprite:
            return "Sprite";
        case FieldKind::AudioClip:
            return "AudioClip";
        case FieldKind::AnimatorController:
            return "AnimatorController";
        case FieldKind::Node:
            // Named after the value type, so a Ref<GameObject> member also shows as Transform.
            return "Transform";
        case FieldKind::Nodes:
            return "Transform[]";
        case FieldKind::Component:
            return "Component";
        case FieldKind::Object:
            return "object";
        case FieldKind::Array:
            return "array";
        case FieldKind::Custom:
            return "custom";
        case FieldKind::Runtime:
            return "runtime";
    }
    return "?";
}

namespace detail {
Transform* TransformOf(const GameObject* go) {
    return go ? go->transform() : nullptr;
}
GameObject* GameObjectOf(const Transform* t) {
    return t ? t->gameObject() : nullptr;
}
}  // namespace detail

std::vector<const Field*> FieldTable::fields() const {
    std::vector<const Field*> all = base_ ? base_->fields() : std::vector<const Field*>{};
    // The pointers lead into this table's own vector, so they are valid only as long as the table
    // lives.
    for (const Field& f : fields_) all.push_back(&f);
    return all;
}

const Field* FieldTable::Find(std::string_view name) const {
    // Own fields come first, so a name repeated in a derived table hides the base's field here,
    // though fields() lists both.
    for (const Field& f : fields_) {
        if (f.name == name) return &f;
    }
    return base_ ? base_->Find(name) : nullptr;
}

void FieldTable::Copy(const void* from, void* to) const {
    if (base_) base_->Copy(from, to);
    // Own fields go last: a property's setter runs with the inherited values already copied.
    for (const Field& f : fields_) f.copy(from, to);
}

}  // namespace engine
