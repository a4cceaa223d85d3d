#pragma once
// WebRequestTexture: a download decoded into a Texture2D (PNG or JPEG).
//
//   auto request = engine::WebRequestTexture::GetTexture(url);
//   co_await request->SendWebRequest();
//   if (request->result() == engine::WebRequest::Result::Success) Show(request->texture());
//
// A body that is not a readable image ends as DataProcessingError with the reason in error().
// Ownership: the caller owns the request; the texture is shared, so it may outlive the request.
// Thread safety: main thread only, as WebRequest.

#include <memory>
#include <string>

#include "engine/rendering/Texture2D.h"
#include "engine/web/WebRequest.h"

namespace engine {

class WebRequestTexture final : public WebRequest {
public:
    static std::unique_ptr<WebRequestTexture> GetTexture(std::string url);

    // The decoded image once the result is Success; null before, and on every other result.
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }

protected:
    bool Decode(const std::string& body, std::string& reason) override;

private:
    explicit WebRequestTexture(std::string url) : WebRequest(std::move(url)) {}

    std::shared_ptr<Texture2D> texture_;
};

}  // namespace engine
