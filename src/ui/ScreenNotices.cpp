#include "ui/ScreenNotices.h"

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "sdk/ar/session/ARSession.h"
#include "sdk/ar/session/ImageTargetController.h"
#include "sdk/ar/session/ImageTracker.h"
#include "ui/UIoperationConnect.h"

namespace vellora {

namespace {

void Show(engine::GameObject* object, bool shown) {
    if (object && object->activeSelf() != shown) object->SetActive(shown);
}

}  // namespace

bool ScreenNotices::cameraStoppedShown() const {
    return cameraStoppedNotice && cameraStoppedNotice->activeSelf();
}

bool ScreenNotices::hintShown() const {
    return hint && hint->activeSelf();
}

bool ScreenNotices::Filming() const {
    return session && session->isActiveAndEnabled() && session->isRunning();
}

bool ScreenNotices::SomethingTracked() const {
    const sdk::ar::ImageTracker* tracker = session ? session->imageTracker() : nullptr;
    if (!tracker) return false;
    for (const auto* target : tracker->controllers()) {
        if (target && target->isTracked()) return true;
    }
    return false;
}

void ScreenNotices::Update() {
    const bool filming = Filming();
    if (filming) wasRunning_ = true;
    // Stopped on its own (not switched off by the AR toggle or a camera switch): the picture is the
    // last frame it gave.
    const bool stopped = wasRunning_ && session && session->isActiveAndEnabled() && !session->isRunning() &&
                         !session->cameraError().empty();
    if (stopped && cameraStoppedText && screen)
        cameraStoppedText->text = screen->NoticeText(ScreenTextKeys::kCameraStopped);
    Show(cameraStoppedNotice.get(), stopped);

    // The hint only over the main screen, while the camera films and nothing is found.
    const bool onMainScreen = screen && screen->started() && screen->mainMenu && screen->mainMenu->alpha >= 1;
    if (filming && onMainScreen && !SomethingTracked()) {
        searchingFor_ += engine::Player::Current().time().deltaTime;
    } else {
        searchingFor_ = 0;
    }
    const bool hinting = searchingFor_ >= kHintAfterSeconds;
    if (hinting && hintText && screen) hintText->text = screen->NoticeText(ScreenTextKeys::kPointAtPicture);
    Show(hint.get(), hinting);
}

}  // namespace vellora
