/*
 * Maps class names to factories and uses the map to give a content root its behaviour. The map is
 * filled on first use, first with the common class, then with the written classes, then with one
 * edits behaviour per data-only marker. AddExhibit turns the asset name into a class name, looks
 * up the factory and runs it on the object. The map is shared by the threads and read or changed
 * under its mutex once it is built.
 */
#include "exhibits/ExhibitRegistry.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "core/Museum.h"
#include "exhibits/ArContent_Common.h"
#include "exhibits/ExhibitClasses.h"
#include "exhibits/ExhibitEdits.h"
#include "exhibits/ExhibitSupport.h"

namespace vellora {

namespace {

struct Table {
    std::mutex mutex;
    std::map<std::string, ExhibitRegistry::Factory, std::less<>> factories;

    // Runs inside the initialisation of GetTable's static, so nothing called from here may call
    // GetTable again. ClassNameFor qualifies because it reads just the marker names. As emplace
    // keeps an existing entry, the order of the steps sets who wins.
    Table() {
        factories.emplace(ExhibitRegistry::kCommonClassName, ExhibitRegistry::FactoryOf<ArContent_Common>());
        for (const auto& [name, factory] : ExhibitClassTable()) factories.emplace(name, factory);
        // The exhibits that are only data share one behaviour, told its marker.
        for (const MuseumMarker& marker : Museum::Markers()) {
            if (marker.setUp == ExhibitSetUp::Common || marker.setUp == ExhibitSetUp::Behaviour) continue;
            // The lambda keeps its own copy of the name, since it outlives this loop. If
            // ClassNameFor gives the common name for a marker, that entry exists already and
            // emplace changes nothing.
            std::string name = marker.name;
            factories.emplace(ExhibitRegistry::ClassNameFor(name),
                              [name](engine::GameObject& object) -> BaseArContent* {
                                  auto* behaviour = object.AddComponent<ArContent_Edits>();
                                  // AddComponent may already have run Awake and OnEnable, so those
                                  // must not count on the marker.
                                  behaviour->marker = name;
                                  return behaviour;
                              });
        }
    }
};

Table& GetTable() {
    static Table table;
    return table;
}

}  // namespace

const std::vector<std::string>& ExhibitRegistry::ExhibitMarkerNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const MuseumMarker& marker : Museum::Markers()) {
            if (marker.exhibitClass()) out.emplace_back(marker.name);
        }
        return out;
    }();
    return names;
}

std::string ExhibitRegistry::AssetNameOf(std::string_view objectName) {
    constexpr std::string_view clone = "(Clone)";
    std::string name(objectName);
    // The search goes on from the place of the removal, so copies of copies are covered:
    // "A(Clone)(Clone)" becomes "A".
    for (auto at = name.find(clone); at != std::string::npos; at = name.find(clone, at))
        name.erase(at, clone.size());
    return name;
}

std::string ExhibitRegistry::ClassNameFor(std::string_view assetName) {
    const auto& names = ExhibitMarkerNames();
    // The match is exact, so "(Clone)" must be stripped first with AssetNameOf, or the exhibit
    // gets the common class.
    if (std::find(names.begin(), names.end(), assetName) == names.end()) return kCommonClassName;
    std::string className = kClassPrefix;
    for (char c : assetName) {
        if (c != '-') className += c;
    }
    return className;
}

std::string ExhibitRegistry::ResolveClassName(std::string_view assetName) {
    std::string className = ClassNameFor(assetName);
    return IsRegistered(className) ? className : std::string(kCommonClassName);
}

void ExhibitRegistry::RegisterExhibit(std::string className, Factory factory) {
    // An empty factory is refused because AddExhibit calls what it finds without testing it.
    if (!factory) return;
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    table.factories.insert_or_assign(std::move(className), std::move(factory));
}

bool ExhibitRegistry::IsRegistered(std::string_view className) {
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    return table.factories.find(className) != table.factories.end();
}

ExhibitRegistry::Factory ExhibitRegistry::FactoryFor(std::string_view className) {
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    auto it = table.factories.find(className);
    return it == table.factories.end() ? Factory{} : it->second;
}

void ExhibitRegistry::UnregisterExhibit(std::string_view className) {
    // AddExhibit dereferences the common entry as its fallback without a check, so that entry must
    // never leave the map.
    if (className == kCommonClassName) return;
    Table& table = GetTable();
    std::lock_guard lock(table.mutex);
    if (auto it = table.factories.find(className); it != table.factories.end()) table.factories.erase(it);
}

BaseArContent* ExhibitRegistry::AddExhibit(engine::GameObject& object, std::string_view assetName) {
    ExhibitSupport::Install();  // the layers and resources the set-ups look up
    Factory factory;
    {
        Table& table = GetTable();
        std::lock_guard lock(table.mutex);
        auto it = table.factories.find(ClassNameFor(assetName));
        if (it == table.factories.end()) it = table.factories.find(kCommonClassName);
        // Copied under the lock, so another thread may replace or remove the entry while this copy
        // runs.
        factory = it->second;
    }
    // Outside the lock: the behaviour's Awake and OnEnable run inside the factory.
    return factory(object);
}

}  // namespace vellora
