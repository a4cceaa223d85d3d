#pragma once
// UIoperationConnect: the one screen controller of the AR scene.
//
// Start-up (first frame): waits for the localization table, wires every control, restores the branch
// and language from the settings or, on a first run, makes the visitor choose a branch, then enables the
// AR tracking controller. Then: the branch menu with its confirmation popup, the language drop-down,
// the localized labels, the link buttons, the back key's exit question, the loading overlay and the
// download progress bar (UIoperationConnect.cpp); the camera and capture controls
// (UIoperationConnect_Camera.cpp); panel transitions, the popup, toasts, permission prompts and the
// five-tap dismiss (UIoperationConnect_Panels.cpp).
//
// Scene references and collaborators are set by the scene builder; a collaborator it did not give is
// found by type at start.
// Threads: main thread only. Ownership: a component of the main scene.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capture/ICameraOperator.h"
#include "core/Museum.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/routines/Routine.h"
#include "engine/tasks/Task.h"
#include "engine/tween/Tween.h"
#include "ui/PermissionType.h"
#include "ui/ScreenTextKeys.h"

namespace engine {
class Sprite;
class Animator;
class AudioSource;
class GameObject;
class Transform;
namespace ui {
class Button;
class CanvasGroup;
class Dropdown;
class Image;
class Slider;
class Text;
class Toggle;
class ToggleGroup;
}  // namespace ui
}  // namespace engine
namespace UtilModule::AssetBundle {
class IAssetController;
}
namespace UtilModule::Network {
class IDataConnect;
}

namespace vellora {

class AssetBundleCont;
class EasyARController;
class GoogleFirebaseDataGet;
class IEasyARConvertObject;
class ILocalizeLanguage;
class LocalizationEventSetting;

class UIoperationConnect : public engine::MonoBehaviour {
public:
    enum class CameraMode { Capture = 0, Record = 1 };
    enum class TweenUIType { MenuAlpha = 0, MenuMove = 1, Completion = 2, Region = 3, Back = 4 };
    struct TweenUIPosition {
        engine::Vector3 inPosition, outPosition;
    };
    using CanvasGroupRef = engine::Ref<engine::ui::CanvasGroup>;
    using ButtonRef = engine::Ref<engine::ui::Button>;
    using TextRef = engine::Ref<engine::ui::Text>;

    UIoperationConnect();
    UIoperationConnect(const UIoperationConnect& other);
    ~UIoperationConnect() override;

    // ---- scene references ----
    engine::Ref<EasyARController> easyARController;
    CanvasGroupRef mainMenu, optionMenu, selectCompletionMenu, selectMuseum, permissionSelect, recordUI;
    ButtonRef recordStopButton, permissionCloseButton, cameraButton, cameramodeButton;
    std::array<ButtonRef, 2> mainButtons;              // [0] branch menu, [1] album
    std::array<ButtonRef, 2> optionCommonButtons;      // [0] close the branch menu, [1] always disabled
    std::array<ButtonRef, 2> selectCompletionButtons;  // yes, no
    std::array<ButtonRef, 4> homePageButtons;          // instagram, facebook, twitter, homepage
    std::array<engine::Ref<engine::ui::Toggle>, 2> mainconvertButtons;  // AR view, camera switch
    std::array<engine::Ref<engine::ui::Toggle>, kMuseumBranchCount>
        selectMuseumButtons;  // museum-index order
    engine::Ref<engine::ui::ToggleGroup> selectMuseumToggleGroup;
    engine::Ref<engine::ui::Dropdown> selectLanguage;
    TextRef selectionCompletionQuest, permissionQuest, permissionExplainClose, toastText;
    std::array<TextRef, kMuseumBranchCount> selectMuseumOption;
    std::array<TextRef, 2> selectCompletionLabel;
    std::array<TextRef, 2> cameraModeLabel;
    // The branch menu's title and its line of what to do (this screen's own labels, beside the twelve of
    // SetUIText's table).
    TextRef selectMuseumTitle, selectMuseumHint;
    engine::Ref<engine::ui::Slider> loadingProgressBar, cameraModeSlider;
    std::array<std::shared_ptr<engine::Sprite>, 2> arstateIcon;  // AR on, off
    engine::Ref<engine::ui::Image> toastPanel;
    std::vector<engine::Ref<engine::Animator>> cameraIcons;
    engine::Ref<engine::Animator> stopRecordingButtonAnimator;
    engine::Ref<engine::AudioSource> shutterSound;
    std::array<engine::Ref<engine::Transform>, 5> tweenUIs;  // by TweenUIType

    // ---- configuration and state ----
    float delayTime = 0.5f;
    std::map<TweenUIType, TweenUIPosition> dicPosition;
    int permissionMode = 0;
    int inputClick = 0;
    int requestedNumber = 0;
    bool isOptionOperate = false;
    int sdkVersion = 0;
    std::map<std::string, std::string> homepageLink;
    bool isRecordingToPause = false;
    bool _hasBackgroundChangedOnRecording = false;
    CameraMode _cameraMode = CameraMode::Capture;

    // ---- 6.1: museum index, menus, labels ----
    int SelectedMuseumIndex() const { return _selectedMuseumIndex; }
    void SetSelectedMuseumIndex(int value);
    std::pair<int, int> OptionCompletion() const { return {optionComplete1, optionComplete2}; }
    void SetOptionCompletion(std::pair<int, int> value);
    static std::pair<int, int> TransferMuseumIndexToCountryRegion(int museumIndex);
    static int TransferCountryRegionToMuseumIndex(std::pair<int, int> countryRegion);
    int GetMuseumButtonIndex(const engine::ui::Toggle* selectedMuseumButton) const;
    void OpenSelectMuseumView();
    void CloseSelectMuseumView();
    void SetUIText(int localIndex);
    void SetMainMenuUGUI();
    engine::Routine SetMainUI();
    engine::Routine GetHomepageLink();
    engine::Routine ShowAdditiveLoadingUI();
    void ShowAssetLoadProgressBar(float progress);
    void OnSelectionYes();
    void OnSelectionNo();

    // ---- 6.2: camera controls ----
    void OnClickCameraModeButton();
    void OnChangeCameraModeSliderValue(float sliderValue);
    void OnClickCameraButton();
    void OnClickRecordStop();
    void OpenAlbum();
    void ARContentToggle(bool state);
    void ChangeCamera(bool state);
    void OnSaveVideoComplete();
    void OnSaveVideoFailed(eToastErrorType errorType);
    void OnRecordVideoStart();
    void OnRecordCancel();
    void OnClickCaptureStart();
    void OnClickRecordStart();
    void StopRecordButtonEnable(bool isStopRecordButtonEnable);
    engine::Routine CoButtonDelayFunc();
    engine::Routine CameraOpen();
    engine::Routine SyncUpRecordToarObject(float waitTime);

    // ---- 6.3: panels, popup, toasts, permissions ----
    void SetCanvasGroupState(engine::ui::CanvasGroup* group, bool state, bool isOff,
                             std::function<void()> callback = {});
    void MoveUpAndScale(engine::ui::CanvasGroup* group, TweenUIType type, bool state,
                        std::function<void()> callback, bool enableScale);
    void Move(engine::ui::CanvasGroup* group, TweenUIType type, bool state,
              std::function<void()> callback = {});
    void Fade(engine::ui::CanvasGroup* group, TweenUIType type, bool state,
              std::function<void()> callback = {});
    engine::Routine SetCanvasFinal(engine::Ref<engine::ui::CanvasGroup> group, bool state);
    engine::Routine SetCanvasDirection(engine::Ref<engine::ui::CanvasGroup> group, bool state);
    void ShowToast(const std::string& message);
    engine::Routine CoShowToast(std::string message);
    void OpenConfirmPopup(const std::string& tableKey);
    void PermissionQuestSet(const std::string& permissionName, PermissionType permissionMode);
    void PermissionRequestOperate(int permissionMode, std::function<void()> onSucess = {},
                                  std::function<void()> onFailed = {});
    void CameraPermissionChecker();
    void OnClickPermissionButton();
    void OnFiveTap(engine::ui::CanvasGroup* panel);

    // The text of a table key in the stored language; none when the key or its column is missing.
    std::optional<std::string> LocalizedText(const std::string& key) const;
    // A notice of the screen's own, in the stored language, or its English fallback.
    std::string NoticeText(const ScreenTextKeys::Key& key) const;
    bool started() const { return setupDone_; }  // SetMainUI has finished

    // Before the first frame: what the screen talks to. Given ones take precedence over the search at
    // start; a null one is searched for there.
    void SetCollaborators(ICameraOperator* camera, LocalizationEventSetting* setting,
                          GoogleFirebaseDataGet* reader, AssetBundleCont* content);

    // ---- hooks ----
    void Start() override;
    void Update() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    static void SetFlags(engine::ui::CanvasGroup* group, bool state);
    static void SetButtonEnabled(engine::ui::Button* button, bool enabled);
    void ApplyARRestoreRule();
    bool PermissionGranted(const std::string& name) const;
    void SetLabel(engine::ui::Text* label, const std::string& key);
    void StopRoutine(engine::Coroutine& routine);
    void KillSequence();
    void PlayShutter();

    ICameraOperator* cameraOperator = nullptr;
    engine::Ref<engine::Object> cameraOperatorObject_;  // tells whether cameraOperator is still alive
    ILocalizeLanguage* language = nullptr;
    engine::Ref<LocalizationEventSetting> localizationSetting_;
    UtilModule::Network::IDataConnect* datacontroller = nullptr;
    engine::Ref<engine::Object> datacontrollerObject_;
    UtilModule::AssetBundle::IAssetController* assetcontroller = nullptr;
    engine::Ref<engine::Object> assetcontrollerObject_;
    IEasyARConvertObject* easyarConvertObjects = nullptr;

    int _selectedMuseumIndex = -2;
    int optionComplete1 = -2, optionComplete2 = -2;
    engine::Coroutine coButtonDelay;
    engine::Coroutine mainUIRoutine;
    engine::Coroutine _showToastRoutine;
    engine::Coroutine cameraOpenRoutine_;
    engine::tween::Sequence currentSequence;  // the running popup transition
    std::uint64_t transferToken_ = 0;
    std::vector<std::pair<engine::Object*, std::uint64_t>> captureTokens_;
    bool setupDone_ = false;

    ICameraOperator* Capture() const;
};

}  // namespace vellora
