#pragma once
// Canvas and CanvasGroup: where UI is drawn, and opacity/interaction shared by a UI subtree.
//
// A root canvas (or a nested one with overrideSorting) is a sorting layer: layers draw and take pointer
// hits in sortingOrder, later siblings over earlier ones; within a layer graphics draw in hierarchy
// pre-order, so a later one is on top. A CanvasGroup's alpha, interactable and blocksRaycasts apply to
// its subtree, combined with the groups above it up to one that ignores its parents. A group with alpha
// 0 still blocks pointer hits unless blocksRaycasts is off, as in the engine the system was made for.
// Ownership: components of their game objects; the camera is a borrowed handle. Main thread only.

#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/rendering/Camera.h"
#include "engine/ui/UIDrawList.h"

namespace engine::ui {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public Behaviour {
public:
    Canvas() = default;
    Canvas(const Canvas& other)
        : Behaviour(other),
          renderMode(other.renderMode),
          sortingOrder(other.sortingOrder),
          overrideSorting(other.overrideSorting),
          planeDistance(other.planeDistance),
          scaleFactor(other.scaleFactor),
          worldCamera(other.worldCamera) {}

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    bool overrideSorting = false;
    float planeDistance = 100.0f;
    float scaleFactor = 1.0f;  // set by a CanvasScaler when there is one
    Ref<Camera> worldCamera;

    // No canvas above it.
    bool isRootCanvas() const;
    // Starts its own sorting layer: a root canvas, or a nested one with overrideSorting.
    bool isSortingLayer() const { return isRootCanvas() || overrideSorting; }
    // The layer's order as drawn: its own for a layer, else that of the layer it belongs to.
    int renderOrder() const;

    // What this layer draws; rebuilt by CanvasUpdate only when its signature changed.
    const UIDrawList& drawList() const { return drawList_; }

    static const FieldTable& Fields();  // see FieldTable.h

protected:
    void OnCloned(const CloneMap& map) override { map.RemapInPlace(worldCamera); }

private:
    friend class CanvasUpdate;
    UIDrawList drawList_;
    std::uint64_t signature_ = 0;
    bool built_ = false;
};

class CanvasGroup : public Behaviour {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    static const FieldTable& Fields();  // see FieldTable.h

    // This group's alpha times the alpha of the enclosing groups (up to one that ignores its parents).
    float EffectiveAlpha() const;

    // The combined values at an object (its own groups included): what its graphics and controls obey.
    static float AlphaAt(const Transform* at);
    static bool InteractableAt(const Transform* at);
    static bool BlocksRaycastsAt(const Transform* at);
};

}  // namespace engine::ui
