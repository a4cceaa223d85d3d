/*
 * Decodes a finished download into a texture in the base request's Decode step; the member is
 * assigned only after LoadImage succeeds, so a rejected body leaves it null.
 */
#include "engine/web/WebRequestTexture.h"

#include <utility>

namespace engine {

std::unique_ptr<WebRequestTexture> WebRequestTexture::GetTexture(std::string url) {
    return std::unique_ptr<WebRequestTexture>(new WebRequestTexture(std::move(url)));
}

bool WebRequestTexture::Decode(const std::string& body, std::string& reason) {
    auto texture = std::make_shared<Texture2D>(0, 0);
    if (!texture->LoadImage(body)) {
        reason = "the download is not a PNG or JPEG image (" + std::to_string(body.size()) + " bytes)";
        return false;
    }
    texture_ = std::move(texture);
    return true;
}

}  // namespace engine
