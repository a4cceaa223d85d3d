#pragma once
// RectTransform: the 2D layout of a UI object relative to its parent's rectangle, kept beside the
// object's Transform (which still holds its 3D pose).
//
// Layout: the anchors spread over the parent's rectangle give an anchor box; the size is that box's size
// plus sizeDelta; the pivot sits at the anchor reference point (the box point at the pivot's fractions)
// moved by anchoredPosition plus the Transform's local x/y (tweens move that); the Transform's local x/y
// scale scales the rectangle and its children about the pivot. Units are the canvas's reference units;
// screenRect() is in screen pixels (origin bottom-left, y up).
// Resolve() is called by the canvas pass (CanvasUpdate) and recomputes only when an input changed.
//
// Ownership: a component of its game object. Thread safety: main thread only.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Vector2.h"
#include "engine/ui/Rect.h"

namespace engine::ui {

// x -> x * scale + offset, per axis: where layout units land on the screen.
struct LayoutMap {
    Vector2 scale{1.0f, 1.0f};
    Vector2 offset{0.0f, 0.0f};
    Vector2 Apply(Vector2 p) const { return {p.x * scale.x + offset.x, p.y * scale.y + offset.y}; }
    Rect Apply(const Rect& r) const;
};

class RectTransform : public Component {
public:
    RectTransform() = default;
    RectTransform(const RectTransform& other)
        : Component(other),
          anchoredPosition(other.anchoredPosition),
          sizeDelta(other.sizeDelta),
          pivot(other.pivot),
          anchorMin(other.anchorMin),
          anchorMax(other.anchorMax) {}

    Vector2 anchoredPosition{0.0f, 0.0f};
    Vector2 sizeDelta{100.0f, 100.0f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};

    // Stretches over the whole parent rectangle (anchors 0..1, no size delta).
    void Stretch();
    // Anchored at one point of the parent (anchors and pivot there), with a size and an offset.
    void Place(Vector2 anchor, Vector2 size, Vector2 position);

    static const FieldTable& Fields();  // see FieldTable.h

    // The rectangle's size: the parent's size spread by the anchors, plus sizeDelta. Without a parent
    // RectTransform the parent size is zero, so the size is sizeDelta. Walks the parents; no cache.
    Vector2 size() const;

    // Valid after the canvas pass of this frame (CanvasUpdate::Layout).
    const Rect& rect() const { return localRect_; }         // in layout units of the canvas
    const Rect& screenRect() const { return screenRect_; }  // in screen pixels
    const LayoutMap& layoutMap() const { return map_; }
    std::uint64_t layoutVersion() const { return version_; }  // changes whenever the result changes

    // Places this rectangle in its parent's (rect and map in the parent's units, with the parent's
    // version). Returns true when it had to recompute; force recomputes whatever changed.
    bool Resolve(const Rect& parentRect, const LayoutMap& parentMap, std::uint64_t parentVersion,
                 bool force = false);
    // The root of a canvas: the screen, in layout units of size screen / scaleFactor.
    bool ResolveRoot(Vector2 screenSize, float scaleFactor, bool force = false);

private:
    struct Key {
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, localPosition, localScale;
        Rect parentRect;
        std::uint64_t parentVersion = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    Key CurrentKey(const Rect& parentRect, std::uint64_t parentVersion) const;
    void Commit(const Rect& local, const LayoutMap& map);

    Key key_{};
    bool resolved_ = false;
    Rect localRect_, screenRect_;
    LayoutMap map_;
    std::uint64_t version_ = 0;
};

}  // namespace engine::ui
