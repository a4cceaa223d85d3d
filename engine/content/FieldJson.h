#pragma once
// FieldJson: a field table's values as bundle JSON, both ways, and as text for an inspector.
//
// Reading takes the entry form of ComponentRegistry.h (absent fields keep their values; a wrong shape
// throws ComponentFieldError naming the field). Writing gives the same form with only the fields whose
// value differs from a default-constructed owner's, so an entry says what its author changed; assets
// and nodes become indices through the context. Inspecting gives every stored field with its value
// (assets and references by name), for display only.
//
// Thread safety: main thread only (the values belong to components).

#include <functional>
#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/FieldTable.h"
#include "engine/json/Json.h"

namespace engine {

// Reads every stored field of table (base tables first) that `in` has into owner.
void ReadFields(const FieldTable& table, void* owner, ComponentFields& in, Component& component);

// Where written assets and nodes are: an index, or -1 when the bundle does not hold it (an error).
struct FieldWriteContext {
    std::function<int(const Mesh&)> mesh;
    std::function<int(const Material&)> material;
    std::function<int(const Texture2D&)> texture;
    std::function<int(const AudioClip&)> audioClip;
    std::function<int(const AnimatorController&)> animatorController;
    std::function<int(const GameObject&)> node;
};

// The stored fields of owner that differ from defaults (every one when defaults is null), as an object.
// Throws ComponentFieldError for an asset or node the context cannot place.
Json WriteFields(const FieldTable& table, const void* owner, const void* defaults,
                 const FieldWriteContext& context);
// {"type": table name, changed fields...}; throws ComponentFieldError for a component without a table.
Json WriteComponent(const Component& component, const FieldWriteContext& context);

// One stored field as an inspector shows it.
struct InspectedField {
    std::string name;
    FieldKind kind;
    Json value;                // assets and references by name (null for none); enums by name
    std::string text() const;  // the value as compact JSON
};
// Every stored field of the component's table, base tables first; empty without a table.
std::vector<InspectedField> InspectFields(const Component& component);

}  // namespace engine
