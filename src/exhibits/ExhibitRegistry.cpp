#include "exhibits/ExhibitRegistry.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "exhibits/ArContent_Common.h"
#include "exhibits/ExhibitClasses.h"
#include "exhibits/ExhibitSupport.h"

namespace vellora {

namespace {

struct Table {
    std::mutex mutex;
    std::map<std::string, ExhibitRegistry::Factory, std::less<>> factories;

    Table() {
        factories.emplace(ExhibitRegistry::kCommonClassName, ExhibitRegistry::FactoryOf<ArContent_Common>());
        for (const auto& [name, factory] : ExhibitClassTable()) factories.emplace(name, factory);
    }
};

Table& GetTable() {
    static Table table;
    return table;
}

}  // namespace

const std::vector<std::string>& ExhibitRegistry::ExhibitMarkerNames() {
    static const std::vector<std::string> names = {
        "m-bs-03", "m-bs-08", "m-bs-09", "m-bs-10", "m-bs-11",  "m-bs-14",  "m-bs-17", "m-bs-19", "m-bs-20",
        "m-hd-81", "m-hd-87", "m-hd-90", "m-hd-96", "m-hd-102", "m-hd-103", "m-jj-00", "m-jj-12", "m-jj-19",
        "m-jj-35", "m-jj-46", "m-jj-55", "m-jj-57", "m-jj-58",  "m-jj-63",  "m-jj-66", "m-jj-71", "m-kc-00",
        "m-kc-12", "m-kc-13", "m-kc-15", "m-kc-17", "m-kc-18",  "m-kc-19",  "m-kc-20", "m-kc-21", "m-kc-22",
        "m-kc-24", "m-kc-25", "m-pk-02", "m-pk-14", "m-pk-19",  "m-pk-20",  "m-pk-22", "m-pk-24", "m-pk-25",
        "m-pk-32", "m-sg-57", "m-sg-58", "m-sg-59", "m-sg-60",  "m-sg-61",  "m-sg-65", "m-sg-66", "m-sg-67",
        "m-sg-68", "m-sg-72", "m-sg-73", "m-sg-74", "m-sg-75",  "m-sg-76",
    };
    return names;
}

std::string ExhibitRegistry::AssetNameOf(std::string_view objectName) {
    constexpr std::string_view clone = "(Clone)";
    std::string name(objectName);
    for (auto at = name.find(clone); at != std::string::npos; at = name.find(clone, at))
        name.erase(at, clone.size());
    return name;
}

std::string ExhibitRegistry::ClassNameFor(std::string_view assetName) {
    const auto& names = ExhibitMarkerNames();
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
        factory = it->second;
    }
    // Outside the lock: the behaviour's Awake and OnEnable run inside the factory.
    return factory(object);
}

}  // namespace vellora
