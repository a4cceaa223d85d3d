/*
 * Turns anchors, pivot, offsets and the Transform's local x/y into a rectangle in layout units and
 * a map from those units to screen pixels. A canvas root is resolved from the screen size; its
 * rectangle, map and version are then the inputs for resolving its children, so a parent must be
 * resolved before them. Both resolve paths compare a key of their inputs with the stored one and
 * keep the old result when it matches. Otherwise Commit stores the result under a new version,
 * which alters the children's keys and so makes them recompute too.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <atomic>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine::ui {

namespace {
// One counter serves all transforms, so no two commits share a version; 0 is left to mean not yet
// committed.
std::uint64_t NextVersion() {
    static std::atomic<std::uint64_t> next{1};
    return next++;
}
}  // namespace

// Rebuilds the rectangle from two mapped corners, because a negative scale swaps them. With x 10,
// width 20 and scale -1 the corners land on -10 and -30, giving x -30 and width 20.
Rect LayoutMap::Apply(const Rect& r) const {
    const Vector2 a = Apply(Vector2(r.x, r.y)), b = Apply(Vector2(r.xMax(), r.yMax()));
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

void RectTransform::Stretch() {
    anchorMin = Vector2(0, 0);
    anchorMax = Vector2(1, 1);
    sizeDelta = Vector2(0, 0);
    anchoredPosition = Vector2(0, 0);
}

void RectTransform::Place(Vector2 anchor, Vector2 size, Vector2 position) {
    // Equal anchors shrink the anchor box to a point, so sizeDelta becomes the whole size.
    anchorMin = anchorMax = pivot = anchor;
    sizeDelta = size;
    anchoredPosition = position;
}

Vector2 RectTransform::size() const {
    Vector2 parentSize{0.0f, 0.0f};
    if (Transform* parent = transform()->parent()) {
        if (auto* rect = parent->gameObject()->GetComponent<RectTransform>()) parentSize = rect->size();
    }
    // A parent 200 wide with anchors 0.25 to 0.75 and sizeDelta -20 gives 80. The local scale is
    // not counted.
    return {parentSize.x * (anchorMax.x - anchorMin.x) + sizeDelta.x,
            parentSize.y * (anchorMax.y - anchorMin.y) + sizeDelta.y};
}

// The parent's map is not in the key; its version stands for it, so callers must pass the version
// that belongs to the map.
RectTransform::Key RectTransform::CurrentKey(const Rect& parentRect, std::uint64_t parentVersion) const {
    const Transform* t = transform();
    const Vector3& p = t->localPosition();
    const Vector3& s = t->localScale();
    return Key{anchorMin,         anchorMax,         pivot,      anchoredPosition, sizeDelta,
               Vector2(p.x, p.y), Vector2(s.x, s.y), parentRect, parentVersion};
}

void RectTransform::Commit(const Rect& local, const LayoutMap& map) {
    localRect_ = local;
    map_ = map;
    screenRect_ = map.Apply(local);
    version_ = NextVersion();
    resolved_ = true;
}

bool RectTransform::Resolve(const Rect& parentRect, const LayoutMap& parentMap, std::uint64_t parentVersion,
                            bool force) {
    Key key = CurrentKey(parentRect, parentVersion);
    if (!force && resolved_ && key == key_) return false;
    key_ = key;
    const Vector2 boxMin(parentRect.x + anchorMin.x * parentRect.width,
                         parentRect.y + anchorMin.y * parentRect.height);
    const Vector2 boxMax(parentRect.x + anchorMax.x * parentRect.width,
                         parentRect.y + anchorMax.y * parentRect.height);
    const Vector2 size(boxMax.x - boxMin.x + sizeDelta.x, boxMax.y - boxMin.y + sizeDelta.y);
    // In a 200x100 parent at the origin, with anchors and pivot at 0.5, sizeDelta 100x40 and an
    // offset of 10 in x, the reference is (100, 50), the pivot lands on (110, 50) and the
    // rectangle is {60, 30, 100, 40}.
    const Vector2 reference(boxMin.x + (boxMax.x - boxMin.x) * pivot.x,
                            boxMin.y + (boxMax.y - boxMin.y) * pivot.y);
    const Vector2 at(reference.x + anchoredPosition.x + key.localPosition.x,
                     reference.y + anchoredPosition.y + key.localPosition.y);
    const Rect local{at.x - pivot.x * size.x, at.y - pivot.y * size.y, size.x, size.y};
    // Scaling about the pivot: p -> parentMap(at + (p - at) * scale).
    const Vector2 scale = key.localScale;
    LayoutMap map;
    map.scale = Vector2(parentMap.scale.x * scale.x, parentMap.scale.y * scale.y);
    // The constant part of the expanded formula; it keeps the pivot where the parent's map puts
    // it. With parent scale 2, no parent offset, pivot at 110 and scale 0.5, the offset is 110 and
    // the scale 1, so 110 still maps to 220.
    map.offset = Vector2(parentMap.scale.x * at.x * (1 - scale.x) + parentMap.offset.x,
                         parentMap.scale.y * at.y * (1 - scale.y) + parentMap.offset.y);
    Commit(local, map);
    return true;
}

bool RectTransform::ResolveRoot(Vector2 screenSize, float scaleFactor, bool force) {
    const float s = scaleFactor > 0 ? scaleFactor : 1.0f;
    const Rect root{0, 0, screenSize.x / s, screenSize.y / s};
    // The root's own anchors and offsets play no part, so its key holds just the layout rectangle
    // and the scale, in the fields that fit them.
    Key key{};
    key.parentRect = root;
    key.localScale = Vector2(s, s);
    if (!force && resolved_ && key == key_) return false;
    key_ = key;
    LayoutMap map;
    map.scale = Vector2(s, s);
    Commit(root, map);
    return true;
}

const FieldTable& RectTransform::Fields() {
    static const FieldTable table =
        FieldTable::Of<RectTransform>("RectTransform", nullptr,
                                      {
                                          Field::Of("anchoredPosition", &RectTransform::anchoredPosition),
                                          Field::Of("sizeDelta", &RectTransform::sizeDelta),
                                          Field::Of("pivot", &RectTransform::pivot),
                                          Field::Of("anchorMin", &RectTransform::anchorMin),
                                          Field::Of("anchorMax", &RectTransform::anchorMax),
                                      });
    return table;
}

}  // namespace engine::ui
