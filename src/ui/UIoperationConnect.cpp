// UIoperationConnect: start-up, wiring, the branch menu, labels, links, the back key, the overlay and the
// progress bar. Camera controls and panels are in the two sibling files.

#include "ui/UIoperationConnect.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <string_view>

#include "ar/EasyARController.h"
#include "ar/IEasyARConvertObject.h"
#include "cloud/GoogleFirebaseDataGet.h"
#include "content/AssetBundleCont.h"
#include "core/Constants.h"
#include "core/LocalizationEventSetting.h"
#include "core/Museum.h"
#include "core/SceneNames.h"
#include "core/UserSettingController.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/json/Json.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "engine/services/Input.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "sdk/android/AndroidPlatform.h"

namespace vellora {

namespace {

using engine::Debug;

// The three characters after the first "-" of the OS description, as a decimal (a trailing space is
// allowed); 0 when they do not read as one.
int ParseApiLevel(const std::string& os) {
    // A text with "API-33 (" gives "33 ", which trims to "33" and returns 33. With "API-9 (" the
    // three characters are "9 (", which do not parse to their end, so the result is 0.
    const auto dash = os.find('-');
    if (dash == std::string::npos) return 0;
    std::string digits = os.substr(dash + 1, 3);
    while (!digits.empty() && digits.back() == ' ') digits.pop_back();
    int level = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return 0;
    return level;
}

bool IsWebLink(const std::string& url) {
    auto starts = [&](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        }
        return true;
    };
    return starts("https://") || starts("http://");
}

}  // namespace

UIoperationConnect::UIoperationConnect() {
    dicPosition = {
        {TweenUIType::MenuAlpha, {engine::Vector3(1, 1, 1), engine::Vector3(0, 0, 0)}},
        {TweenUIType::MenuMove, {engine::Vector3(0, -270, 0), engine::Vector3(0, -1970, 0)}},
        {TweenUIType::Completion, {engine::Vector3(0, 0, 0), engine::Vector3(0, -1500, 0)}},
        {TweenUIType::Region, {engine::Vector3(1100, 400, 0), engine::Vector3(-1100, 400, 0)}},
        {TweenUIType::Back, {engine::Vector3(-1794, 950, 0), engine::Vector3(-390, 950, 0)}},
    };
}

// A copy keeps the scene references and settings; collaborators, routines and state start afresh.
UIoperationConnect::UIoperationConnect(const UIoperationConnect& other)
    : MonoBehaviour(other),
      easyARController(other.easyARController),
      mainMenu(other.mainMenu),
      optionMenu(other.optionMenu),
      selectCompletionMenu(other.selectCompletionMenu),
      selectMuseum(other.selectMuseum),
      permissionSelect(other.permissionSelect),
      recordUI(other.recordUI),
      recordStopButton(other.recordStopButton),
      permissionCloseButton(other.permissionCloseButton),
      cameraButton(other.cameraButton),
      cameramodeButton(other.cameramodeButton),
      mainButtons(other.mainButtons),
      optionCommonButtons(other.optionCommonButtons),
      selectCompletionButtons(other.selectCompletionButtons),
      homePageButtons(other.homePageButtons),
      mainconvertButtons(other.mainconvertButtons),
      selectMuseumButtons(other.selectMuseumButtons),
      selectMuseumToggleGroup(other.selectMuseumToggleGroup),
      selectLanguage(other.selectLanguage),
      selectionCompletionQuest(other.selectionCompletionQuest),
      permissionQuest(other.permissionQuest),
      permissionExplainClose(other.permissionExplainClose),
      toastText(other.toastText),
      selectMuseumOption(other.selectMuseumOption),
      selectCompletionLabel(other.selectCompletionLabel),
      cameraModeLabel(other.cameraModeLabel),
      loadingProgressBar(other.loadingProgressBar),
      cameraModeSlider(other.cameraModeSlider),
      arstateIcon(other.arstateIcon),
      toastPanel(other.toastPanel),
      cameraIcons(other.cameraIcons),
      stopRecordingButtonAnimator(other.stopRecordingButtonAnimator),
      shutterSound(other.shutterSound),
      tweenUIs(other.tweenUIs),
      delayTime(other.delayTime),
      dicPosition(other.dicPosition) {}

UIoperationConnect::~UIoperationConnect() = default;

// The copy constructor leaves the clone holding the source's references. Passing them through the
// map lets the clone drive its own buttons and panels; a reference that is copied but not remapped
// here would go on acting on the source's object.
void UIoperationConnect::OnCloned(const engine::CloneMap& map) {
    for (auto* r :
         {&mainMenu, &optionMenu, &selectCompletionMenu, &selectMuseum, &permissionSelect, &recordUI}) {
        map.RemapInPlace(*r);
    }
    for (auto* r : {&recordStopButton, &permissionCloseButton, &cameraButton, &cameramodeButton})
        map.RemapInPlace(*r);
    for (auto& r : mainButtons) map.RemapInPlace(r);
    for (auto& r : optionCommonButtons) map.RemapInPlace(r);
    for (auto& r : selectCompletionButtons) map.RemapInPlace(r);
    for (auto& r : homePageButtons) map.RemapInPlace(r);
    for (auto& r : mainconvertButtons) map.RemapInPlace(r);
    for (auto& r : selectMuseumButtons) map.RemapInPlace(r);
    map.RemapInPlace(selectMuseumToggleGroup);
    map.RemapInPlace(selectLanguage);
    for (auto* r : {&selectionCompletionQuest, &permissionQuest, &permissionExplainClose, &toastText})
        map.RemapInPlace(*r);
    for (auto& r : selectMuseumOption) map.RemapInPlace(r);
    for (auto& r : selectCompletionLabel) map.RemapInPlace(r);
    for (auto& r : cameraModeLabel) map.RemapInPlace(r);
    map.RemapInPlace(selectMuseumTitle);
    map.RemapInPlace(selectMuseumHint);
    map.RemapInPlace(loadingProgressBar);
    map.RemapInPlace(cameraModeSlider);
    map.RemapInPlace(toastPanel);
    for (auto& r : cameraIcons) map.RemapInPlace(r);
    map.RemapInPlace(stopRecordingButtonAnimator);
    map.RemapInPlace(shutterSound);
    for (auto& r : tweenUIs) map.RemapInPlace(r);
    map.RemapInPlace(easyARController);
}

// ---- museum index ----

void UIoperationConnect::SetSelectedMuseumIndex(int value) {
    // Taps and code both arrive here through the toggles' onValueChanged. isOptionOperate is the
    // gate between them: code that moves the mark itself closes it first, as OnSelectionNo does,
    // so that no question is asked.
    if (!isOptionOperate) return;
    if (const MuseumBranch* branch = Museum::Branch(value)) OpenConfirmPopup(branch->confirmKey);
    // This is only the branch asked about; it becomes the visitor's branch when OnSelectionYes
    // applies it. A value without a branch opens no popup but is still kept.
    _selectedMuseumIndex = value;
}

void UIoperationConnect::SetOptionCompletion(std::pair<int, int> value) {
    optionComplete1 = value.first;
    optionComplete2 = value.second;
    // While the object is inactive the pair is stored, but the links of its country are not
    // fetched.
    if (gameObject()->activeInHierarchy()) StartCoroutine(GetHomepageLink());
}

std::pair<int, int> UIoperationConnect::TransferMuseumIndexToCountryRegion(int museumIndex) {
    const MuseumBranch* branch = Museum::Branch(museumIndex);
    // An index without a branch, -1 for example, is treated as branch 0, so the table has to hold
    // at least one branch.
    if (!branch) branch = Museum::Branch(0);
    return {branch->country, branch->region};
}

int UIoperationConnect::TransferCountryRegionToMuseumIndex(std::pair<int, int> countryRegion) {
    const auto [country, region] = countryRegion;
    // The pair (-1, -1) stands for no choice and stays -1, which matches no toggle when the menu
    // marks the current branch.
    if (country == -1 && region == -1) return -1;
    // The branch of that pair; else the country's first branch (a region the table does not know); else 0.
    const auto branches = Museum::Branches();
    for (std::size_t i = 0; i < branches.size(); ++i) {
        if (branches[i].country == country && branches[i].region == region) return static_cast<int>(i);
    }
    // With the branches (0,0), (0,1) and (1,0), the pair (1,5) finds no exact match above and
    // gives index 2 here; the pair (7,0) falls through to 0.
    for (std::size_t i = 0; i < branches.size(); ++i) {
        if (branches[i].country == country) return static_cast<int>(i);
    }
    return 0;
}

int UIoperationConnect::GetMuseumButtonIndex(const engine::ui::Toggle* selectedMuseumButton) const {
    for (std::size_t i = 0; i < selectMuseumButtons.size(); ++i) {
        // The second test keeps a null argument from matching an empty slot. A toggle that is not
        // found gives 0, which callers cannot tell from the first branch except by the log line.
        if (selectMuseumButtons[i].get() == selectedMuseumButton && selectedMuseumButton)
            return static_cast<int>(i);
    }
    Debug::Log("Can't Find Button Index");
    return 0;
}

// ---- helpers ----

ICameraOperator* UIoperationConnect::Capture() const {
    // The interface pointer itself cannot show whether its object still exists, so the Ref to the
    // same object is tested first. Callers go through here and check for null instead of using
    // cameraOperator directly.
    return cameraOperatorObject_ ? cameraOperator : nullptr;
}

void UIoperationConnect::SetFlags(engine::ui::CanvasGroup* group, bool state) {
    if (!group) return;
    group->interactable = state;
    group->blocksRaycasts = state;
}

void UIoperationConnect::SetButtonEnabled(engine::ui::Button* button, bool enabled) {
    if (!button) return;
    button->SetInteractable(enabled);
    // Disabling hides the button as well as blocking it: its own image and the graphics of its
    // direct children are switched with it. Graphics nested deeper are not reached.
    if (auto* image = button->gameObject()->GetComponent<engine::ui::Image>()) image->SetEnabled(enabled);
    // Its icon too (a glyph on this screen, not part of the button's image).
    engine::Transform* t = button->transform();
    for (int i = 0; i < t->childCount(); ++i) {
        if (auto* icon = t->GetChild(i)->gameObject()->GetComponent<engine::ui::Graphic>())
            icon->SetEnabled(enabled);
    }
}

// The AR toggle holds what the visitor wants, while the menus switch AR off for their own reasons.
// This brings AR back after them if the toggle is still on; it does not switch AR off, so it can
// be called at any point where a menu closes.
void UIoperationConnect::ApplyARRestoreRule() {
    if (!easyARController) return;
    engine::ui::Toggle* arToggle = mainconvertButtons[0].get();
    if (!easyARController->IsAROn() && arToggle && arToggle->isOn()) easyARController->SetIsAROn(true);
}

std::optional<std::string> UIoperationConnect::LocalizedText(const std::string& key) const {
    // No text is given before the table has loaded, for an unknown key, or for a row too short for
    // the language. SetLabel then keeps the old label and NoticeText uses its English fallback.
    if (!language || !language->LoadedCompleted()) return std::nullopt;
    const auto& table = language->LocalizationTable();
    auto row = table.find(key);
    if (row == table.end()) return std::nullopt;
    // The language number is used directly as the column, so LanguageType and the table's columns
    // must keep the same order.
    const auto column = static_cast<std::size_t>(UserSettingController::Instance()->Language());
    if (column >= row->second.size()) return std::nullopt;
    return row->second[column];
}

std::string UIoperationConnect::NoticeText(const ScreenTextKeys::Key& key) const {
    return LocalizedText(key.key).value_or(key.fallback);
}

void UIoperationConnect::SetLabel(engine::ui::Text* label, const std::string& key) {
    if (!label) return;
    // A missing key or column leaves the label as it was.
    if (auto text = LocalizedText(key)) label->text = *text;
}

// Only a running routine is stopped, and the handle is emptied afterwards, so a second call in a
// row does nothing.
void UIoperationConnect::StopRoutine(engine::Coroutine& routine) {
    if (routine.isRunning()) StopCoroutine(routine);
    routine = engine::Coroutine();
}

bool UIoperationConnect::PermissionGranted(const std::string& name) const {
    return sdk::android::AndroidPlatform::HasUserAuthorizedPermission(name);
}

// ---- start-up ----

void UIoperationConnect::SetCollaborators(ICameraOperator* camera, LocalizationEventSetting* setting,
                                          GoogleFirebaseDataGet* reader, AssetBundleCont* content) {
    // Collaborators are held twice: a plain pointer for the calls and a Ref to the same object
    // that tells whether the pointer may still be used. Both must change together, which is why
    // Start also goes through this method instead of setting the fields.
    cameraOperator = camera;
    // An operator that is not also an engine::Object leaves this Ref empty, and Capture() then
    // gives null although cameraOperator is set.
    cameraOperatorObject_ = engine::Ref<engine::Object>(dynamic_cast<engine::Object*>(camera));
    localizationSetting_ = engine::Ref(setting);
    language = setting;
    datacontroller = reader;
    datacontrollerObject_ = engine::Ref<engine::Object>(reader);
    assetcontroller = content;
    assetcontrollerObject_ = engine::Ref<engine::Object>(content);
}

void UIoperationConnect::Start() {
    engine::tween::Init();
    // AR stays off while the start-up waits for the table. ApplyARRestoreRule, at the end of
    // SetMainMenuUGUI, turns it on if the AR toggle is on.
    if (easyARController) easyARController->SetIsAROn(false);
    auto& player = engine::Player::Current();
    // A collaborator handed over before Start is kept; only an empty place is filled by searching
    // the scene.
    SetCollaborators(cameraOperatorObject_ ? cameraOperator : player.FindObjectOfType<ICameraOperator>(true),
                     localizationSetting_ ? localizationSetting_.get()
                                          : player.FindObjectOfType<LocalizationEventSetting>(true),
                     datacontrollerObject_ ? dynamic_cast<GoogleFirebaseDataGet*>(datacontrollerObject_.get())
                                           : player.FindObjectOfType<GoogleFirebaseDataGet>(true),
                     assetcontrollerObject_ ? dynamic_cast<AssetBundleCont*>(assetcontrollerObject_.get())
                                            : player.FindObjectOfType<AssetBundleCont>(true));
    easyarConvertObjects = easyARController.get();
    StartCoroutine("SetMainUI", SetMainUI());
    sdkVersion = ParseApiLevel(sdk::android::AndroidPlatform::OperatingSystem());
    Debug::Log("AOS 버전 " + std::to_string(sdkVersion));
    requestedNumber = 0;
}

engine::Routine UIoperationConnect::SetMainUI() {
    Debug::Log("로딩 UI 변경");
    if (localizationSetting_) localizationSetting_->Initialize();
    engine::WaitUntil tableLoaded{
        [this] { return language && localizationSetting_ && language->LoadedCompleted(); }};
    // While there is no localization setting, or its table has not loaded, the routine stays here.
    // No control is wired yet, and the back key does nothing because setupDone_ is still false.
    co_await tableLoaded;
    Debug::Log("language테이블 확인 :" + std::to_string(language->LocalizationTable().size()));
    SetMainMenuUGUI();
    UserSettingController* settings = UserSettingController::Instance();
    // The handlers are attached by now, and the stored pair must be in place before the next step,
    // which derives the region index from OptionCompletion().
    SetOptionCompletion(settings->Museum());
    if (easyarConvertObjects)
        easyarConvertObjects->SetRegionIndex(TransferCountryRegionToMuseumIndex(OptionCompletion()));
    co_await engine::WaitForEndOfFrame{};

    const int storedLanguage = static_cast<int>(settings->Language());
    // The handler attached in SetMainMenuUGUI would write the language back to the settings and
    // relabel the screen; SetUIText does the labels once, further down.
    if (selectLanguage) selectLanguage->SetValueWithoutNotify(storedLanguage);
    // A negative country means that no branch has been stored. The menu then opens with its common
    // buttons off, the close button among them, so that it is not left without a choice.
    if (settings->Museum().first < 0) {
        for (auto& b : optionCommonButtons) SetButtonEnabled(b.get(), false);
        for (auto& t : selectMuseumButtons) {
            if (t) t->SetIsOn(false);
        }
        if (optionMenu) {
            optionMenu->alpha = 1;
            SetFlags(optionMenu.get(), true);
        }
        // Set after the toggles have been cleared, so from here on a toggle going on counts as a
        // choice.
        isOptionOperate = true;
        SetCanvasGroupState(mainMenu.get(), false, false);
        SetCanvasGroupState(optionMenu.get(), true, false);
        SetCanvasGroupState(recordUI.get(), true, true);
        Debug::Log("최초");
    } else {
        const int i = TransferCountryRegionToMuseumIndex(OptionCompletion());
        if (i >= 0 && i < 7) {
            if (auto& t = selectMuseumButtons[std::size_t(i)]) t->SetIsOn(true);
            if (auto& title = selectMuseumOption[std::size_t(i)]) title->color = engine::Color(1, 1, 1, 1);
        }
        SetCanvasGroupState(selectMuseum.get(), true, false);
        SetCanvasGroupState(selectCompletionMenu.get(), false, true);
        SetCanvasGroupState(recordUI.get(), true, true);
        SetButtonEnabled(optionCommonButtons[1].get(), false);
        SetButtonEnabled(optionCommonButtons[0].get(), true);
        SetCanvasGroupState(mainMenu.get(), true, false);
        SetCanvasGroupState(recordUI.get(), true, false);
        Debug::Log("최초 아님");
        // With a stored branch the camera check comes at once. After a choice in the menu,
        // ShowAdditiveLoadingUI makes it when the overlay has gone.
        CameraPermissionChecker();
        ApplyARRestoreRule();
    }
    SetUIText(storedLanguage);
    co_await engine::WaitForSeconds{0.1};
    if (easyARController) easyARController->SetEnabled(true);
    // From now on Update accepts the back key; earlier, a press could have opened the exit
    // question over a screen that was still being set up.
    setupDone_ = true;
    Debug::Log("UI 설정 완료");
}

// Attaches the handlers to the controls and collaborators. Each += or Add puts in one more
// handler, so a second call would make one tap act twice. SetMainUI calls this after the table has
// loaded, when the collaborators have been looked up.
void UIoperationConnect::SetMainMenuUGUI() {
    using engine::Ref;
    // The handlers hold this Ref instead of a bare pointer and test it first, because a button or
    // collaborator may still call them after this component has gone.
    Ref<UIoperationConnect> self(this);
    if (loadingProgressBar) loadingProgressBar->gameObject()->SetActive(false);
    if (cameraModeSlider) cameraModeSlider->SetWholeNumbers(true);

    // A button left empty in the scene is skipped when wiring, so the lines below need no test of
    // their own.
    auto click = [&](const ButtonRef& button, auto handler) {
        if (!button) return;
        button->onClick += [self, handler] {
            if (self) handler(*self);
        };
    };
    click(cameramodeButton, [](UIoperationConnect& ui) { ui.OnClickCameraModeButton(); });
    if (cameraModeSlider) {
        cameraModeSlider->onValueChanged += [self](float v) {
            if (self) self->OnChangeCameraModeSliderValue(v);
        };
    }
    click(cameraButton, [](UIoperationConnect& ui) { ui.OnClickCameraButton(); });
    click(recordStopButton, [](UIoperationConnect& ui) { ui.OnClickRecordStop(); });
    // The operator can outlive this screen, so the token of each listener is kept and OnDestroy
    // hands it back.
    if (ICameraOperator* capture = Capture()) {
        auto* owner = dynamic_cast<engine::Object*>(capture);
        captureTokens_.emplace_back(owner, capture->SaveCompleted().Add([self] {
            if (self) self->OnSaveVideoComplete();
        }));
        captureTokens_.emplace_back(owner, capture->SaveFailed().Add([self](eToastErrorType e) {
            if (self) self->OnSaveVideoFailed(e);
        }));
        captureTokens_.emplace_back(owner, capture->SaveStart().Add([self] {
            if (self) self->OnRecordVideoStart();
        }));
        captureTokens_.emplace_back(owner, capture->RecordingCancel().Add([self] {
            if (self) self->OnRecordCancel();
        }));
    }
    if (assetcontrollerObject_) {
        transferToken_ = assetcontroller->AddTransferUIShow([self](float progress) {
            if (self) self->ShowAssetLoadProgressBar(progress);
        });
    }
    click(mainButtons[0], [](UIoperationConnect& ui) { ui.OpenSelectMuseumView(); });
    click(mainButtons[1], [](UIoperationConnect& ui) { ui.OpenAlbum(); });
    // Slot 0 is the AR toggle, the one ApplyARRestoreRule reads; slot 1 switches the camera.
    // Exchanging them in the scene would make the restore rule follow the wrong control.
    if (auto& ar = mainconvertButtons[0]) {
        ar->onValueChanged += [self](bool on) {
            if (self) self->ARContentToggle(on);
        };
    }
    if (auto& sw = mainconvertButtons[1]) {
        sw->onValueChanged += [self](bool on) {
            if (self) self->ChangeCamera(on);
        };
    }
    click(optionCommonButtons[0], [](UIoperationConnect& ui) { ui.CloseSelectMuseumView(); });
    for (std::size_t i = 0; i < selectMuseumButtons.size(); ++i) {
        auto& toggle = selectMuseumButtons[i];
        if (!toggle) continue;
        Ref<engine::ui::Toggle> which = toggle;
        toggle->onValueChanged += [self, which](bool on) {
            // Only going on counts as a choice, since the toggle that loses the mark reports a
            // change as well. The index is looked up at that moment from the toggle itself.
            if (self && on) self->SetSelectedMuseumIndex(self->GetMuseumButtonIndex(which.get()));
        };
    }
    click(selectCompletionButtons[0], [](UIoperationConnect& ui) { ui.OnSelectionYes(); });
    click(selectCompletionButtons[1], [](UIoperationConnect& ui) { ui.OnSelectionNo(); });
    if (selectLanguage) {
        selectLanguage->onValueChanged += [self](int index) {
            if (!self) return;
            // The setting must be stored before the labels are rewritten: LocalizedText takes its
            // column from the stored language, and SetUIText only logs the number it is given.
            UserSettingController::Instance()->SetLanguage(static_cast<LanguageType>(index));
            self->SetUIText(index);
        };
    }
    for (std::size_t k = 0; k < homePageButtons.size(); ++k) {
        static constexpr const char* kKeys[4] = {Constants::Homepage::instagram,
                                                 Constants::Homepage::facebook, Constants::Homepage::twitter,
                                                 Constants::Homepage::origin};
        // Button k opens the link stored under kKeys[k], so the buttons must stand in this order
        // and be no more than four. The link itself is looked up at the tap, because
        // GetHomepageLink can replace the map at a later time.
        const std::string key = kKeys[k];
        click(homePageButtons[k], [key](UIoperationConnect& ui) {
            auto it = ui.homepageLink.find(key);
            if (it == ui.homepageLink.end()) return;
            // The links come from the cloud: only web pages reach the desktop's opener.
            if (!IsWebLink(it->second)) {
                Debug::LogWarning("[UIoperationConnect] refused link " + key + ": not an http(s) address");
                return;
            }
            engine::Application::OpenURL(it->second);
        });
    }
    click(permissionCloseButton, [](UIoperationConnect& ui) { ui.OnClickPermissionButton(); });
    for (const CanvasGroupRef& panel : {optionMenu, permissionSelect, selectCompletionMenu}) {
        if (!panel) continue;
        auto* trigger = panel->gameObject()->GetComponent<engine::ui::EventTrigger>();
        // A panel without a trigger, or with an empty trigger list, is passed over; otherwise the
        // first entry of the list gets the tap handler.
        if (!trigger || trigger->triggers.empty()) continue;
        Ref<engine::ui::CanvasGroup> which = panel;
        trigger->triggers.front().callback += [self, which] {
            if (self && which) self->OnFiveTap(which.get());
        };
    }
    // The AR SDK is set up with the scene's session; nothing more to initialise here.
    ApplyARRestoreRule();
}

// ---- the branch menu ----

void UIoperationConnect::OpenSelectMuseumView() {
    // AR is off while the menu is up. CloseSelectMuseumView or the callback in OnSelectionYes
    // brings it back through ApplyARRestoreRule.
    if (easyARController) easyARController->SetIsAROn(false);
    // OptionCompletion() holds the confirmed branch, not the last one tapped, so a choice answered
    // with No is not marked here.
    const int current = TransferCountryRegionToMuseumIndex(OptionCompletion());
    for (std::size_t i = 0; i < selectMuseumButtons.size(); ++i) {
        if (auto& t = selectMuseumButtons[i]) t->SetIsOn(static_cast<int>(i) == current);
    }
    SetCanvasGroupState(selectCompletionMenu.get(), false, true);
    SetCanvasGroupState(selectMuseum.get(), true, false);
    if (selectMuseum) {
        selectMuseum->alpha = 1;
        SetFlags(selectMuseum.get(), true);
    }
    SetCanvasGroupState(optionMenu.get(), true, false);
    SetButtonEnabled(optionCommonButtons[1].get(), false);
    SetButtonEnabled(optionCommonButtons[0].get(), true);
    isOptionOperate = true;
    Debug::Log("옵션 메뉴 호출");
}

void UIoperationConnect::CloseSelectMuseumView() {
    isOptionOperate = false;
    SetCanvasGroupState(optionMenu.get(), false, false);
    if (selectMuseum) {
        selectMuseum->alpha = 1;
        SetFlags(selectMuseum.get(), true);
    }
    ApplyARRestoreRule();
}

void UIoperationConnect::OnSelectionYes() {
    // The same popup asks both about leaving the app and about a new branch, and permissionMode
    // tells which question is up. It has to be tested before anything of the branch change is
    // done.
    if (permissionMode == static_cast<int>(PermissionType::Exit)) {
        engine::Application::Quit(0);
        return;
    }
    engine::Ref<UIoperationConnect> self(this);
    // The branch change sits in the callback passed to SetCanvasGroupState, which therefore holds
    // a Ref in case the screen has gone by the time it runs.
    SetCanvasGroupState(selectCompletionMenu.get(), false, false, [self] {
        if (!self) return;
        UIoperationConnect& ui = *self;
        if (ui.gameObject()->activeInHierarchy())
            ui.StartCoroutine("ShowAdditiveLoadingUI", ui.ShowAdditiveLoadingUI());
        // This must come before SetMuseum, which saves what OptionCompletion() gives; the other
        // way round the previous branch would be saved. It also starts the fetch of the new
        // country's links.
        ui.SetOptionCompletion(TransferMuseumIndexToCountryRegion(ui.SelectedMuseumIndex()));
        if (ui.easyarConvertObjects) ui.easyarConvertObjects->SetRegionIndex(ui.SelectedMuseumIndex());
        UserSettingController::Instance()->SetMuseum(ui.OptionCompletion());
        ui.ApplyARRestoreRule();
    });
    SetCanvasGroupState(optionMenu.get(), false, false);
    SetCanvasGroupState(mainMenu.get(), true, false);
    SetCanvasGroupState(recordUI.get(), true, false);
}

void UIoperationConnect::OnSelectionNo() {
    // If the exit mode stayed set, Yes to the next branch question would quit the app.
    if (permissionMode == static_cast<int>(PermissionType::Exit)) permissionMode = 0;
    // Both loops run with the gate closed, so moving the mark from the refused branch back to the
    // current one does not open the question again.
    isOptionOperate = false;
    for (auto& t : selectMuseumButtons) {
        if (t) t->SetIsOn(false);
    }
    const int current = TransferCountryRegionToMuseumIndex(OptionCompletion());
    for (std::size_t i = 0; i < selectMuseumButtons.size(); ++i) {
        if (auto& t = selectMuseumButtons[i]) t->SetIsOn(static_cast<int>(i) == current);
    }
    isOptionOperate = true;
    SetCanvasGroupState(selectCompletionMenu.get(), false, false);
    Debug::Log("선택 취소");
}

// ---- labels and links ----

void UIoperationConnect::SetUIText(int localIndex) {
    Debug::Log("언어 숫자 인덱스 " + std::to_string(localIndex));
    const auto branches = Museum::Branches();
    // The loop ends at the shorter of the two lists, so a branch without a label, or a label
    // without a branch, is left alone.
    for (std::size_t i = 0; i < branches.size() && i < selectMuseumOption.size(); ++i)
        SetLabel(selectMuseumOption[i].get(), branches[i].titleKey);
    SetLabel(selectCompletionLabel[0].get(), "YES_BUTTON");
    SetLabel(selectCompletionLabel[1].get(), "NO_BUTTON");
    SetLabel(permissionExplainClose.get(), "CONFIRM_BUTTON");
    SetLabel(cameraModeLabel[0].get(), Constants::LanguageKey::photo_button);
    SetLabel(cameraModeLabel[1].get(), Constants::LanguageKey::video_button);
    // Unlike the labels above, these two get a text even when the table lacks their key, because
    // NoticeText falls back to English.
    if (selectMuseumTitle) selectMuseumTitle->text = NoticeText(ScreenTextKeys::kChooseBranchTitle);
    if (selectMuseumHint) selectMuseumHint->text = NoticeText(ScreenTextKeys::kChooseBranchHint);
}

engine::Routine UIoperationConnect::GetHomepageLink() {
    if (!datacontrollerObject_) co_return;
    UtilModule::Network::IGetHome* home = datacontroller;
    // Before a branch has been chosen the country is negative, and the links of country 0 are
    // read.
    const int index = optionComplete1 < 0 ? 0 : optionComplete1;
    engine::Task<engine::Result<std::optional<std::string>>> task = home->GetHomepageLink(index);
    while (!task.IsCompleted()) co_await engine::NextFrame{};
    // A failed or absent record keeps the links there were.
    if (task.IsFaulted()) co_return;
    const engine::Result<std::optional<std::string>>& read = task.Result();
    if (!read) {
        Debug::LogWarning("[UIoperationConnect] homepage links not read: " + read.error.message);
        co_return;
    }
    const std::optional<std::string>& text = *read;
    if (!text) co_return;
    try {
        const engine::Json json = engine::Json::parse(*text);
        if (!json.is_object()) co_return;
        // The links are gathered here and replace the old ones only after the whole text has been
        // parsed, so a broken record changes nothing. Values that are not strings are dropped: of
        // {"a": "x", "b": 5} only "a" stays, and an empty object clears the links.
        std::map<std::string, std::string> links;
        for (auto it = json.begin(); it != json.end(); ++it) {
            if (it.value().is_string()) links[it.key()] = it.value().get<std::string>();
        }
        homepageLink = std::move(links);
    } catch (const std::exception& e) {
        Debug::LogWarning(std::string("[UIoperationConnect] homepage links unreadable: ") + e.what());
    }
}

// ---- back key, overlay, progress ----

void UIoperationConnect::Update() {
    // Once per press: a held key would repeat the action every frame, and a press released within one
    // frame is still a press.
    if (!setupDone_ || !engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
    ICameraOperator* capture = Capture();
    // A capture in this state takes the whole press: it is ended, the main menu comes back, and
    // neither the permission panel nor the exit question is looked at.
    if (capture && capture->IsSave()) {
        capture->SetIsSave(false);
        StopRecordButtonEnable(false);
        SetCanvasGroupState(mainMenu.get(), true, false);
        return;
    }
    const bool permissionVisible = permissionSelect && permissionSelect->alpha != 0;
    // Modes 1 to 3 are the storage, photo and microphone questions, and back does what the panel's
    // close button does. Mode 0 is left out: it is the camera question, but also the value
    // OnSelectionNo resets to.
    if (permissionMode >= 1 && permissionMode <= 3 && permissionVisible) OnClickPermissionButton();
    // With the exit question already up, another press is ignored: it neither quits nor opens the
    // popup a second time.
    if (permissionMode == static_cast<int>(PermissionType::Exit) && selectCompletionMenu &&
        selectCompletionMenu->alpha != 0) {
        return;
    }
    const bool optionHidden = !optionMenu || optionMenu->alpha == 0;
    // Read again rather than taken from permissionVisible, since OnClickPermissionButton may have
    // run in between. A panel that is missing counts as hidden.
    const bool permissionHidden = !permissionSelect || permissionSelect->alpha == 0;
    if (optionHidden && permissionHidden) {
        // The mode goes with the popup: without it OnSelectionYes would take the answer for a
        // branch choice. With the branch menu open this point is not reached, so back does nothing
        // there.
        permissionMode = static_cast<int>(PermissionType::Exit);
        OpenConfirmPopup(Constants::LanguageKey::exit_popup);
    }
}

engine::Routine UIoperationConnect::ShowAdditiveLoadingUI() {
    // Named, not temporaries of the co_await: GCC 12 may destroy such temporaries twice.
    engine::AsyncOperationHandle load =
        engine::SceneManager::LoadSceneAsync(scenes::kLoadUIAdditive, engine::LoadSceneMode::Additive);
    co_await load;
    // The overlay stays for two seconds after it has loaded. This is a fixed time, not a wait for
    // the branch's content, whose progress is shown by ShowAssetLoadProgressBar.
    co_await engine::WaitForSeconds{2};
    engine::AsyncOperationHandle unload = engine::SceneManager::UnloadSceneAsync(scenes::kLoadUIAdditive);
    co_await unload;
    // The main menu is given input again only after the overlay has been unloaded.
    SetFlags(mainMenu.get(), true);
    CameraPermissionChecker();
}

void UIoperationConnect::ShowAssetLoadProgressBar(float progress) {
    engine::ui::Slider* bar = loadingProgressBar.get();
    if (!bar) return;
    // The bar is hidden from 0.9 on, not at 1: 0.89 still shows it and 0.9 does not. A later load
    // that starts from a low value brings it back.
    bar->gameObject()->SetActive(progress < 0.9f);
    bar->SetValue(progress);
}

void UIoperationConnect::OnDestroy() {
    // The content object may be destroyed before this screen, so its Ref is tested before the
    // callback is taken back.
    if (assetcontrollerObject_ && transferToken_) assetcontroller->RemoveTransferUIShow(transferToken_);
    // Capture() gives null when the operator has gone, and then there is nothing to detach from.
    // The button and toggle handlers are not removed here; they rely on the Ref they test.
    if (ICameraOperator* capture = Capture()) {
        for (auto& [owner, token] : captureTokens_) {
            capture->SaveCompleted().Remove(token);
            capture->SaveFailed().Remove(token);
            capture->SaveStart().Remove(token);
            capture->RecordingCancel().Remove(token);
        }
    }
}

}  // namespace vellora
