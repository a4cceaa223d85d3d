/*
 * Loads finished bytes back through the engine's own readers and compares the names that tie them
 * to their marker. Both checks return the reason as text, empty for success, and work on memory
 * without touching a file.
 */
#include "ContentCheck.h"

#include "cloud/BundleTransformData.h"
#include "engine/content/AssetBundle.h"
#include "exhibits/ExhibitSupport.h"

namespace vellora::content {

std::string CheckBundle(std::string_view bytes, const std::string& marker) {
    ExhibitSupport::Install();  // the behaviour types bundles carry
    std::string error;
    auto bundle = engine::AssetBundle::LoadFromMemory(bytes, &error);
    if (!bundle) return "the bundle does not open: " + error;
    engine::GameObject* asset = bundle->LoadAsset(marker);
    std::string problem;
    if (!asset)
        problem = "the bundle has no asset named " + marker;
    else if (asset->name() != marker)
        problem = "the asset's root is named " + asset->name();
    // The asset goes with the bundle here, so its name had to be copied into problem first.
    bundle->Unload(true);
    return problem;
}

std::string CheckTransformDocument(std::string_view json, const std::string& marker) {
    std::string error;
    auto data = BundleTransformData::DeserializeObject(json, &error);
    if (!data) return "the transform document does not read back: " + error;
    if (!data->RootData || data->RootData->Name().value_or("") != marker)
        return "the transform document's root is not " + marker;
    return {};
}

}  // namespace vellora::content
