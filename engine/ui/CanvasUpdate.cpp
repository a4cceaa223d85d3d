/*
 * Walks down from each enabled root canvas, resolving rectangles parent first, and on request
 * gathers the graphics of each sorting layer on the way. Layout stops after the walk; Prepare then
 * sorts the layers, hashes what each would draw and refills the draw lists whose hash changed. The
 * signature and list are kept in the canvas between calls, and the sorted layers in a static
 * vector that Layers() copies.
 */
#include "engine/ui/CanvasUpdate.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/services/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

namespace {

struct LayerWork {
    Canvas* canvas = nullptr;
    int order = 0;
    struct Entry {
        Graphic* graphic;
        RectTransform* rect;
        float groupAlpha;  // of the canvas groups above and on its object
    };
    std::vector<Entry> graphics;
};

struct Walk {
    bool force = false;
    // Off for Layout, which then skips the opacity and graphics work and leaves layers empty.
    bool collect = false;
    CanvasUpdate::Stats stats;
    std::vector<LayerWork> layers;

    // The canvas groups' alpha at an object, given the value at its parent (one lookup per object
    // instead of a walk up the parents per graphic).
    static float GroupAlpha(GameObject* go, float parentAlpha) {
        // Must agree with CanvasGroup::AlphaAt. Under a parent value of 0.5, a group of alpha 0.5
        // gives 0.25, or 0.5 if it ignores its parents.
        auto* group = go->GetComponent<CanvasGroup>();
        if (!group || !group->enabled()) return parentAlpha;
        return group->ignoreParentGroups ? group->alpha : parentAlpha * group->alpha;
    }

    void Visit(Transform* t, const RectTransform& parent, std::size_t layer, float parentAlpha) {
        for (int i = 0; i < t->childCount(); ++i) {
            Transform* child = t->GetChild(i);
            GameObject* go = child->gameObject();
            // Skips the whole subtree, so nothing below an inactive object is laid out or drawn.
            if (!go->activeSelf()) continue;
            RectTransform* rt = go->GetComponent<RectTransform>();
            // An object without a RectTransform hands its parent's frame on, so rectangles below
            // it are laid out against the nearest one above.
            const RectTransform* frame = &parent;
            if (rt) {
                ++stats.rects;
                if (rt->Resolve(parent.rect(), parent.layoutMap(), parent.layoutVersion(), force))
                    ++stats.resolved;
                frame = rt;
            }
            std::size_t here = layer;
            float alpha = parentAlpha;
            if (collect) {
                alpha = GroupAlpha(go, parentAlpha);
                if (auto* c = go->GetComponent<Canvas>(); c && c->enabled() && c->overrideSorting) {
                    layers.push_back(LayerWork{c, c->sortingOrder, {}});
                    // Kept as an index because deeper calls push to layers and may move its
                    // elements. The new layer holds for this subtree; siblings stay in the
                    // enclosing one.
                    here = layers.size() - 1;
                }
                if (rt) {
                    for (Graphic* g : go->GetComponents<Graphic>())
                        layers[here].graphics.push_back({g, rt, alpha});
                }
            }
            Visit(child, *frame, here, alpha);
        }
    }

    void Run() {
        const Vector2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
        for (Canvas* canvas : Player::Current().FindObjectsOfType<Canvas>()) {
            if (!canvas->enabled() || !canvas->isRootCanvas()) continue;
            GameObject* go = canvas->gameObject();
            // The scale has to be set before ResolveRoot, which takes it as an input.
            if (auto* scaler = go->GetComponent<CanvasScaler>(); scaler && scaler->enabled()) {
                canvas->scaleFactor = scaler->ScaleFor(screen);
            }
            RectTransform* root = go->GetComponent<RectTransform>();
            if (!root) root = go->AddComponent<RectTransform>();
            ++stats.rects;
            if (root->ResolveRoot(screen, canvas->scaleFactor, force)) ++stats.resolved;
            std::size_t layer = 0;
            float alpha = 1.0f;
            if (collect) {
                layers.push_back(LayerWork{canvas, canvas->sortingOrder, {}});
                layer = layers.size() - 1;
                // Groups on or above the root canvas are looked up once here; Visit carries the
                // value down from this point.
                alpha = CanvasGroup::AlphaAt(go->transform());
                for (Graphic* g : go->GetComponents<Graphic>())
                    layers[layer].graphics.push_back({g, root, alpha});
            }
            Visit(canvas->transform(), *root, layer, alpha);
        }
    }
};

std::vector<Canvas*>& LastLayers() {
    static std::vector<Canvas*> layers;
    return layers;
}

}  // namespace

CanvasUpdate::Stats CanvasUpdate::Layout(bool force) {
    Walk walk;
    walk.force = force;
    walk.Run();
    return walk.stats;
}

CanvasUpdate::Stats CanvasUpdate::Prepare(bool force) {
    Walk walk;
    walk.force = force;
    walk.collect = true;
    walk.Run();
    // Stable, so layers of equal order keep the order of the walk, where a nested layer comes
    // after the one around it.
    std::stable_sort(walk.layers.begin(), walk.layers.end(),
                     [](const LayerWork& a, const LayerWork& b) { return a.order < b.order; });
    auto& last = LastLayers();
    last.clear();
    for (LayerWork& layer : walk.layers) {
        Canvas* canvas = layer.canvas;
        last.push_back(canvas);
        ++walk.stats.layers;
        std::uint64_t signature = 14695981039346656037ull;
        std::vector<float> alphas;
        alphas.reserve(layer.graphics.size());
        for (auto& [g, rt, groupAlpha] : layer.graphics) {
            ++walk.stats.graphics;
            const bool shown = g->enabled();  // the walk visits active objects only
            // One zero factor hides the graphic: 0.8 * 1 * 0.5 * 0.5 gives 0.2, while a disabled
            // graphic counts as 0.
            const float alpha = shown ? g->color.a * g->tint.a * g->crossFadeAlpha * groupAlpha : 0.0f;
            alphas.push_back(alpha);
            // Hashing the address along with the rest makes added, removed or reordered graphics
            // change the signature too.
            signature = HashValue(signature, static_cast<const void*>(g));
            signature = HashValue(signature, rt->layoutVersion());
            signature = HashValue(signature, alpha);
            // A disabled graphic's own data stays out, so editing it causes no rebuild until it is
            // enabled.
            if (shown) signature = g->Hash(signature);
        }
        signature = HashValue(signature, canvas->sortingOrder);
        // built_ forces the first build, when signature_ does not yet describe any list.
        if (!force && canvas->built_ && signature == canvas->signature_) continue;
        ++walk.stats.rebuilt;
        UIDrawList& list = canvas->drawList_;
        list.items.clear();
        list.sortingOrder = canvas->sortingOrder;
        ++list.generation;
        for (std::size_t i = 0; i < layer.graphics.size(); ++i) {
            const auto& e = layer.graphics[i];
            // Uses the alphas computed for the signature, so the list matches what was hashed.
            if (alphas[i] <= 0.0f) continue;
            e.graphic->Populate(list, e.rect->screenRect(), alphas[i]);
        }
        canvas->signature_ = signature;
        canvas->built_ = true;
    }
    return walk.stats;
}

std::vector<Canvas*> CanvasUpdate::Layers() {
    return LastLayers();
}

}  // namespace engine::ui
