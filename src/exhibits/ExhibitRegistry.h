#pragma once
// ExhibitRegistry: which exhibit behaviour a content root gets, by the root's name without "(Clone)".
//
// The exhibit markers (ExhibitMarkerNames) dispatch to "ArContent_" + the marker name without hyphens
// ("m-sg-73" -> "ArContent_msg73"); every other name to "ArContent_Common". Exhibit classes plug in by
// registering a factory under their class name; an exhibit whose set-up is only the museum table's edits
// is registered under its class name too, as an ArContent_Edits told its marker. A dispatch name nobody
// registered falls back to ArContent_Common, which is always registered.
//
// Threads: any thread (the table is locked); factories run on the caller's thread, which must be the main
// thread for live objects. Ownership: the registry owns copies of the factories for the whole process.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"

namespace vellora {

class BaseArContent;

class ExhibitRegistry {
public:
    // Adds the behaviour to the object and returns it.
    using Factory = std::function<BaseArContent*(engine::GameObject& object)>;

    static constexpr const char* kCommonClassName = "ArContent_Common";
    static constexpr const char* kClassPrefix = "ArContent_";

    // The markers that have a class of their own.
    static const std::vector<std::string>& ExhibitMarkerNames();
    // "(Clone)" removed everywhere: the asset name of a spawned copy.
    static std::string AssetNameOf(std::string_view objectName);
    // The dispatch rule on an asset name: the exhibit class name, or kCommonClassName.
    static std::string ClassNameFor(std::string_view assetName);
    // The class actually added for an asset name: ClassNameFor when registered, else kCommonClassName.
    static std::string ResolveClassName(std::string_view assetName);

    // Replaces an earlier factory of the same name.
    static void RegisterExhibit(std::string className, Factory factory);
    static bool IsRegistered(std::string_view className);
    static Factory FactoryFor(std::string_view className);      // empty when not registered
    static void UnregisterExhibit(std::string_view className);  // the common class stays

    // Adds the behaviour of assetName's class to object.
    static BaseArContent* AddExhibit(engine::GameObject& object, std::string_view assetName);

    template <typename T>
    static Factory FactoryOf() {
        return [](engine::GameObject& object) -> BaseArContent* { return object.AddComponent<T>(); };
    }
};

}  // namespace vellora
