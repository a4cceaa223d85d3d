#pragma once
// Sprite: a rectangle of a texture with a pivot, as UI images and markers show it.
//
// Ownership: an asset, usually held by std::shared_ptr; it shares its texture with whoever else holds it.
// Thread safety: main thread only.

#include <memory>
#include <string>
#include <utility>

#include "engine/core/Object.h"
#include "engine/math/Vector2.h"
#include "engine/rendering/Texture2D.h"

namespace engine {

class Sprite : public Object {
public:
    // In texture pixels, from the texture's top-left corner (the texture's own pixel order).
    struct Rect {
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };

    // pivot is relative to the rect: (0, 0) one corner, (1, 1) the other, (0.5, 0.5) the centre.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect,
                                          Vector2 pivot = {0.5f, 0.5f}, std::string name = {}) {
        return std::shared_ptr<Sprite>(new Sprite(std::move(texture), rect, pivot, std::move(name)));
    }
    // The whole texture, pivot in the centre; a null texture gives an empty rect.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture) {
        const Rect whole{0.0f, 0.0f, texture ? static_cast<float>(texture->width()) : 0.0f,
                         texture ? static_cast<float>(texture->height()) : 0.0f};
        std::string name = texture ? texture->name() : std::string();
        return Create(std::move(texture), whole, {0.5f, 0.5f}, std::move(name));
    }

    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    const Rect& rect() const { return rect_; }
    const Vector2& pivot() const { return pivot_; }

private:
    Sprite(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot, std::string name)
        : Object(std::move(name)), texture_(std::move(texture)), rect_(rect), pivot_(pivot) {}

    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    Vector2 pivot_;
};

}  // namespace engine
