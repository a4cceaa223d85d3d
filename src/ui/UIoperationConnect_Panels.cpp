// UIoperationConnect: panel transitions, the confirmation popup, toasts, the permission prompt and the
// five-tap dismiss.

#include <cstdio>

#include "ar/EasyARController.h"
#include "core/UserSettingController.h"
#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/services/Debug.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "sdk/android/AndroidPlatform.h"
#include "ui/AndroidTools.h"
#include "ui/UIoperationConnect.h"

namespace vellora {

namespace {

using engine::Debug;

// Returns "null" for a missing group, so SetCanvasGroupState can log its arguments before it tests
// the pointer.
std::string PanelName(const engine::ui::CanvasGroup* group) {
    return group ? group->gameObject()->name() : "null";
}
const char* Bool(bool b) {
    return b ? "True" : "False";
}

// The enumerator's value is used directly as the index, so the table must keep the order of
// TweenUIType. A value outside 0 to 4 would read past the array.
std::string TypeName(UIoperationConnect::TweenUIType type) {
    static const char* kNames[] = {"MenuAlpha", "MenuMove", "Completion", "Region", "Back"};
    return kNames[static_cast<int>(type)];
}

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not replaced again. The searched text must not be empty, since an empty string is found
// at every position and the loop would not advance through the text.
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

}  // namespace

// Picks the transition by comparing the group with the known panels: the completion popup slides
// and bounces, the option and museum panels slide, and panels without a branch of their own go
// through the SetCanvasFinal coroutine. With isOff the panel becomes invisible at once, without
// animation and without running the callback. Otherwise the callback is handed on only for
// selectCompletionMenu.
void UIoperationConnect::SetCanvasGroupState(engine::ui::CanvasGroup* group, bool state, bool isOff,
                                             std::function<void()> callback) {
    Debug::Log("group : " + PanelName(group) + ", state : " + Bool(state) + ", isOff : " + Bool(isOff));
    if (!group) return;
    if (isOff) {
        SetFlags(group, state);
        group->alpha = 0;
        return;
    }
    if (group == selectCompletionMenu.get()) {
        MoveUpAndScale(group, TweenUIType::Completion, state, std::move(callback), true);
    } else if (group == optionMenu.get()) {
        SetFlags(group, state);
        group->alpha = 1;
        Move(group, TweenUIType::MenuMove, state);
        // Must follow Move, which sets alpha to 1. Fade then writes the real starting alpha, 0
        // when opening; in the reverse order the menu would start out fully visible.
        Fade(group, TweenUIType::MenuAlpha, state);
    } else if (group == selectMuseum.get()) {
        SetFlags(group, state);
        // On opening, the dropdown is set to the stored language, so it shows the current setting
        // and not whatever was selected last.
        if (state && selectLanguage)
            selectLanguage->SetValue(static_cast<int>(UserSettingController::Instance()->Language()));
        // Two separate targets travel for this one panel, Region and Back, both in the same
        // direction and over the same time.
        Move(group, TweenUIType::Region, state);
        Move(group, TweenUIType::Back, state);
    } else if (group == recordUI.get()) {
        group->alpha = 1;
    } else if (group == mainMenu.get()) {
        // Ends the previous main menu transition first. A close that is still waiting would
        // otherwise set alpha to 0 after a newer open had already begun.
        StopRoutine(mainUIRoutine);
        if (gameObject()->activeInHierarchy())
            mainUIRoutine = StartCoroutine(SetCanvasFinal(engine::Ref(group), state));
    } else if (gameObject()->activeInHierarchy()) {
        StartCoroutine(SetCanvasFinal(engine::Ref(group), state));
    }
}

// Writes the flags before the animation and again after it, with SetCanvasDirection running in
// between. The group is held as a Ref because the panel can be destroyed during the wait, so it is
// tested again after each suspension.
engine::Routine UIoperationConnect::SetCanvasFinal(engine::Ref<engine::ui::CanvasGroup> group, bool state) {
    SetFlags(group.get(), state);
    // Named, not a temporary of the co_await: GCC 12 may destroy such temporaries twice.
    engine::Coroutine direction = StartCoroutine(SetCanvasDirection(group, state));
    co_await direction;
    if (!group) co_return;
    SetFlags(group.get(), state);
    Debug::Log("활성화 메뉴 : " + PanelName(group.get()) + ", 상태 : " + Bool(state));
}

// Plays the panel's animator, if it or one of its children has one, and sets the alpha only after
// the wait. Opening with an animator takes 0.2 s and closing 0.2 + 0.7 = 0.9 s; without an
// animator both take 0.7 s.
engine::Routine UIoperationConnect::SetCanvasDirection(engine::Ref<engine::ui::CanvasGroup> group,
                                                       bool state) {
    if (!group) co_return;
    engine::GameObject* go = group->gameObject();
    engine::Animator* animator = go->GetComponent<engine::Animator>();
    if (!animator) animator = go->GetComponentInChildren<engine::Animator>(true);
    if (animator) {
        // The animation is chosen by number, 1 for opening and 2 for closing, so the panel's
        // animator controller has to use the same values.
        animator->SetInteger("UIDirection", state ? 1 : 2);
        co_await engine::WaitForSeconds{0.2};
        if (!group) co_return;
        if (!state) {
            co_await engine::WaitForSeconds{0.7};
            if (!group) co_return;
        }
    } else {
        co_await engine::WaitForSeconds{0.7};
        if (!group) co_return;
    }
    // The alpha changes only here, so a closing panel stays visible while its animation plays.
    group->alpha = state ? 1.0f : 0.0f;
    SetFlags(group.get(), state);
}

// ---- toasts and popups ----

void UIoperationConnect::ShowToast(const std::string& message) {
    // Stops the running toast so its timer cannot hide the new message. With toasts at 0 s and 1.5
    // s, the second stays until 3.5 s and is not cut off at 2 s.
    StopRoutine(_showToastRoutine);
    if (gameObject()->activeInHierarchy())
        _showToastRoutine = StartCoroutine("CoShowToast", CoShowToast(message));
}

// Takes the message by value because the coroutine goes on after ShowToast has returned, when a
// reference to the caller's string could dangle.
engine::Routine UIoperationConnect::CoShowToast(std::string message) {
    if (toastText) toastText->text = message;
    if (toastPanel) toastPanel->gameObject()->SetActive(true);
    co_await engine::WaitForSeconds{2};
    if (toastPanel) toastPanel->gameObject()->SetActive(false);
    // Drops the handle of the finished run, so the next ShowToast does not try to stop it.
    _showToastRoutine = engine::Coroutine();
}

// An empty key opens nothing. When no text is found for the key, the popup still opens and keeps
// the text it had before.
void UIoperationConnect::OpenConfirmPopup(const std::string& tableKey) {
    if (tableKey.empty()) return;
    if (auto text = LocalizedText(tableKey); text && selectionCompletionQuest)
        selectionCompletionQuest->text = *text;
    SetCanvasGroupState(selectCompletionMenu.get(), true, false);
}

// ---- permissions ----

void UIoperationConnect::PermissionQuestSet(const std::string& permissionName, PermissionType mode) {
    // The table texts mark line breaks as "</ br>", which are turned into real newlines here.
    // Without a text the question keeps its former wording, but the prompt is still shown.
    if (auto text = LocalizedText(permissionName); text && permissionQuest) {
        permissionQuest->text = ReplaceAll(*text, "</ br>", "\n");
    }
    // The option menu and the completion popup vanish at once, while the main menu and the prompt
    // open with their transitions.
    SetCanvasGroupState(optionMenu.get(), false, true);
    SetCanvasGroupState(mainMenu.get(), true, false);
    SetCanvasGroupState(selectCompletionMenu.get(), false, true);
    SetCanvasGroupState(permissionSelect.get(), true, false);
    // Remembered until the button is pressed, when OnClickPermissionButton passes it to
    // PermissionRequestOperate.
    permissionMode = static_cast<int>(mode);
}

void UIoperationConnect::CameraPermissionChecker() {
    if (!PermissionGranted("android.permission.CAMERA")) {
        PermissionQuestSet("PERMISSION_NO_CAMERA_ANDROID", PermissionType::Camera);
    }
}

// Closes the prompt and either asks for the permission or opens the app settings.
// PermissionRequestOperate raises requestedNumber with each request, whichever permission it is
// for, so the settings page takes over once the shared count reaches 3. Android stops showing its
// dialog after repeated denials, while the settings page still lets the user grant the permission.
void UIoperationConnect::OnClickPermissionButton() {
    Debug::Log("권한 묻는 버튼 기능 실행");
    if (requestedNumber < 3) {
        Debug::Log("권한 묻기 메뉴 띄우기");
        SetCanvasGroupState(permissionSelect.get(), false, false);
        SetCanvasGroupState(mainMenu.get(), true, false);
        PermissionRequestOperate(permissionMode);
    } else {
        SetCanvasGroupState(permissionSelect.get(), false, false);
        SetCanvasGroupState(mainMenu.get(), true, false);
        Debug::Log("앱 설정 띄우기 함수 호출");
        // A failure to open the settings is only logged, so the AR switch and the camera start
        // below still run.
        try {
            AndroidTools::OpenSettings();
        } catch (const std::exception& e) {
            Debug::LogError(std::string("ERROR :: cannot open the app settings: ") + e.what());
        }
    }
    if (easyARController && mainconvertButtons[0]) easyARController->SetIsAROn(mainconvertButtons[0]->isOn());
    // The camera starts only if the prompt was about the camera and the permission is granted at
    // this moment. An earlier CameraOpen run is stopped first, so two of them do not overlap.
    if (permissionMode == static_cast<int>(PermissionType::Camera) &&
        PermissionGranted("android.permission.CAMERA") && gameObject()->activeInHierarchy()) {
        StopRoutine(cameraOpenRoutine_);
        cameraOpenRoutine_ = StartCoroutine("CameraOpen", CameraOpen());
    }
}

void UIoperationConnect::PermissionRequestOperate(int mode, std::function<void()>, std::function<void()>) {
    using sdk::android::AndroidPlatform;
    // Android 13, API level 33, replaced the general storage permission for media with separate
    // ones for images and videos. On level 32 a PhotoVideo request asks for READ_EXTERNAL_STORAGE,
    // on level 33 for the two READ_MEDIA permissions.
    const bool perMedia = sdkVersion > 32;
    switch (static_cast<PermissionType>(mode)) {
        case PermissionType::Camera:
            ++requestedNumber;
            AndroidPlatform::RequestUserPermission("android.permission.CAMERA");
            break;
        case PermissionType::WriteStorage:
            ++requestedNumber;
            if (perMedia) {
                AndroidPlatform::RequestUserPermissions(
                    {"android.permission.READ_MEDIA_IMAGES", "android.permission.READ_MEDIA_VIDEO"});
            } else {
                AndroidPlatform::RequestUserPermission("android.permission.WRITE_EXTERNAL_STORAGE");
            }
            break;
        case PermissionType::PhotoVideo:
            ++requestedNumber;
            if (perMedia) {
                AndroidPlatform::RequestUserPermissions(
                    {"android.permission.READ_MEDIA_IMAGES", "android.permission.READ_MEDIA_VIDEO"});
            } else {
                AndroidPlatform::RequestUserPermission("android.permission.READ_EXTERNAL_STORAGE");
            }
            break;
        case PermissionType::MicroPhone:
            ++requestedNumber;
            AndroidPlatform::RequestUserPermission("android.permission.RECORD_AUDIO");
            break;
        // Leaving the app and the default case below do not count as requests, so requestedNumber
        // stays as it is.
        case PermissionType::Exit:
            engine::Application::Quit(0);
            break;
        default:
            AndroidPlatform::OpenAppSettings();
            break;
    }
    ApplyARRestoreRule();
}

// Counts taps while the event system has this panel selected, and ignores them while the first
// value of Museum() is negative. Starting from 0, four taps raise inputClick to 4; the fifth
// resets it to 0, closes the panel and opens the main menu.
void UIoperationConnect::OnFiveTap(engine::ui::CanvasGroup* panel) {
    engine::ui::EventSystem* events = engine::ui::EventSystem::current();
    if (!panel || !events || events->currentSelectedGameObject() != panel->gameObject()) return;
    if (UserSettingController::Instance()->Museum().first < 0) return;
    // A count above 4 is out of step, so this tap starts a new series as its first.
    if (inputClick > 4) {
        inputClick = 1;
    } else if (inputClick == 4) {
        inputClick = 0;
        SetCanvasGroupState(panel, false, false);
        SetCanvasGroupState(mainMenu.get(), true, false);
    } else {
        ++inputClick;
    }
}

// ---- transitions ----

void UIoperationConnect::KillSequence() {
    if (currentSequence.IsActive()) currentSequence.Kill();
    currentSequence = engine::tween::Sequence();
}

// Slides the target for the type between its two stored positions in 0.3 s, from outPosition to
// inPosition when opening and back when closing. The target is first put at the starting point, so
// a call during a running move begins there and not where the target currently is. Without a
// target there is nothing to wait for, and the callback runs at once.
void UIoperationConnect::Move(engine::ui::CanvasGroup* group, TweenUIType type, bool state,
                              std::function<void()> callback) {
    using namespace engine::tween;
    SetFlags(group, state);
    if (group) group->alpha = 1;
    Debug::Log("활성화 메뉴 : " + TypeName(type) + ", 상태 : " + Bool(state));
    engine::Transform* target = tweenUIs[static_cast<std::size_t>(type)].get();
    if (!target) {
        if (callback) callback();
        return;
    }
    const TweenUIPosition& pos = dicPosition.at(type);
    target->SetLocalPosition(state ? pos.outPosition : pos.inPosition);
    Tween move = DOLocalMove(target, state ? pos.inPosition : pos.outPosition, 0.3f);
    move.SetEase(Ease::InOutQuad);
    if (callback) move.OnComplete(std::move(callback));
}

void UIoperationConnect::Fade(engine::ui::CanvasGroup* group, TweenUIType type, bool state,
                              std::function<void()> callback) {
    using namespace engine::tween;
    SetFlags(group, state);
    if (!group) {
        if (callback) callback();
        return;
    }
    group->alpha = state ? 0.0f : 1.0f;
    Debug::Log("Fade : " + TypeName(type) + ", 상태 : " + Bool(state));
    // For a fade, the x values of the stored positions serve as the final alphas: inPosition.x
    // when opening, outPosition.x when closing.
    const TweenUIPosition& pos = dicPosition.at(type);
    // The tween's two functions hold a Ref and test it, so a panel destroyed during the fade is
    // neither read nor written.
    engine::Ref<engine::ui::CanvasGroup> ref(group);
    Tween fade = To([ref] { return ref ? ref->alpha : 0.0f; },
                    [ref](float a) {
                        if (ref) ref->alpha = a;
                    },
                    state ? pos.inPosition.x : pos.outPosition.x, 0.3f);
    fade.SetEase(Ease::InOutQuad).SetTarget(group);
    if (callback) fade.OnComplete(std::move(callback));
}

// Runs slide, bounce and closing pause as one sequence, so a new call can cancel all of it through
// KillSequence. On opening, the slide fills 0 to 0.3 s and the bounce starts at 0.2 s, overlapping
// the last 0.1 s of the slide. Closing has only the slide.
void UIoperationConnect::MoveUpAndScale(engine::ui::CanvasGroup* group, TweenUIType type, bool state,
                                        std::function<void()> callback, bool enableScale) {
    using namespace engine::tween;
    SetFlags(group, state);
    if (group) group->alpha = 1;
    Debug::Log("활성화 메뉴 : " + TypeName(type) + ", 상태 : " + Bool(state));
    KillSequence();
    Sequence sequence = MakeSequence();
    engine::Transform* target = tweenUIs[static_cast<std::size_t>(type)].get();
    const TweenUIPosition& pos = dicPosition.at(type);
    float closing = 0;
    if (target) {
        target->SetLocalPosition(state ? pos.outPosition : pos.inPosition);
        Tween move = DOLocalMoveY(target, state ? pos.inPosition.y : pos.outPosition.y, 0.3f);
        move.SetEase(Ease::InOutQuad);
        sequence.Append(move);
        if (state && enableScale) {
            // The height is squeezed to 0.8 before the sequence starts, so the bounce has a
            // distance to cover back to 1.
            target->SetLocalScale(engine::Vector3(1, 0.8f, 1));
            Tween bounce = DOScaleY(target, 1.0f, 0.3f);
            bounce.SetEase(Ease::OutBounce);
            sequence.Insert(0.2f, bounce);
            closing = 0.2f;
        }
    }
    // A tween without effect that only lengthens the sequence by closing seconds, delaying
    // OnComplete. It is 0.2 s after a bounce and has no length otherwise.
    Tween dummy = Float(0, 1, closing, [](float) {});
    dummy.SetEase(Ease::Linear);
    sequence.Append(dummy);
    engine::Ref<engine::ui::CanvasGroup> ref(group);
    engine::Ref<UIoperationConnect> self(this);
    // Holds Refs to the panel and to this object, because either may be gone when the sequence
    // ends. The alpha goes to 0 only here, so a closing popup stays visible while it slides out.
    sequence.OnComplete([self, ref, state, callback = std::move(callback)] {
        if (callback) callback();
        if (!state && ref) ref->alpha = 0;
        if (self) self->currentSequence = engine::tween::Sequence();
    });
    sequence.Play();
    currentSequence = sequence;
}

}  // namespace vellora
