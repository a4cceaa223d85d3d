/*
 * Turns the frame's pointer state into calls on UI handlers. Press raycasts, walks up from the
 * topmost graphic to the down, click and drag objects and stores them; Drag and Release act on
 * those stored objects, so a gesture stays with what it started on. RaycastAll reads the
 * rectangles as they stand, so Update and ClickTargetAt run the layout first. The handler is
 * looked up again before each call, so one disabled during the gesture is passed over.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/services/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasUpdate.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

namespace {

// The first match in component order wins; later ones on the same object get no call. Components
// that are not Behaviours skip the enabled test.
template <typename Handler>
Handler* HandlerOn(GameObject* go) {
    for (Component* c : go->GetComponents<Component>()) {
        auto* behaviour = dynamic_cast<Behaviour*>(c);
        if (behaviour && !behaviour->isActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<Handler*>(c)) return h;
    }
    return nullptr;
}

// The nearest object from go upwards with an active handler of that kind.
template <typename Handler>
GameObject* FindHandler(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t != nullptr; t = t->parent()) {
        if (HandlerOn<Handler>(t->gameObject())) return t->gameObject();
    }
    return nullptr;
}

// Canvases that are not sorting layers are passed over, so graphics on a nested one sort with the
// nearest layer above it.
Canvas* LayerOf(const Graphic& g) {
    for (Transform* t = g.transform(); t != nullptr; t = t->parent()) {
        auto* c = t->gameObject()->GetComponent<Canvas>();
        if (c && c->isSortingLayer()) return c;
    }
    return nullptr;
}

}  // namespace

EventSystem* EventSystem::current() {
    for (EventSystem* es : Player::Current().FindObjectsOfType<EventSystem>()) {
        if (es->enabled()) return es;
    }
    return nullptr;
}

void EventSystem::SetSelectedGameObject(GameObject* selected) {
    GameObject* old = selected_.get();
    if (old == selected) return;
    // Stored before the callbacks, so a handler that asks for the current selection already sees
    // the new one.
    selected_ = Ref<GameObject>(selected);
    if (old) {
        if (auto* h = HandlerOn<ISelectHandler>(old)) h->OnDeselect();
    }
    if (selected) {
        if (auto* h = HandlerOn<ISelectHandler>(selected)) h->OnSelect();
    }
}

std::vector<Graphic*> EventSystem::RaycastAll(Vector2 screenPoint) {
    struct Hit {
        Graphic* graphic;
        int order;
        std::size_t layerIndex;
        std::size_t depth;
    };
    std::vector<Hit> hits;
    std::vector<Canvas*> layers;
    std::size_t depth = 0;
    for (Graphic* g : Player::Current().FindObjectsOfType<Graphic>()) {
        // Counted before any filter, so each graphic's depth is unique and the sort below has no
        // ties.
        ++depth;
        if (!g->raycastTarget || !g->enabled()) continue;
        const RectTransform* rt = g->rectTransform();
        if (!rt || !rt->screenRect().Contains(screenPoint)) continue;
        Canvas* layer = LayerOf(*g);
        if (!layer || !layer->enabled()) continue;
        auto* raycaster = layer->gameObject()->GetComponent<GraphicRaycaster>();
        if (!raycaster || !raycaster->enabled()) continue;
        if (!CanvasGroup::BlocksRaycastsAt(g->transform())) continue;
        auto at = std::find(layers.begin(), layers.end(), layer);
        // A new layer gets index layers.size(), the slot push_back then fills. It is computed
        // first because push_back can invalidate the iterator.
        const std::size_t layerIndex = static_cast<std::size_t>(at - layers.begin());
        if (at == layers.end()) layers.push_back(layer);
        hits.push_back({g, layer->sortingOrder, layerIndex, depth});
    }
    // As (order, layerIndex, depth), the hits (1,0,1), (1,0,2), (0,1,3) sort to (1,0,2), (1,0,1),
    // (0,1,3): sortingOrder outweighs the later layer.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.order != b.order) return a.order > b.order;
        if (a.layerIndex != b.layerIndex) return a.layerIndex > b.layerIndex;
        return a.depth > b.depth;
    });
    std::vector<Graphic*> out;
    out.reserve(hits.size());
    for (const Hit& h : hits) out.push_back(h.graphic);
    return out;
}

GameObject* EventSystem::ClickTargetAt(Vector2 screenPoint) {
    CanvasUpdate::Layout();
    const auto hits = RaycastAll(screenPoint);
    if (hits.empty()) return nullptr;
    GameObject* hit = hits.front()->gameObject();
    if (GameObject* click = FindHandler<IPointerClickHandler>(hit)) return click;
    if (GameObject* down = FindHandler<IPointerDownHandler>(hit)) return down;
    return hit;
}

void EventSystem::Update() {
    // With several event systems enabled only the current one acts, so a press is not handled
    // twice.
    if (current() != this) return;
    const InputState& in = Input::state();
    if (!in.pointerDown && !in.pointerUp && !pressing_) return;
    CanvasUpdate::Layout();
    // Press runs before Release so that a tap starting and ending in one frame still clicks:
    // Release needs the click object Press stores.
    if (in.pointerDown) Press(in.pointerPosition);
    if (pressing_ && in.pointerHeld && in.pointerDelta.sqrMagnitude() > 0)
        Drag(in.pointerPosition, in.pointerDelta);
    if (in.pointerUp) Release(in.pointerPosition);
}

void EventSystem::Press(Vector2 position) {
    pressing_ = true;
    data_ = PointerEventData{};
    data_.position = data_.pressPosition = position;
    const auto hits = RaycastAll(position);
    if (hits.empty()) {
        // The selected object is deselected even when no UI is hit, and the emptied references
        // keep the later release from raising up or click.
        SetSelectedGameObject(nullptr);
        pressed_.Reset();
        clickHandler_.Reset();
        dragHandler_.Reset();
        Physics::SendMouseDown(position);
        return;
    }
    GameObject* hit = hits.front()->gameObject();
    data_.hitObject = hit;
    SetSelectedGameObject(FindHandler<ISelectHandler>(hit));
    GameObject* down = FindHandler<IPointerDownHandler>(hit);
    GameObject* click = FindHandler<IPointerClickHandler>(hit);
    // Without a down handler the click object stands in, so OnPointerUp can still reach it.
    pressed_ = Ref<GameObject>(down ? down : click);
    clickHandler_ = Ref<GameObject>(click);
    dragHandler_ = Ref<GameObject>(FindHandler<IDragHandler>(hit));
    data_.pointerPress = pressed_.get();
    if (down) {
        if (auto* h = HandlerOn<IPointerDownHandler>(down)) h->OnPointerDown(data_);
    }
}

void EventSystem::Drag(Vector2 position, Vector2 delta) {
    data_.position = position;
    data_.delta = delta;
    if (GameObject* go = dragHandler_.get()) {
        if (auto* h = HandlerOn<IDragHandler>(go)) h->OnDrag(data_);
    }
}

void EventSystem::Release(Vector2 position) {
    pressing_ = false;
    data_.position = position;
    if (GameObject* go = pressed_.get()) {
        if (auto* h = HandlerOn<IPointerUpHandler>(go)) h->OnPointerUp(data_);
    }
    GameObject* click = clickHandler_.get();
    if (click) {
        const auto hits = RaycastAll(position);
        GameObject* over =
            hits.empty() ? nullptr : FindHandler<IPointerClickHandler>(hits.front()->gameObject());
        // Handler objects are compared, not graphics: a press on a button's label released on its
        // background still clicks if both lead up to the same handler.
        if (over == click) {
            if (auto* h = HandlerOn<IPointerClickHandler>(click)) h->OnPointerClick(data_);
        }
    }
    pressed_.Reset();
    clickHandler_.Reset();
    dragHandler_.Reset();
}

}  // namespace engine::ui
