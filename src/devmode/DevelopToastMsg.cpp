/*
 * Shows one text at a time by driving the alpha of Visiable from a coroutine: up to 1, a hold,
 * down to 0, then the object is hidden. ShowMsg stops a running routine before starting the next,
 * so two never pull at the same alpha. Instance and Awake share liveToast, which names the one
 * component in use.
 */
#include "devmode/DevelopToastMsg.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"

namespace vellora {

namespace {
DevelopToastMsg* liveToast = nullptr;
}

DevelopToastMsg* DevelopToastMsg::Instance() {
    if (!liveToast) liveToast = engine::Player::Current().FindObjectOfType<DevelopToastMsg>(true);
    return liveToast;
}

void DevelopToastMsg::Awake() {
    if (liveToast && liveToast != this) {
        engine::Object::Destroy(this);
        return;
    }
    liveToast = this;
}

void DevelopToastMsg::OnDestroy() {
    // Once this is cleared, the next Instance call searches the scenes again instead of returning
    // a destroyed component.
    if (liveToast == this) liveToast = nullptr;
}

void DevelopToastMsg::ShowMsg(const std::string& msg) {
    if (MsgText) MsgText->text = msg;
    if (!Visiable) return;
    Visiable->alpha = 0;
    Visiable->gameObject()->SetActive(true);
    if (CoShowToastRoutine.isRunning()) StopCoroutine(CoShowToastRoutine);
    // The routine runs on this behaviour, which lives on an object that stays active.
    CoShowToastRoutine = StartCoroutine("CoShowToast", CoShowToast());
}

engine::Routine DevelopToastMsg::CoShowToast() {
    showing_ = true;
    showTime = 0;
    while (Visiable && Visiable->alpha < 1) {
        // Twice the frame time per frame makes the fade last half a second, and min stops a long
        // frame from overshooting 1.
        Visiable->alpha = std::min(1.0f, Visiable->alpha + engine::Time::deltaTime() * 2);
        co_await engine::NextFrame{};
    }
    while (showTime <= showMaxTime) {
        showTime += engine::Time::deltaTime();
        co_await engine::NextFrame{};
    }
    while (Visiable && Visiable->alpha > 0) {
        Visiable->alpha = std::max(0.0f, Visiable->alpha - engine::Time::deltaTime() * 2);
        co_await engine::NextFrame{};
    }
    showing_ = false;
    if (Visiable) Visiable->gameObject()->SetActive(false);
}

}  // namespace vellora
