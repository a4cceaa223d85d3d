#pragma once
// WebRequestAssetBundle: a download opened as a content bundle (see AssetBundle.h).
//
//   auto request = engine::WebRequestAssetBundle::GetAssetBundle(url);
//   co_await request->SendWebRequest();
//   if (request->result() == engine::WebRequest::Result::Success) Use(request->assetBundle());
//
// A body that does not open as a bundle ends as DataProcessingError with the importer's reason in error().
// The bundle opens with AssetBundle::DefaultComponentRegistry() unless SetComponentRegistry gives another.
// Ownership: the caller owns the request; the bundle is shared, so it may outlive the request.
// Thread safety: main thread only, as WebRequest.

#include <memory>
#include <string>

#include "engine/content/AssetBundle.h"
#include "engine/web/WebRequest.h"

namespace engine {

class WebRequestAssetBundle final : public WebRequest {
public:
    static std::unique_ptr<WebRequestAssetBundle> GetAssetBundle(std::string url);

    // The registry must outlive the request.
    void SetComponentRegistry(const ComponentRegistry* registry) { registry_ = registry; }

    // The opened bundle once the result is Success; null before, and on every other result.
    const std::shared_ptr<AssetBundle>& assetBundle() const { return bundle_; }

protected:
    bool Decode(const std::string& body, std::string& reason) override;

private:
    explicit WebRequestAssetBundle(std::string url) : WebRequest(std::move(url)) {}

    const ComponentRegistry* registry_ = nullptr;
    std::shared_ptr<AssetBundle> bundle_;
};

}  // namespace engine
