/*
 * Answers questions about a place in the hierarchy by walking up its parents: which sorting layer
 * a canvas belongs to, and what opacity, interaction and raycast blocking the canvas groups give
 * an object. The walks keep no cache, so a call reflects the hierarchy as it is now. The field
 * tables at the end expose both components' settings by name.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine::ui {

namespace {
// The search starts at the parent, so a canvas does not find itself, and it does not test
// enabled().
Canvas* CanvasAbove(const Transform* t) {
    for (const Transform* p = t->parent(); p != nullptr; p = p->parent()) {
        if (auto* c = p->gameObject()->GetComponent<Canvas>()) return c;
    }
    return nullptr;
}
}  // namespace

bool Canvas::isRootCanvas() const {
    return CanvasAbove(transform()) == nullptr;
}

int Canvas::renderOrder() const {
    // A canvas that is no layer has another above it, so CanvasAbove cannot return null here, and
    // the climb ends at the root at the latest.
    const Canvas* c = this;
    while (!c->isSortingLayer()) c = CanvasAbove(c->transform());
    return c->sortingOrder;
}

float CanvasGroup::EffectiveAlpha() const {
    if (ignoreParentGroups) return alpha;
    const Transform* parent = transform()->parent();
    return alpha * (parent ? AlphaAt(parent) : 1.0f);
}

// A disabled group is passed over, its ignoreParentGroups included. With alpha 0.5 on the object
// and 0.5 on its parent the result is 0.25, or 0.5 if the nearer group ignores its parents.
// Walk::GroupAlpha in CanvasUpdate.cpp applies the same rule one step at a time, so change both
// together.
float CanvasGroup::AlphaAt(const Transform* at) {
    float a = 1.0f;
    for (const Transform* t = at; t != nullptr; t = t->parent()) {
        if (auto* group = t->gameObject()->GetComponent<CanvasGroup>(); group && group->enabled()) {
            a *= group->alpha;
            if (group->ignoreParentGroups) break;
        }
    }
    return a;
}

bool CanvasGroup::InteractableAt(const Transform* at) {
    for (const Transform* t = at; t != nullptr; t = t->parent()) {
        if (auto* group = t->gameObject()->GetComponent<CanvasGroup>(); group && group->enabled()) {
            // Tested before the break below: a group that ignores its parents still applies its
            // own setting.
            if (!group->interactable) return false;
            if (group->ignoreParentGroups) break;
        }
    }
    return true;
}

bool CanvasGroup::BlocksRaycastsAt(const Transform* at) {
    for (const Transform* t = at; t != nullptr; t = t->parent()) {
        if (auto* group = t->gameObject()->GetComponent<CanvasGroup>(); group && group->enabled()) {
            if (!group->blocksRaycasts) return false;
            if (group->ignoreParentGroups) break;
        }
    }
    return true;
}

const FieldTable& Canvas::Fields() {
    static const FieldTable table =
        FieldTable::Of<Canvas>("Canvas", &Behaviour::Fields(),
                               {
                                   Field::Of("renderMode", &Canvas::renderMode,
                                             {"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"}),
                                   Field::Of("sortingOrder", &Canvas::sortingOrder),
                                   Field::Of("overrideSorting", &Canvas::overrideSorting),
                                   Field::Of("planeDistance", &Canvas::planeDistance),
                                   Field::Of("scaleFactor", &Canvas::scaleFactor),
                                   Field::Of("worldCamera", &Canvas::worldCamera),
                               });
    return table;
}

const FieldTable& CanvasGroup::Fields() {
    static const FieldTable table =
        FieldTable::Of<CanvasGroup>("CanvasGroup", &Behaviour::Fields(),
                                    {
                                        Field::Of("alpha", &CanvasGroup::alpha),
                                        Field::Of("interactable", &CanvasGroup::interactable),
                                        Field::Of("blocksRaycasts", &CanvasGroup::blocksRaycasts),
                                        Field::Of("ignoreParentGroups", &CanvasGroup::ignoreParentGroups),
                                    });
    return table;
}

}  // namespace engine::ui
