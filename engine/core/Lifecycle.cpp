/*
 * Moves components through their states and runs the matching hooks when a tree is activated,
 * deactivated or destroyed. ActivateTree hands each component to Activate, which awakens and then
 * enables a behaviour; other components only get OnLiveChanged. A behaviour's state_ decides which
 * hooks may still run: Created, Awake, Enabled, back to Awake on disable, and finally Destroyed.
 * Hooks may change the tree, so walks that call them go over snapshots of handles and test each
 * handle again before using it.
 */
#include "engine/core/detail/Lifecycle.h"

#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/routines/RoutineScheduler.h"

namespace engine {

namespace {

std::vector<Ref<Component>> SnapshotComponents(const GameObject& go) {
    std::vector<Ref<Component>> out;
    out.reserve(go.components().size());
    for (const auto& c : go.components()) out.emplace_back(c.get());
    return out;
}

std::vector<Ref<GameObject>> SnapshotChildren(const GameObject& go) {
    std::vector<Ref<GameObject>> out;
    Transform* t = go.transform();
    out.reserve(static_cast<std::size_t>(t->childCount()));
    for (int i = 0; i < t->childCount(); ++i) out.emplace_back(t->GetChild(i)->gameObject());
    return out;
}

}  // namespace

void Lifecycle::Report(const Component& component, const char* hook, const char* what) {
    const GameObject* go = component.gameObject();
    Debug::LogError(std::string("Exception in ") + hook + " of '" + (go ? go->name() : std::string("?")) +
                    "': " + what);
}

bool Lifecycle::IsLive(const GameObject& go) {
    return go.scene() != nullptr && go.scene()->isLive() && go.activeInHierarchy();
}

void Lifecycle::Awaken(MonoBehaviour& behaviour) {
    if (behaviour.state_ != BehaviourState::Created) return;
    // Set before the hook, so an activation nested inside Awake cannot run Awake a second time.
    behaviour.state_ = BehaviourState::Awake;
    Guard(behaviour, "Awake", [&] { behaviour.Awake(); });
}

void Lifecycle::Enable(MonoBehaviour& behaviour) {
    if (behaviour.state_ != BehaviourState::Awake || !behaviour.enabled()) return;
    behaviour.state_ = BehaviourState::Enabled;
    // Registration comes before OnEnable, so a hook that disables its own behaviour finds it
    // Enabled and Disable can unregister it. Start is queued only while started_ is false, so
    // enabling again later does not repeat it.
    Player& player = Player::Current();
    player.Register(&behaviour);
    if (!behaviour.started_) player.QueueStart(&behaviour);
    Guard(behaviour, "OnEnable", [&] { behaviour.OnEnable(); });
}

void Lifecycle::Disable(MonoBehaviour& behaviour) {
    if (behaviour.state_ != BehaviourState::Enabled) return;
    // Falls back to Awake, not Created: the next Enable runs OnEnable again without another Awake.
    behaviour.state_ = BehaviourState::Awake;
    Player::Current().Unregister(&behaviour);
    Guard(behaviour, "OnDisable", [&] { behaviour.OnDisable(); });
}

void Lifecycle::Activate(Component& component) {
    auto* behaviour = dynamic_cast<MonoBehaviour*>(&component);
    if (!behaviour) {
        component.OnLiveChanged(true);
        return;
    }
    Ref<MonoBehaviour> alive(behaviour);
    Awaken(*behaviour);
    // Awake may have deactivated or destroyed the object.
    if (alive && IsLive(*behaviour->gameObject())) Enable(*behaviour);
}

void Lifecycle::ActivateTree(GameObject& go) {
    Ref<GameObject> self(&go);
    for (auto& c : SnapshotComponents(go)) {
        if (!self || !IsLive(go)) return;
        if (c) Activate(*c);
    }
    for (auto& child : SnapshotChildren(go)) {
        if (!self || !IsLive(go)) return;
        // An earlier hook may have moved the child to another parent, in which case this walk
        // leaves it alone.
        if (child && child->activeSelf() && child->transform()->parent() == go.transform())
            ActivateTree(*child);
    }
}

void Lifecycle::DeactivateTree(GameObject& go) {
    Ref<GameObject> self(&go);
    for (auto& c : SnapshotComponents(go)) {
        if (!self) return;
        if (auto* behaviour = dynamic_cast<MonoBehaviour*>(c.get())) {
            // Done outside Disable, which returns early for a behaviour that is not enabled and
            // would leave its coroutines running.
            behaviour->StopAllCoroutines();
            Disable(*behaviour);
        } else if (c) {
            c->OnLiveChanged(false);
        }
    }
    // Inactive children are walked too: a hook above may have just switched one off while its own
    // behaviours are still enabled. Behaviours that are not enabled are left as they are.
    for (auto& child : SnapshotChildren(go)) {
        if (!self) return;
        if (child) DeactivateTree(*child);
    }
}

void Lifecycle::DestroyComponent(Component& component) {
    if (!component.IsAlive()) return;
    RunDestroyHooks(component);
    component.MarkDestroyed();
}

void Lifecycle::RunDestroyHooks(Component& component) {
    if (auto* behaviour = dynamic_cast<MonoBehaviour*>(&component)) {
        behaviour->StopAllCoroutines();
        Disable(*behaviour);
        // An enabled behaviour arrives here as Awake, after OnDisable, and gets OnDestroy; one
        // still in Created never awoke and goes to Destroyed without the hook.
        if (behaviour->state_ != BehaviourState::Created && behaviour->state_ != BehaviourState::Destroyed) {
            behaviour->state_ = BehaviourState::Destroyed;
            Guard(*behaviour, "OnDestroy", [&] { behaviour->OnDestroy(); });
        }
        behaviour->state_ = BehaviourState::Destroyed;
    } else {
        component.OnLiveChanged(false);
    }
}

void Lifecycle::DestroyTree(GameObject& go) {
    if (!go.IsAlive() || go.destroying_) return;
    // Hooks see the tree intact; handles read null only once every hook has run.
    std::vector<Ref<GameObject>> order;
    go.VisitPreOrder(true, [&](const GameObject& node) {
        order.emplace_back(const_cast<GameObject*>(&node));
        return true;
    });
    // The whole tree is flagged before the first hook, so a hook that destroys any node in it
    // returns at the check above instead of running hooks twice.
    for (auto& node : order) {
        if (node) node->destroying_ = true;
    }
    for (auto& node : order) {
        if (!node) continue;
        for (auto& c : SnapshotComponents(*node)) {
            if (c) RunDestroyHooks(*c);
        }
    }
    for (auto& node : order) {
        if (!node) continue;
        for (const auto& c : node->components()) c->MarkDestroyed();
        node->MarkDestroyed();
    }
}

}  // namespace engine
