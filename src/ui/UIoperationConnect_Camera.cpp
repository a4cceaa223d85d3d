// UIoperationConnect: the camera and capture controls: mode switch, shutter, stop, album, AR toggle,
// camera switch, focus and pause handling, with the permission checks before each capture action.

#include <cmath>

#include "ar/EasyARController.h"
#include "core/Constants.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/services/Debug.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "ui/UIoperationConnect.h"

namespace vellora {

namespace {

using engine::Debug;

// Android runtime permission names. The two READ_MEDIA names are used when sdkVersion is above 32,
// because Android 13 (API 33) replaced the general storage permission for media with one per media
// type; the two EXTERNAL_STORAGE names serve the older versions.
constexpr const char* kCamera = "android.permission.CAMERA";
constexpr const char* kReadMediaImages = "android.permission.READ_MEDIA_IMAGES";
constexpr const char* kReadMediaVideo = "android.permission.READ_MEDIA_VIDEO";
constexpr const char* kWriteStorage = "android.permission.WRITE_EXTERNAL_STORAGE";
constexpr const char* kReadStorage = "android.permission.READ_EXTERNAL_STORAGE";
constexpr const char* kRecordAudio = "android.permission.RECORD_AUDIO";

// Gives the number rather than a name, so a value outside the enum can still be logged by the
// default branches below.
std::string ModeText(UIoperationConnect::CameraMode mode) {
    return std::to_string(static_cast<int>(mode));
}

}  // namespace

// Only moves the slider between 0 and 1. _cameraMode itself is set in
// OnChangeCameraModeSliderValue, so the slider position and the mode have a single path of change.
void UIoperationConnect::OnClickCameraModeButton() {
    if (engine::ui::Slider* slider = cameraModeSlider.get())
        slider->SetValue(slider->value() == 0 ? 1.0f : 0.0f);
}

void UIoperationConnect::OnChangeCameraModeSliderValue(float sliderValue) {
    // The cast cuts off the fraction: 0.7 becomes 0 (Capture) and 1.9 becomes 1 (Record), while
    // 2.0 is refused below and leaves the mode and the icons as they were.
    const int value = static_cast<int>(sliderValue);
    if (value != 0 && value != 1) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(sliderValue));
        Debug::Log(std::string("ERROR :: Camera node slider value is wrong (") + text + ")");
        return;
    }
    _cameraMode = static_cast<CameraMode>(value);
    for (auto& icon : cameraIcons) {
        if (icon) icon->SetInteger("cameraMode", value);
    }
}

// The delay started here does not hold back this button; it is what OnClickRecordStop looks at, so
// a stop tap right after the start tap is ignored. A delay already running is not restarted by
// further taps.
void UIoperationConnect::OnClickCameraButton() {
    if (!coButtonDelay.isRunning() && gameObject()->activeInHierarchy())
        coButtonDelay = StartCoroutine(CoButtonDelayFunc());
    if (easyARController && easyARController->IsProgressARObjectSpawn()) {
        Debug::Log("ERROR :: Can't use Camera function On Progress Spawn");
        return;
    }
    switch (_cameraMode) {
        case CameraMode::Record:
            OnClickRecordStart();
            break;
        case CameraMode::Capture:
            OnClickCaptureStart();
            break;
        default:
            Debug::Log("ERROR :: Undefined Camera Mode " + ModeText(_cameraMode));
            break;
    }
}

engine::Routine UIoperationConnect::CoButtonDelayFunc() {
    double sum = 0;
    // Counts frame time, so the wait ends on the first frame whose total exceeds delayTime: with
    // 0.5 and frames of 0.2 s the totals are 0.2, 0.4 and 0.6, and it ends on the third.
    while (sum <= delayTime) {
        co_await engine::NextFrame{};
        sum += engine::Player::Current().time().deltaTime;
    }
    // The empty handle is what makes isRunning() report false again, which lets OnClickRecordStop
    // act.
    coButtonDelay = engine::Coroutine();
}

// Checks the permissions one at a time and returns at the first one missing, so a press raises at
// most one question and takes no photo until all are granted.
void UIoperationConnect::OnClickCaptureStart() {
    if (!PermissionGranted(kCamera)) {
        PermissionQuestSet(Constants::LanguageKey::permission_camera_android, PermissionType::Camera);
        return;
    }
    // With sdkVersion 33 this asks for the media images permission, with 32 for storage writing.
    // The field starts at 0, which counts as an old version until it is set.
    if (!PermissionGranted(sdkVersion > 32 ? kReadMediaImages : kWriteStorage)) {
        PermissionQuestSet(Constants::LanguageKey::permission_media_android, PermissionType::WriteStorage);
        return;
    }
    // The menu is hidden directly instead of through SetCanvasGroupState, so its alpha is already
    // 0 when ScreenShot is called. The save and failure handlers below bring it back.
    if (engine::ui::CanvasGroup* menu = mainMenu.get()) {
        SetFlags(menu, false);
        menu->alpha = 0;
    }
    if (ICameraOperator* capture = Capture()) capture->ScreenShot();
}

void UIoperationConnect::OnClickRecordStart() {
    ICameraOperator* capture = Capture();
    // Checked before the permissions, so a second press during a recording neither opens a
    // question nor touches the stop button.
    if (capture && capture->IsRecording()) {
        Debug::Log("Record Start Failed :: Recording is already progress ");
        return;
    }
    if (!PermissionGranted(kCamera)) {
        PermissionQuestSet(Constants::LanguageKey::permission_camera_android, PermissionType::Camera);
        return;
    }
    if (!PermissionGranted(sdkVersion > 32 ? kReadMediaVideo : kWriteStorage)) {
        PermissionQuestSet(Constants::LanguageKey::permission_media_android, PermissionType::WriteStorage);
        return;
    }
    if (!PermissionGranted(kRecordAudio)) {
        PermissionQuestSet(Constants::LanguageKey::permission_microphone_android, PermissionType::MicroPhone);
        return;
    }
    // Reached only with camera, media and microphone permissions granted. SetIsSave(true) asks the
    // operator to record, and SetIsSave(false) in OnClickRecordStop asks it to finish.
    StopRecordButtonEnable(true);
    if (capture) capture->SetIsSave(true);
    SetCanvasGroupState(mainMenu.get(), false, false);
}

// Clears the mark left by an earlier recording that was paused and then failed or was cancelled,
// since only OnSaveVideoComplete clears it otherwise. Without this the next video could get the
// wrong save message.
void UIoperationConnect::OnRecordVideoStart() {
    _hasBackgroundChangedOnRecording = false;
}

void UIoperationConnect::OnClickRecordStop() {
    if (coButtonDelay.isRunning()) {
        Debug::Log("zmt -- CoClickRecordStop Exception");
        return;
    }
    ICameraOperator* capture = Capture();
    if (!capture || !capture->IsRecording()) {
        Debug::Log("Record Stop Failed :: Recording didn't start.");
        return;
    }
    Debug::Log("녹화 종료 버튼 누름");
    StopRecordButtonEnable(false);
    capture->SetIsSave(false);
}

// Button and animator are checked separately, so either may be absent from the scene.
void UIoperationConnect::StopRecordButtonEnable(bool isStopRecordButtonEnable) {
    if (recordStopButton) recordStopButton->gameObject()->SetActive(isStopRecordButtonEnable);
    if (stopRecordingButtonAnimator)
        stopRecordingButtonAnimator->SetBool("Recording", isStopRecordButtonEnable);
}

void UIoperationConnect::PlayShutter() {
    if (engine::AudioSource* sound = shutterSound.get(); sound && sound->clip)
        sound->PlayOneShot(sound->clip);
}

// Handles finished photos as well as videos; the message follows _cameraMode as it stands at this
// moment, not as it was when the capture began.
void UIoperationConnect::OnSaveVideoComplete() {
    StopRecordButtonEnable(false);
    std::string key;
    switch (_cameraMode) {
        case CameraMode::Record:
            // True when the app was paused during the recording, which selects the other message.
            // It is cleared once used so that it applies to one video only.
            if (_hasBackgroundChangedOnRecording) {
                key = Constants::LanguageKey::save_video_bg;
                _hasBackgroundChangedOnRecording = false;
            } else {
                key = Constants::LanguageKey::save_video;
            }
            break;
        case CameraMode::Capture:
            key = Constants::LanguageKey::save_image;
            break;
        default:
            Debug::Log("ERROR :: Undefined Camera Mode " + ModeText(_cameraMode));
            break;
    }
    ShowToast(key.empty() ? std::string() : LocalizedText(key).value_or(std::string()));
    PlayShutter();
    SetCanvasGroupState(mainMenu.get(), true, false);
    Debug::Log("사진/영상 저장 완료!!");
}

void UIoperationConnect::OnSaveVideoFailed(eToastErrorType errorType) {
    StopRecordButtonEnable(false);
    // Tested before the mode, so a too short recording gets its own message whatever _cameraMode
    // says.
    if (errorType == eToastErrorType::LessThanMinimumTime) {
        ShowToast(LocalizedText(Constants::LanguageKey::less_than_minimum_time).value_or(std::string()));
    } else if (_cameraMode == CameraMode::Capture) {
        // A photo needs no screen-capture permission: say what happened.
        ShowToast(NoticeText(ScreenTextKeys::kPhotoNotSaved));
    } else {
        ShowToast("Please allow the Screen Capture permission");
    }
    PlayShutter();
    SetCanvasGroupState(mainMenu.get(), true, false);
}

void UIoperationConnect::OnRecordCancel() {
    StopRecordButtonEnable(false);
    // The video is not in the gallery; silence would let the visitor look for it there.
    ShowToast(NoticeText(ScreenTextKeys::kVideoNotSaved));
    SetCanvasGroupState(mainMenu.get(), true, false);
}

// Versions up to 32 need the read permission here, whereas taking a photo or video asks for the
// write one.
void UIoperationConnect::OpenAlbum() {
    if (!PermissionGranted(sdkVersion > 32 ? kReadMediaImages : kReadStorage)) {
        PermissionQuestSet(Constants::LanguageKey::permission_media_android, PermissionType::PhotoVideo);
        return;
    }
    if (ICameraOperator* capture = Capture()) capture->OpenAlbum();
}

void UIoperationConnect::ARContentToggle(bool state) {
    if (easyARController) easyARController->SetIsAROn(state);
    engine::ui::Toggle* toggle = mainconvertButtons[0].get();
    if (!toggle) return;
    if (auto* image = toggle->gameObject()->GetComponent<engine::ui::Image>())
        image->sprite = arstateIcon[state ? 0 : 1];
}

// The toggle state is ignored: either direction asks the operator for a switch. The menu's flags
// are turned off first, and this method does not turn them on again.
void UIoperationConnect::ChangeCamera(bool) {
    SetFlags(mainMenu.get(), false);
    if (gameObject()->activeInHierarchy()) StartCoroutine("ShowAdditiveLoadingUI", ShowAdditiveLoadingUI());
    if (ICameraOperator* capture = Capture()) capture->ChangeCamera();
}

void UIoperationConnect::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus) return;
    Debug::Log("앱 포커스 활성");
    if (PermissionGranted(kCamera) && gameObject()->activeInHierarchy()) {
        // Stops a run still waiting from an earlier focus change; two overlapping runs would
        // switch AR off and on against each other.
        StopRoutine(cameraOpenRoutine_);
        cameraOpenRoutine_ = StartCoroutine("CameraOpen", CameraOpen());
    }
}

// Turns AR off for one fixed step and on for another before opening the camera; if AR is already
// off, it goes straight to the camera. The controller is checked again after each wait because it
// may have been destroyed meanwhile.
engine::Routine UIoperationConnect::CameraOpen() {
    if (easyARController && easyARController->IsAROn()) {
        easyARController->SetIsAROn(false);
        co_await engine::WaitForFixedUpdate{};
        if (easyARController) easyARController->SetIsAROn(true);
        co_await engine::WaitForFixedUpdate{};
    }
    Debug::Log("카메라 열기 시도");
    if (ICameraOperator* capture = Capture()) capture->CameraOpen();
    co_await engine::WaitForFixedUpdate{};
    // The toggle has the last word, so a change made during the waits is respected, and a run
    // stopped while AR was off is put right by the next one.
    if (easyARController && mainconvertButtons[0]) easyARController->SetIsAROn(mainconvertButtons[0]->isOn());
}

void UIoperationConnect::OnApplicationPause(bool paused) {
    ICameraOperator* capture = Capture();
    if (!capture || !capture->IsRecording()) return;
    Debug::Log(std::string("UIoperationConnect OnApplicaionPause Method --> OnApplicationPause: ") +
               (paused ? "True" : "False"));
    // Pausing only marks and suspends the recording. Returning does not continue it: the recording
    // is resumed, then ended at once, and the background mark stays set for OnSaveVideoComplete.
    if (paused) {
        isRecordingToPause = true;
        capture->Pause(true);
        _hasBackgroundChangedOnRecording = true;
    } else if (isRecordingToPause) {
        capture->Pause(false);
        StopRecordButtonEnable(false);
        capture->SetIsSave(false);
        isRecordingToPause = false;
    }
}

// Switches AR off for waitTime seconds, then back to what the toggle shows by then. If there is no
// toggle it goes back on, because the method leaves early unless AR was on.
engine::Routine UIoperationConnect::SyncUpRecordToarObject(float waitTime) {
    if (!easyARController || !easyARController->IsAROn()) co_return;
    const bool wasOn = true;
    easyARController->SetIsAROn(false);
    co_await engine::WaitForSeconds{waitTime};
    if (!easyARController) co_return;
    easyARController->SetIsAROn(mainconvertButtons[0] ? mainconvertButtons[0]->isOn() : wasOn);
}

}  // namespace vellora
