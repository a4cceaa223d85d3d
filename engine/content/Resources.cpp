#include "engine/content/Resources.h"

#include <exception>
#include <map>
#include <utility>

#include "engine/services/Debug.h"

namespace engine {

namespace {

struct Entry {
    Resources::Builder builder;
    std::unique_ptr<GameObject> prefab;
    bool built = false;     // the builder ran (or is running), successfully or not
    bool building = false;  // guards a builder that loads its own name
};

// std::map: entries keep their address while a builder registers or loads other names.
std::map<std::string, Entry, std::less<>>& Registry() {
    static std::map<std::string, Entry, std::less<>> registry;
    return registry;
}

}  // namespace

void Resources::Register(std::string name, Builder builder) {
    Entry& entry = Registry()[std::move(name)];
    if (entry.building) {
        Debug::LogWarning("Resources: a builder cannot re-register its own prefab");
        return;
    }
    entry = Entry{std::move(builder), nullptr, false, false};
}

bool Resources::IsRegistered(std::string_view name) {
    return Registry().find(name) != Registry().end();
}

GameObject* Resources::LoadGameObject(std::string_view name) {
    auto found = Registry().find(name);
    if (found == Registry().end()) return nullptr;  // as the engine does: silently null
    Entry& entry = found->second;
    if (entry.built) return entry.prefab.get();

    entry.built = true;
    entry.building = true;
    std::unique_ptr<GameObject> prefab;
    try {
        if (entry.builder) prefab = entry.builder();
    } catch (const std::exception& e) {
        Debug::LogError("Resources: building prefab '" + std::string(name) + "' failed: " + e.what());
    }
    entry.building = false;
    if (!prefab) {
        Debug::LogError("Resources: prefab '" + std::string(name) + "' could not be built");
        return nullptr;
    }
    entry.prefab = std::move(prefab);
    return entry.prefab.get();
}

void Resources::UnloadAll() {
    // Moved out first so a template's teardown that touches the registry sees it already empty.
    auto registry = std::move(Registry());
    Registry().clear();
    registry.clear();
}

}  // namespace engine
