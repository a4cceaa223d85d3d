/*
 * Runs a tap-driven exhibit: Awake collects the content's parts and binds one handler, OnEnable
 * rewinds the state and starts the hint delay, and Update calls the handler on a press while
 * interactable is set. The handlers share a few small steps and start coroutines for whatever has
 * to wait. firstTouch and interactable tie these together: handlers and routines set them, and a
 * waiting routine watches firstTouch to know when to go on. OnDisable stops the coroutines, so the
 * next showing begins again from OnEnable.
 */
#include "exhibits/ObjectInteraction.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/Museum.h"
#include "engine/content/Resources.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/rendering/Renderer.h"
#include "engine/services/Input.h"
#include "engine/services/Random.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/RectTransform.h"
#include "exhibits/BaloonInteraction.h"
#include "exhibits/ButterflyMove.h"
#include "exhibits/ExhibitRegistry.h"
#include "exhibits/ExhibitResources.h"
#include "exhibits/MovePath.h"

namespace vellora {

namespace {

std::string Lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool Contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

engine::GameObject* ParentObject(const engine::Component* component) {
    engine::Transform* parent = component->transform()->parent();
    return parent ? parent->gameObject() : nullptr;
}

// The root's child 1, its child 2, and that one's child 1.
engine::GameObject* ButterflyOf(engine::GameObject* root) {
    engine::Transform* t = root->transform();
    for (int index : {1, 2, 1}) {
        // Indexes count from zero, so index 2 needs at least 3 children. The walk goes by sibling
        // order, not by name: reordering the content's children changes what is found.
        if (t->childCount() <= index) return nullptr;
        t = t->GetChild(index);
    }
    return t->gameObject();
}

}  // namespace

void ObjectInteraction::Awake() {
    // The marker name and tap_ come first, because PrepareExhibitObjects and ChooseHandler both
    // branch on tap_.
    markerName_ = ExhibitRegistry::AssetNameOf(gameObject()->name());
    tap_ = Museum::TapHandlerOf(markerName_);
    engine::GameObject* root = gameObject();

    const auto animators = root->GetComponentsInChildren<engine::Animator>(true);
    const auto images = root->GetComponentsInChildren<engine::ui::Image>(true);
    FindHints(images);

    audios.clear();
    for (engine::AudioSource* source : root->GetComponentsInChildren<engine::AudioSource>(true)) {
        // Inactive objects are searched too, then filtered by their own flag alone: a source that
        // is switched on under a hidden parent is kept.
        if (source->gameObject()->activeSelf()) audios.emplace_back(source);
    }
    targetlist.clear();
    for (engine::Animator* animator : animators) {
        // Keeping only animators that have the parameter means the handlers can set "Interaction"
        // on the whole list without checking again.
        const auto& parameters = animator->parameters();
        if (std::any_of(parameters.begin(), parameters.end(),
                        [](const auto& p) { return p.name == "Interaction"; }))
            targetlist.emplace_back(animator);
    }
    PrepareExhibitObjects();
    // Runs last, since the dragon branch sorts the audios, touchpointUIs and targetlist filled
    // above.
    ChooseHandler();
}

void ObjectInteraction::FindHints(const std::vector<engine::ui::Image*>& images) {
    // A hint needs both the name and either an Animator or an EventTrigger; a plain image that
    // merely carries the name is passed over.
    auto qualifies = [](engine::ui::Image* image) {
        return Contains(image->gameObject()->name(), "StartTouchPoint") &&
               (image->GetComponent<engine::Animator>() || image->GetComponent<engine::ui::EventTrigger>());
    };
    touchpointUIs.clear();
    for (engine::ui::Image* image : images) {
        if (qualifies(image)) {
            auto* canvas = image->GetComponentInParent<engine::ui::Canvas>(true);
            // The first pass leaves out hints on a screen overlay canvas. An image with no canvas
            // above it is kept.
            if (!canvas || canvas->renderMode != engine::ui::RenderMode::ScreenSpaceOverlay) {
                image->raycastTarget = true;
                touchpointUIs.emplace_back(image);
            }
        }
        // An exact match, so "StartTouchPoint" images are not taken for the effect. If several
        // images are named "TouchPoint", the last one wins.
        if (image->gameObject()->name() == "TouchPoint") touchEffect = image;
    }
    // The second pass runs only when the first found nothing, and then accepts overlay hints as
    // well.
    if (!touchpointUIs.empty()) return;
    for (engine::ui::Image* image : images) {
        if (!qualifies(image)) continue;
        image->raycastTarget = true;
        touchpointUIs.emplace_back(image);
    }
}

void ObjectInteraction::PrepareExhibitObjects() {
    engine::GameObject* root = gameObject();
    if (tap_ == TapHandler::Butterfly) {
        butterfly_ = ButterflyOf(root);
        // A flier that already has a ButterflyMove is left as it is, path included.
        if (engine::GameObject* flier = butterfly_.get(); flier && !flier->GetComponent<ButterflyMove>()) {
            auto* move = flier->AddComponent<ButterflyMove>();
            // Only active children are searched here; without a match the packaged "Path" prefab
            // is copied under the root instead.
            MovePath* path = root->GetComponentInChildren<MovePath>(false);
            if (!path) {
                // Registration has to come before the load, which looks "Path" up by name.
                ExhibitResources::Register();
                if (auto* prefab = engine::Resources::Load<engine::GameObject>("Path")) {
                    engine::GameObject* copy = engine::Instantiate(prefab);
                    copy->transform()->SetParent(root->transform(), true);
                    path = copy->GetComponent<MovePath>();
                }
            }
            // path is still null here if neither the content nor the prefab supplied one, and it
            // is passed on that way.
            move->SetPath(path);
        }
    } else if (tap_ == TapHandler::Balloons) {
        balloons.clear();
        for (engine::BoxCollider* collider : root->GetComponentsInChildren<engine::BoxCollider>(true)) {
            engine::GameObject* object = collider->gameObject();
            // A collider alone does not make a balloon; the object must have an EventTrigger too.
            if (!object->GetComponent<engine::ui::EventTrigger>()) continue;
            auto* balloon = object->AddComponent<BaloonInteraction>();
            // Gives the balloon the object whose ReturnBalloon can bring it back after it has been
            // hidden.
            balloon->SetObjectInteraction(this);
            balloons.emplace_back(object);
        }
    } else if (tap_ == TapHandler::Coins) {
        targetParticles.clear();
        for (engine::ParticleSystem* system : root->GetComponentsInChildren<engine::ParticleSystem>(true)) {
            if (system->gameObject()->name() == "Coin") targetParticles.emplace_back(system);
        }
    }
}

void ObjectInteraction::ChooseHandler() {
    if (tap_ == TapHandler::Butterfly) {
        InteractionFunction = [this] { ButterflyHandler(); };
    } else if (tap_ == TapHandler::Screen) {
        // This search is not limited to the exhibit's root. If the object, its renderer or its
        // materials are missing, changeableScreen keeps its value, and the code that scrolls the
        // texture skips its writes when that is null.
        if (engine::GameObject* paint = engine::GameObject::Find("MattePaint")) {
            if (auto* renderer = paint->GetComponent<engine::Renderer>();
                renderer && !renderer->sharedMaterials().empty())
                changeableScreen = renderer->material();
        }
        InteractionFunction = [this] { ScreenHandler(); };
    } else if (tap_ == TapHandler::Dragon) {
        dragos.clear();
        shields.clear();
        // Two-way split on the lower-cased object name: whatever lacks "dragon" counts as a shield
        // sound, so a source named "Bell" goes to shields.
        for (const auto& source : audios) {
            if (!source) continue;
            (Contains(Lower(source->gameObject()->name()), "dragon") ? dragos : shields).push_back(source);
        }
        touchsecond.clear();
        // touchsecond is a subset of touchpointUIs chosen by the parent's name; WaitForSecondHints
        // watches its first entry.
        for (const auto& image : touchpointUIs) {
            engine::GameObject* parent = image ? ParentObject(image.get()) : nullptr;
            if (parent && Contains(Lower(parent->name()), "shield")) touchsecond.push_back(image);
        }
        remains.clear();
        // These are the animators the second dragon step triggers. Unlike the two sorts above,
        // this match is case-sensitive.
        for (const auto& animator : targetlist) {
            if (animator && !Contains(animator->gameObject()->name(), "Dragon")) remains.push_back(animator);
        }
        InteractionFunction = [this] { DragonHandler(); };
    } else if (tap_ == TapHandler::Balloons) {
        InteractionFunction = [this] { BalloonsHandler(); };
    } else if (tap_ == TapHandler::Coins) {
        InteractionFunction = [this] { CoinsHandler(); };
    } else if (tap_ == TapHandler::Turtle) {
        InteractionFunction = [this] { TurtleHandler(); };
    } else {
        InteractionFunction = [this] { DefaultHandler(); };
    }
}

void ObjectInteraction::OnEnable() {
    // Triggers left set from the last showing would otherwise fire as soon as the animators run
    // again.
    AnimationResetTrigger(targetlist);
    firstTouch = true;
    // Taps stay ignored until WaitSecondsUI sets this after its delay.
    interactable = false;
    for (const auto& image : touchpointUIs) {
        if (!image) continue;
        // Restores an opaque, untinted hint, whatever the last showing did to its colour.
        image->color = engine::Color(1, 1, 1, 1);
        image->gameObject()->SetActive(false);
    }
    StartCoroutine(WaitSecondsUI());
    // Puts back what the handlers reveal or change, so the exhibit starts each showing from the
    // same picture.
    if (tap_ == TapHandler::Turtle) {
        for (const auto& animator : targetlist) {
            if (animator && animator->gameObject()->name() == "Turtle")
                animator->gameObject()->SetActive(false);
        }
    } else if (tap_ == TapHandler::Balloons) {
        for (const auto& balloon : balloons) {
            if (balloon) balloon->SetActive(false);
        }
    } else if (tap_ == TapHandler::Screen) {
        if (changeableScreen) changeableScreen->SetTextureOffset("_Texture", {0, 0});
    } else if (tap_ == TapHandler::Butterfly) {
        if (butterfly_) butterfly_->SetActive(false);
    }
}

void ObjectInteraction::Update() {
    if (engine::Input::GetMouseButtonDown(0) && interactable && InteractionFunction) InteractionFunction();
}

void ObjectInteraction::OnDisable() {
    if (touchEffect) touchEffect->gameObject()->SetActive(false);
    AnimationResetTrigger(targetlist);
    // This also drops pending balloon returns and any wait that would have set interactable; the
    // next OnEnable starts a new WaitSecondsUI to do so.
    StopAllCoroutines();
}

void ObjectInteraction::ReturnBalloon(engine::GameObject* balloon) {
    if (!balloon || !gameObject()->activeInHierarchy() || !enabled()) return;  // hidden: dropped
    StartCoroutine(ActiveDelay(balloon));
}

engine::Routine ObjectInteraction::ActiveDelay(engine::Ref<engine::GameObject> balloon) {
    co_await engine::WaitForSeconds{engine::Random::Range(0.5f, 3.0f)};
    // Checked after the wait, because the balloon may have been destroyed or shown again in the
    // meantime.
    if (balloon && !balloon->activeSelf()) balloon->SetActive(true);
}

// ---- shared steps ----

void ObjectInteraction::AnimationSetTrigger(const std::vector<engine::Ref<engine::Animator>>& list,
                                            const std::string& name) {
    for (const auto& animator : list) {
        if (animator) animator->SetTrigger(name);
    }
}

void ObjectInteraction::AnimationResetTrigger(const std::vector<engine::Ref<engine::Animator>>& list) {
    for (const auto& animator : list) {
        if (!animator) continue;
        for (const auto& parameter : animator->parameters()) {
            // Bools and numbers keep their values; only triggers are cleared.
            if (parameter.type == engine::AnimatorControllerParameterType::Trigger)
                animator->ResetTrigger(parameter.name);
        }
    }
}

void ObjectInteraction::AudioPlay(const std::vector<engine::Ref<engine::AudioSource>>& list) {
    for (const auto& source : list) {
        // Looping sources are left running, as a tap should not cut background sound.
        if (!source || source->loop) continue;
        // Stopped first, so that a repeated tap restarts the sound instead of layering a second
        // copy over it.
        source->Stop();
        source->SetTime(0.0f);
        source->PlayOneShot(source->clip);
    }
}

void ObjectInteraction::ButtonSetActive(bool state) {
    for (const auto& image : touchpointUIs) {
        if (image) image->gameObject()->SetActive(state);
    }
}

void ObjectInteraction::ActivePoint() {
    if (!touchEffect) return;
    engine::GameObject* effect = touchEffect->gameObject();
    if (auto* rect = effect->GetComponent<engine::ui::RectTransform>()) {
        // With both anchors at the parent's lower-left corner, anchoredPosition is measured from
        // there, as the pointer position is from the screen's corner.
        if (rect->anchorMin != engine::Vector2(0, 0)) rect->anchorMin = {0, 0};
        if (rect->anchorMax != engine::Vector2(0, 0)) rect->anchorMax = {0, 0};
        // Switching off and on restarts an effect still showing from the previous tap;
        // SetActive(true) alone would change nothing.
        effect->SetActive(false);
        effect->SetActive(true);
        // Without a touch (a mouse click), the pointer's position stands in.
        const engine::Vector3 mouse = engine::Input::mousePosition();
        rect->anchoredPosition = engine::Input::touchCount() > 0 ? engine::Input::GetTouch(0).position
                                                                 : engine::Vector2(mouse.x, mouse.y);
    } else {
        effect->SetActive(false);
        effect->SetActive(true);
    }
}

// Does not look at firstTouch, so every tap repeats the whole sequence.
void ObjectInteraction::DefaultActions() {
    AnimationSetTrigger(targetlist, "Interaction");
    ButtonSetActive(false);
    ActivePoint();
    AudioPlay(audios);
}

// ---- tap handlers ----

void ObjectInteraction::DefaultHandler() {
    DefaultActions();
}

void ObjectInteraction::TurtleHandler() {
    // Comes before DefaultActions so that the turtle's animator is already active when
    // "Interaction" is set on it.
    for (const auto& animator : targetlist) {
        if (animator && animator->gameObject()->name() == "Turtle") animator->gameObject()->SetActive(true);
    }
    DefaultActions();
}

void ObjectInteraction::CoinsHandler() {
    for (const auto& system : targetParticles) {
        if (system) system->Play();
    }
    DefaultActions();
}

void ObjectInteraction::BalloonsHandler() {
    // The first hint doubles as the first-tap marker: WaitSecondsUI shows it and ButtonSetActive
    // below hides it. Later taps therefore do not force back balloons that are waiting in
    // ActiveDelay.
    if (!touchpointUIs.empty() && touchpointUIs.front() &&
        touchpointUIs.front()->gameObject()->activeSelf()) {
        for (const auto& balloon : balloons) {
            if (balloon) balloon->SetActive(true);
        }
    }
    // The steps of DefaultActions without the sounds.
    AnimationSetTrigger(targetlist, "Interaction");
    ButtonSetActive(false);
    ActivePoint();
}

void ObjectInteraction::ButterflyHandler() {
    // The first tap plays the exhibit and a later one releases the butterfly. While it is out,
    // taps only show the touch effect; once it is inactive again, the next tap can release it
    // anew.
    if (firstTouch) {
        AnimationSetTrigger(targetlist, "Interaction");
        AudioPlay(audios);
        ButtonSetActive(false);
        firstTouch = false;
    } else if (butterfly_ && !butterfly_->activeSelf()) {
        butterfly_->SetActive(true);
    }
    ActivePoint();
}

void ObjectInteraction::ScreenHandler() {
    if (firstTouch) StartCoroutine(ChangeMarkers());
    ActivePoint();
}

void ObjectInteraction::DragonHandler() {
    // Two stages: the first tap triggers the dragons, and later taps trigger remains with the
    // shield sounds.
    if (firstTouch) {
        for (const auto& animator : targetlist) {
            if (!animator) continue;
            const std::string& n = animator->gameObject()->name();
            if (n == "Dragon" || Contains(n, "Dragon_")) {
                animator->SetTrigger("Interaction");
                StartCoroutine(WaitForEnd(animator));
            }
        }
        // Lets WaitSecondsUI continue: 3 seconds later it shows the shield hints, which ends
        // WaitForSecondHints and makes taps count again.
        firstTouch = false;
        AudioPlay(dragos);
        ButtonSetActive(false);
        StartCoroutine(WaitForSecondHints());
        ActivePoint();
        return;
    }
    AnimationSetTrigger(remains, "Interaction");
    AudioPlay(shields);
    ButtonSetActive(false);
    // Blocks further taps until the animations just triggered are judged finished.
    StartCoroutine(WaitAll(remains));
    ActivePoint();
}

// ---- routines ----

engine::Routine ObjectInteraction::WaitSecondsUI() {
    co_await engine::WaitForSeconds{static_cast<double>(waitSecondsForShowUI)};
    const bool dragon = tap_ == TapHandler::Dragon;
    auto parentNameHas = [](const engine::ui::Image* image, std::string_view part) {
        engine::GameObject* parent = ParentObject(image);
        return parent && Contains(Lower(parent->name()), part);
    };
    for (const auto& image : touchpointUIs) {
        // The dragon exhibit starts with only the hints under a parent named like "dragon"; other
        // exhibits show them all.
        if (image) image->gameObject()->SetActive(!dragon || parentNameHas(image.get(), "dragon"));
    }
    interactable = true;
    if (!dragon) co_return;
    // Awaitables that own captures are named first: GCC 12 destroys a co_await temporary twice.
    engine::WaitUntil untilTouched{[this] { return !firstTouch; }};
    co_await std::move(untilTouched);
    co_await engine::WaitForSeconds{3.0};
    for (const auto& image : touchpointUIs) {
        // Sets every hint, so those not under a "shield" parent are hidden in the same pass.
        if (image) image->gameObject()->SetActive(parentNameHas(image.get(), "shield"));
    }
}

engine::Routine ObjectInteraction::ChangeMarkers() {
    AnimationSetTrigger(targetlist, "Interaction");
    AudioPlay(audios);
    ButtonSetActive(false);
    float times = 3.0f;
    const float midtime = 1.5f;
    engine::Vector2 offset =
        changeableScreen ? changeableScreen->GetTextureOffset("_Texture") : engine::Vector2(0, 0);
    auto apply = [this](const engine::Vector2& value) {
        if (changeableScreen) changeableScreen->SetTextureOffset("_Texture", value);
    };
    while (times > 0) {
        // A triangle that eases the scroll in and out: speed is 0 at times 3, 1.0 at times 2, 1.5
        // at the midpoint, and falls back to 0 at the end.
        const float speed = midtime - std::abs(times - midtime);
        // fmod keeps the offset below 1: 0.98 plus the largest step, 0.02 * 1.5 = 0.03, gives 1.01
        // and wraps to 0.01.
        offset.y = std::fmod(offset.y + 0.02f * speed, 1.0f);
        apply(offset);
        times -= engine::Time::deltaTime();
        co_await engine::NextFrame{};
    }
    // The steps above are per frame while the duration is in seconds, so the offset reached
    // varies. This loop creeps on to the halfway mark, about 20 frames from 0.4, and is skipped if
    // the offset is already at 0.5 or more.
    while (offset.y < 0.5f) {
        offset.y = std::fmod(offset.y + 0.005f, 1.0f);
        apply(offset);
        co_await engine::NextFrame{};
    }
    // Lands on exactly half, with x back at 0, whatever the rounding or overshoot before.
    apply({0, 0.5f});
    // From here on ScreenHandler only shows the touch effect, until OnEnable sets firstTouch
    // again.
    firstTouch = false;
    co_await engine::WaitForEndOfFrame{};
}

// The handle is taken by value because the coroutine outlives the loop variable it was started
// from.
engine::Routine ObjectInteraction::WaitForEnd(engine::Ref<engine::Animator> controller) {
    // Read once, for the state on layer 0 at that moment; a later state change does not alter the
    // wait.
    const float length = controller ? controller->GetCurrentAnimatorStateInfo(0).length : 0.0f;
    co_await engine::WaitForSeconds{length};
    if (controller) controller->SetTrigger("Interaction2");
}

engine::Routine ObjectInteraction::WaitForSecondHints() {
    interactable = false;
    // Without shield hints this is null and the wait is satisfied at once, so taps are not locked
    // out. The same holds if the hint is destroyed while waiting.
    engine::Ref<engine::ui::Image> first = touchsecond.empty() ? nullptr : touchsecond.front();
    engine::WaitUntil untilShown{[first] { return !first || first->gameObject()->activeSelf(); }};
    co_await std::move(untilShown);
    interactable = true;
}

engine::Routine ObjectInteraction::WaitAll(std::vector<engine::Ref<engine::Animator>> list) {
    interactable = false;
    // The lambda holds its own copy of the list, so changes to remains do not affect a running
    // wait.
    engine::WaitUntil untilPlayed{[list] {
        return std::all_of(list.begin(), list.end(), [](const auto& animator) {
            // A normalizedTime of 1 means the state has played through once. Missing animators
            // count as finished, and an empty list passes immediately.
            return !animator || animator->GetCurrentAnimatorStateInfo(0).normalizedTime >= 1.0f;
        });
    }};
    co_await std::move(untilPlayed);
    interactable = true;
}

}  // namespace vellora
