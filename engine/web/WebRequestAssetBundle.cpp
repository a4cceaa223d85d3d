/*
 * Opens a finished download as an asset bundle in the base request's Decode step, keeping the
 * bundle only when it loads and otherwise passing the loader's error on as the reason.
 */
#include "engine/web/WebRequestAssetBundle.h"

#include <utility>

namespace engine {

std::unique_ptr<WebRequestAssetBundle> WebRequestAssetBundle::GetAssetBundle(std::string url) {
    return std::unique_ptr<WebRequestAssetBundle>(new WebRequestAssetBundle(std::move(url)));
}

bool WebRequestAssetBundle::Decode(const std::string& body, std::string& reason) {
    std::string error;
    const ComponentRegistry& registry = registry_ ? *registry_ : AssetBundle::DefaultComponentRegistry();
    auto bundle = AssetBundle::LoadFromMemory(body, registry, &error);
    if (!bundle) {
        reason = "the download is not an asset bundle: " + error;
        return false;
    }
    // Named like the file it came from, as bundles are.
    std::string name = url();
    // The query goes first because it may hold slashes of its own: "a/town.bundle?v=1/2" gives
    // "town.bundle", not "2".
    if (auto query = name.find_first_of("?#"); query != std::string::npos) name.resize(query);
    if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    bundle->SetName(std::move(name));
    bundle_ = std::move(bundle);
    return true;
}

}  // namespace engine
