/*
 * Reads the AR session's state each frame and switches the stopped notice, the search hint and the
 * still picture by it. wasRunning_ remembers that the camera has filmed at least once, and
 * searchingFor_ adds up the time without a tracked target. ShowStill runs last in Update and works
 * from the session and the image of its camera background alone.
 */
#include "ui/ScreenNotices.h"

#include <algorithm>
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"

#include "engine/core/Transform.h"
#include "engine/rendering/CameraBackground.h"
#include "engine/rendering/Sprite.h"
#include "engine/rendering/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "sdk/ar/session/ARSession.h"
#include "sdk/ar/session/ImageTargetController.h"
#include "sdk/ar/session/ImageTracker.h"
#include "ui/UIoperationConnect.h"

namespace vellora {

namespace {

void Show(engine::GameObject* object, bool shown) {
    // Update asks for the same state frame after frame, so SetActive is called only on a change.
    if (object && object->activeSelf() != shown) object->SetActive(shown);
}

}  // namespace

bool ScreenNotices::cameraStoppedShown() const {
    return cameraStoppedNotice && cameraStoppedNotice->activeSelf();
}

bool ScreenNotices::hintShown() const {
    return hint && hint->activeSelf();
}

bool ScreenNotices::cameraStillShown() const {
    return cameraStill && cameraStill->gameObject()->activeSelf();
}

void ScreenNotices::ShowStill() {
    if (!cameraStill) return;
    // A missing session does not count as AR being off, so the still stays hidden then.
    const bool arOff = session && !session->isActiveAndEnabled();
    const engine::CameraBackground* background =
        session && session->cameraTransform
            ? session->cameraTransform->gameObject()->GetComponent<engine::CameraBackground>()
            : nullptr;
    const std::shared_ptr<engine::Texture2D> frame = background ? background->image : nullptr;
    const bool shown = arOff && frame && frame->width() > 0 && frame->height() > 0;
    Show(cameraStill->gameObject(), shown);
    if (!shown) return;
    // While the background keeps the same texture object, the sprite made for it is used again.
    if (frame != stillOf_) {
        stillOf_ = frame;
        stillSprite_ = engine::Sprite::Create(
            frame, {0, 0, static_cast<float>(frame->width()), static_cast<float>(frame->height())});
        cameraStill->sprite = stillSprite_;
    }
    // Covering the screen as the live picture does: the frame scaled until no edge shows.
    auto* rect = cameraStill->GetComponent<engine::ui::RectTransform>();
    const auto* parent =
        rect && rect->transform()->parent()
            ? rect->transform()->parent()->gameObject()->GetComponent<engine::ui::RectTransform>()
            : nullptr;
    if (!rect || !parent) return;
    const float w = static_cast<float>(frame->width()), h = static_cast<float>(frame->height());
    // The larger ratio wins: a 1280 x 720 frame in a 1080 x 1920 parent gives max(0.84, 2.67), so
    // it is drawn about 3413 x 1920 and runs past both sides.
    const float scale = std::max(parent->rect().width / w, parent->rect().height / h);
    rect->sizeDelta = engine::Vector2(w * scale, h * scale);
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
    // Not cleared again here; a camera that fails before it has ever run does not bring up the
    // stopped notice.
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
        // One frame without filming, off the main screen or with a tracked target starts the count
        // again, so the hint needs 4 unbroken seconds.
        searchingFor_ = 0;
    }
    const bool hinting = searchingFor_ >= kHintAfterSeconds;
    if (hinting && hintText && screen) hintText->text = screen->NoticeText(ScreenTextKeys::kPointAtPicture);
    Show(hint.get(), hinting);
    ShowStill();
}

}  // namespace vellora
