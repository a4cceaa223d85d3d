#pragma once
// Canvas and CanvasGroup: where UI is drawn, and opacity/interaction shared by a UI subtree.
// Ownership: components of their game objects; the camera is a borrowed handle. Main thread only.

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/rendering/Camera.h"

namespace engine::ui {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public Behaviour {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    bool overrideSorting = false;
    float planeDistance = 100.0f;
    float scaleFactor = 1.0f;
    Ref<Camera> worldCamera;

    static const FieldTable& Fields();  // see FieldTable.h

protected:
    void OnCloned(const CloneMap& map) override { map.RemapInPlace(worldCamera); }
};

class CanvasGroup : public Behaviour {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    static const FieldTable& Fields();  // see FieldTable.h

    // This group's alpha times the alpha of the enclosing groups (up to one that ignores its parents).
    float EffectiveAlpha() const {
        float a = alpha;
        if (ignoreParentGroups) return a;
        for (Transform* t = transform()->parent(); t != nullptr; t = t->parent()) {
            if (auto* group = t->gameObject()->GetComponent<CanvasGroup>(); group && group->enabled()) {
                a *= group->alpha;
                if (group->ignoreParentGroups) break;
            }
        }
        return a;
    }
};

}  // namespace engine::ui
