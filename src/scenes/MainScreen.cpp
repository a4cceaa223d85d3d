/*
 * Builds the visitor's screen and the loading cover in code. BuildMainScreen makes the canvas and
 * a UIoperationConnect, then passes both to one builder per menu, which stores Refs in the
 * controller's numbered slots. Those slot numbers are the contract with the controller. Build
 * order is drawing order, so a later panel covers an earlier one, except for the camera notices,
 * which are moved to the back. Menus start transparent and sliding parts start off screen or where
 * they rest, for the controller to move. Only the AR toggle gets a listener here.
 */
#include "scenes/MainScreen.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "ar/EasyARController.h"
#include "core/Museum.h"
#include "core/Palette.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "scenes/ScreenWidgets.h"
#include "sdk/ar/session/ARSession.h"
#include "ui/LoadingSpinner.h"
#include "ui/OfflineNotice.h"
#include "ui/ScreenNotices.h"
#include "ui/ToggleEvent.h"
#include "ui/UIoperationConnect.h"

namespace vellora::scenes {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;
namespace ui = engine::ui;

using namespace palette;

using widgets::Fill;
using widgets::Label;
using widgets::Node;
using widgets::Stretched;
namespace icons = widgets::icons;

ui::Button* MakeButton(const std::string& name, GameObject* parent, Vector2 at, Vector2 size, Vector2 offset,
                       Color color, const std::string& text = {}, int textSize = 44,
                       Color textColor = kLight) {
    return widgets::Button(name, parent, at, size, offset, color, text, textSize, textColor);
}
// Builds a toggle whose mark is 24 smaller than its background, so 150 gives a mark of 126 with a
// 12 wide rim. The mark takes no raycasts, so taps reach the background.
ui::Toggle* MakeToggle(const std::string& name, GameObject* parent, Vector2 at, Vector2 size, Vector2 offset,
                       Color color, bool on) {
    auto* go = Node(name, parent, at, size, offset);
    auto* image = Fill(go, color);
    auto* check = Node("Checkmark", go, Vector2(0.5f, 0.5f), Vector2(size.x - 24, size.y - 24));
    auto* checkImage = Fill(check, kFaint);
    checkImage->raycastTarget = false;
    auto* toggle = go->AddComponent<ui::Toggle>();
    toggle->targetGraphic = Ref<ui::Graphic>(image);
    toggle->graphic = Ref<ui::Graphic>(checkImage);
    // Set silently, so building the screen doesn't count as a choice by the visitor. A caller that
    // adds a listener afterwards has to give the matching look itself.
    toggle->SetIsOnWithoutNotify(on);
    return toggle;
}
// Makes a full-size menu that is present but unseen. The object stays active, so showing it means
// changing the group's three values and not calling SetActive.
ui::CanvasGroup* Panel(const std::string& name, GameObject* parent) {
    auto* go = Stretched(name, parent);
    auto* group = go->AddComponent<ui::CanvasGroup>();
    // Hidden until the controller shows it.
    group->alpha = 0;
    // Being transparent doesn't stop a group from catching taps. Without these two lines an unseen
    // menu would block the ones beneath it.
    group->interactable = false;
    group->blocksRaycasts = false;
    return group;
}
// A full-screen background that takes taps (so they do not fall through), with the five-tap trigger.
void TapSurface(GameObject* panel, Color color) {
    Fill(panel, color);
    panel->AddComponent<ui::EventTrigger>()->Get(ui::EventTriggerType::PointerClick);
}

// A camera's shutter: two short clicks of decaying noise, 25 ms apart (made here: no sound files ship).
std::shared_ptr<engine::AudioClip> ShutterClick() {
    constexpr int kRate = 48000;
    auto clip = std::make_shared<engine::AudioClip>("Shutter", 0.12f, kRate, 1);
    // 0.12 s at 48000 samples a second is 5760 samples, all silent to begin with. A click's start
    // plus its 0.06 s must stay within that length, because the loop below writes without a bounds
    // check.
    clip->samples.assign(std::size_t(kRate * 0.12), 0.0f);
    // A fixed seed gives the same click on every run. The arithmetic is unsigned, so its overflow
    // wraps in a defined way.
    std::uint32_t noise = 0x9E3779B9u;
    for (const double start : {0.0, 0.025}) {
        for (int i = 0; i < int(kRate * 0.06); ++i) {
            noise = noise * 1664525u + 1013904223u;
            // The top 24 bits fit a float exactly. Dividing by 2^24 gives 0 up to but not
            // including 1, which is then spread over -1 to 1.
            const float white = float(noise >> 8) / float(1u << 24) * 2.0f - 1.0f;
            // Falls to about 37% every 384 samples (8 ms). At the last of the 2880 samples it is
            // near 0.0006, so the burst ends without an audible cut.
            const float envelope = std::exp(-float(i) / (kRate * 0.008f));
            // Added and not assigned: the second click starts at sample 1200 while the first runs
            // to 2879. By then the first is down to about 4%, so the sum stays near 0.63 at most
            // and doesn't clip.
            clip->samples[std::size_t(start * kRate) + std::size_t(i)] += 0.6f * white * envelope;
        }
    }
    return clip;
}

// Builds what the visitor sees while looking through the camera: top bar, links, loading bar and
// the capture controls. The bars take no raycasts, so only the controls on them catch taps.
void BuildMainMenu(UIoperationConnect& c, GameObject* canvas) {
    ui::CanvasGroup* menu = Panel("MainMenu", canvas);
    c.mainMenu = Ref(menu);
    GameObject* root = menu->gameObject();

    auto* top = Node("TopBar", root, Vector2(0.5f, 1), Vector2(1080, 220));
    Fill(top, kBar)->raycastTarget = false;
    auto* menuButton =
        MakeButton("MenuButton", top, Vector2(0, 0.5f), Vector2(150, 150), Vector2(100, 0), kAccent);
    widgets::Icon(menuButton->gameObject(), icons::kMenu, 90, kLight);
    c.mainButtons[0] = Ref(menuButton);
    // The AR toggle says its state: lit with the AR mark when on, dark with a crossed eye when off.
    ui::Toggle* arToggle =
        MakeToggle("ARToggle", top, Vector2(1, 0.5f), Vector2(150, 150), Vector2(-100, 0), kAccent, true);
    c.mainconvertButtons[0] = Ref(arToggle);
    ui::Text* arIcon = widgets::Icon(arToggle->gameObject(), icons::kArOn, 90, kLight);
    Ref<ui::Text> arIconRef(arIcon);
    Ref<ui::Image> arBack(arToggle->gameObject()->GetComponent<ui::Image>());
    // Runs only for changes that notify. Setting the toggle silently leaves the mark and colour as
    // they were, so code that does so has to update them itself. The look it was built with
    // matches the starting value, on.
    arToggle->onValueChanged += [arIconRef, arBack](bool on) {
        if (arIconRef) arIconRef->text = on ? icons::kArOn : icons::kArOff;
        if (arBack) arBack->color = on ? kAccent : kDark;
    };
    c.mainconvertButtons[1] = Ref(
        MakeToggle("CameraSwitch", top, Vector2(1, 0.5f), Vector2(150, 150), Vector2(-280, 0), kDark, false));
    widgets::Icon(c.mainconvertButtons[1]->gameObject(), icons::kSwitchCamera, 84, kLight);

    // Brand marks from FontAwesome (Debian's fonts-font-awesome), the homepage from Material Icons.
    auto* links = Node("HomePageButtons", root, Vector2(0.5f, 1), Vector2(640, 110), Vector2(-40, -290));
    // Both tables and homePageButtons share the index k, so a new order has to be made in all
    // three places.
    const char* names[4] = {"Instagram", "Facebook", "Twitter", "Homepage"};
    const char* marks[4] = {"\uF16D", "\uF09A", "\uF099", icons::kHome};
    for (int k = 0; k < 4; ++k) {
        // The links step by 176 (55, 231, 407, 583), which leaves 66 between buttons 110 wide.
        ui::Button* link = MakeButton(names[k], links, Vector2(0, 0.5f), Vector2(110, 110),
                                      Vector2(55.0f + 176.0f * k, 0), kPale);
        ui::Text* mark = widgets::Icon(link->gameObject(), marks[k], 64, kDark);
        // The first three marks are brand glyphs and need the brand font. The fourth is a Material
        // icon and keeps the font that Icon gave it.
        if (k < 3) mark->font = "FontAwesome";
        c.homePageButtons[std::size_t(k)] = Ref(link);
    }

    auto* progress = Node("LoadingProgressBar", root, Vector2(0.5f, 1), Vector2(900, 36), Vector2(0, -400));
    Fill(progress, kTrack)->raycastTarget = false;
    auto* fillArea = Stretched("Fill Area", progress);
    auto* fill = Stretched("Fill", fillArea);
    Fill(fill, kAccent)->raycastTarget = false;
    // A slider with a fill and no handle serves as the progress bar. It is made non-interactive so
    // that a finger can't drag the progress.
    auto* bar = progress->AddComponent<ui::Slider>();
    bar->fillRect = Ref(fill->GetComponent<ui::RectTransform>());
    bar->SetInteractable(false);
    c.loadingProgressBar = Ref(bar);

    auto* bottom = Node("BottomBar", root, Vector2(0.5f, 0), Vector2(1080, 420));
    Fill(bottom, kBar)->raycastTarget = false;
    // A round shutter: a white rim round a white face that darkens while pressed.
    ui::Button* shutter =
        MakeButton("CameraButton", bottom, Vector2(0.5f, 0), Vector2(220, 220), Vector2(0, 150), kClear);
    widgets::Icon(shutter->gameObject(), icons::kRing, 240, kLight, "Rim");
    // The button's own background is clear, so a press would not show on it. Pointing
    // targetGraphic at the face makes that the part that reacts. The rim is made first and
    // therefore lies under the face.
    shutter->targetGraphic =
        Ref<ui::Graphic>(widgets::Icon(shutter->gameObject(), icons::kDisc, 170, kLight, "Face"));
    c.cameraButton = Ref(shutter);
    ui::Button* album =
        MakeButton("AlbumButton", bottom, Vector2(0, 0), Vector2(150, 150), Vector2(140, 185), kDark);
    widgets::Icon(album->gameObject(), icons::kAlbum, 84, kLight);
    c.mainButtons[1] = Ref(album);
    // The labels at the two ends (a rectangle's pivot is its anchor), the switch between them.
    auto* mode = Node("CameraMode", bottom, Vector2(0.5f, 0), Vector2(520, 110), Vector2(0, 20));
    // In the 520 wide strip the labels take 0 to 180 and 340 to 520, and the switch 190 to 330, so
    // 10 stay free on either side of it. Slot 0 is photo and slot 1 is video.
    c.cameraModeLabel[0] =
        Ref(Label(Node("PhotoSide", mode, Vector2(0, 0.5f), Vector2(180, 90)), "Photo", 40, kLight));
    c.cameraModeLabel[1] =
        Ref(Label(Node("VideoSide", mode, Vector2(1, 0.5f), Vector2(180, 90)), "Video", 40, kLight));
    auto* sliderObject = Node("CameraModeSlider", mode, Vector2(0.5f, 0.5f), Vector2(140, 60));
    Fill(sliderObject, kTrack);
    auto* knobArea = Stretched("Handle Slide Area", sliderObject);
    // The slider stretches its knob over the track's height: the size adds to that.
    auto* knob = Node("Handle", knobArea, Vector2(0, 0.5f), Vector2(60, 16));
    Fill(knob, kAccent)->raycastTarget = false;
    auto* slider = sliderObject->AddComponent<ui::Slider>();
    slider->handleRect = Ref(knob->GetComponent<ui::RectTransform>());
    c.cameraModeSlider = Ref(slider);
    // The mode button covers the labels and the switch: one tap flips photo and video.
    auto* modeButton = mode->AddComponent<ui::Button>();
    Fill(mode, kHitArea);
    c.cameramodeButton = Ref(modeButton);
}

// Builds the screen shown during a recording. Its stop button has the shutter's size and place, so
// the finger that started a video finds the stop in the same spot.
void BuildRecordUI(UIoperationConnect& c, GameObject* canvas) {
    ui::CanvasGroup* record = Panel("RecordUI", canvas);
    c.recordUI = Ref(record);
    auto* stop = MakeButton("RecordStopButton", record->gameObject(), Vector2(0.5f, 0), Vector2(220, 220),
                            Vector2(0, 150), kClear);
    widgets::Icon(stop->gameObject(), icons::kRing, 240, kLight, "Rim");
    stop->targetGraphic =
        Ref<ui::Graphic>(widgets::Icon(stop->gameObject(), icons::kDisc, 170, kRecord, "Face"));
    widgets::Icon(stop->gameObject(), icons::kStop, 90, kLight, "Mark");
    // Hidden on its own as well as by the group: the button has to be activated and the group made
    // visible before it can be used.
    stop->gameObject()->SetActive(false);
    c.recordStopButton = Ref(stop);
}

// Builds the branch and language menu. Its sliding parts go into tweenUIs: 0 is the dimmed
// background, 1 this menu's panel, 3 the branch list and 4 the close button's strip. Slot 2
// belongs to the popup.
void BuildOptionMenu(UIoperationConnect& c, GameObject* canvas) {
    ui::CanvasGroup* option = Panel("OptionMenu", canvas);
    c.optionMenu = Ref(option);
    GameObject* root = option->gameObject();
    TapSurface(root, kDim);
    c.tweenUIs[0] = Ref(root->transform());

    auto* menu = Stretched("MenuPanel", root);
    Fill(menu, kPanel);
    // Starts below the screen: 1970 is the 1920 reference height plus 50, so no edge of it shows.
    menu->transform()->SetLocalPosition(Vector3(0, -1970, 0));
    c.tweenUIs[1] = Ref(menu->transform());

    auto* select = Stretched("SelectMuseum", menu);
    // A group of its own and not made by Panel, so it isn't transparent and appears together with
    // the menu around it.
    auto* selectGroup = select->AddComponent<ui::CanvasGroup>();
    c.selectMuseum = Ref(selectGroup);

    // The branch list slides in from the left to x = 1100 (its right edge), 400 up. It is made where it
    // shows, as is the close button below: a first run opens the menu without sliding them in.
    auto* regionAnchor = Node("RegionAnchor", select, Vector2(0, 0), Vector2(0, 0), Vector2(-40, 0));
    auto* region = GameObject::Create("RegionList", regionAnchor->transform());
    auto* regionRect = region->AddComponent<ui::RectTransform>();
    regionRect->Place(Vector2(0, 0), Vector2(1000, 1000), Vector2(0, 0));
    // The position below refers to the pivot, here the lower right corner. With the anchor at -40
    // that corner lands at 1060, and the 1000 wide list spans 60 to 1060 of the 1080.
    regionRect->pivot = Vector2(1, 0);
    region->transform()->SetLocalPosition(Vector3(1100, 400, 0));
    c.tweenUIs[3] = Ref(region->transform());
    auto* group = region->AddComponent<ui::ToggleGroup>();
    // No branch is chosen at first, since the toggles start off. The group has to permit that
    // state.
    group->allowSwitchOff = true;
    c.selectMuseumToggleGroup = Ref(group);
    const auto branches = Museum::Branches();
    // The index i is the branch's place in Museum::Branches(), and the button and title slots use
    // it too. The slot arrays must be at least as long as that list. Rows 120 tall at steps of 140
    // leave 20 between them.
    for (int i = 0; i < static_cast<int>(branches.size()); ++i) {
        const char* name = branches[std::size_t(i)].groupName;
        auto* toggle = MakeToggle(name, region, Vector2(0.5f, 1), Vector2(900, 120),
                                  Vector2(0, -75.0f - 140.0f * i), kOption, false);
        toggle->SetGroup(group);
        ui::Text* title = Label(toggle->gameObject(), name, 56, kWarning);
        auto* colouring = toggle->gameObject()->AddComponent<ToggleEvent>();
        colouring->m_Text = Ref(title);
        // A red that reads on the dark panel (pure red is 3.3:1 there).
        colouring->m_Col[1] = kWarning;
        c.selectMuseumButtons[std::size_t(i)] = Ref(toggle);
        c.selectMuseumOption[std::size_t(i)] = Ref(title);
    }

    // What this menu is for, at its top between the close button and the language: on a first run the
    // only way on.
    auto* heading = Node("Heading", select, Vector2(0.5f, 1), Vector2(700, 180), Vector2(40, -110));
    c.selectMuseumTitle =
        Ref(Label(Node("Title", heading, Vector2(0.5f, 1), Vector2(700, 100)), "", 56, kLight));
    c.selectMuseumHint = Ref(Label(Node("Hint", heading, Vector2(0.5f, 0), Vector2(700, 70)), "", 38, kSoft));
    // Words, not controls: taps go to what lies under them (the staff's hidden button among them).
    c.selectMuseumTitle->raycastTarget = false;
    c.selectMuseumHint->raycastTarget = false;

    // The close button slides with its strip from the right to the top left.
    auto* backAnchor = Node("BackAnchor", select, Vector2(0, 0), Vector2(0, 0), Vector2(1894, 870));
    auto* back = Node("BackButtons", backAnchor, Vector2(0.5f, 0.5f), Vector2(200, 150));
    back->transform()->SetLocalPosition(Vector3(-1794, 950, 0));
    c.tweenUIs[4] = Ref(back->transform());
    ui::Button* close =
        MakeButton("CloseButton", back, Vector2(0.5f, 0.5f), Vector2(150, 150), Vector2(0, 0), kAccent);
    widgets::Icon(close->gameObject(), icons::kClose, 90, kLight);
    // The developer screen also reads slot 0, as the way out of this menu.
    c.optionCommonButtons[0] = Ref(close);
    auto* second =
        MakeButton("SecondMenuButton", back, Vector2(0.5f, 0.5f), Vector2(150, 150), Vector2(180, 0), kDark);
    // Shown beside the close button, but taps have no effect on it.
    second->SetInteractable(false);
    c.optionCommonButtons[1] = Ref(second);

    auto* dropdownObject =
        Node("LanguageDropdown", select, Vector2(1, 1), Vector2(560, 120), Vector2(-40, -300));
    auto* dropdownImage = Fill(dropdownObject, kLight);
    auto* dropdown = dropdownObject->AddComponent<ui::Dropdown>();
    dropdown->targetGraphic = Ref<ui::Graphic>(dropdownImage);
    dropdown->captionText = Ref(Label(dropdownObject, "", 48, kDark));
    // The order is a contract: the list reports a choice as an index, so code that reads it
    // depends on these places. Each language is written in its own script so that its speakers can
    // find it.
    dropdown->options = {{"한국어", nullptr}, {"English", nullptr}, {"中文", nullptr},
                         {"ไทย", nullptr},    {"Español", nullptr}, {"日本語", nullptr}};
    dropdown->itemHeight = 110;
    // Shows English, index 1, without telling listeners, so building the menu doesn't switch the
    // language.
    dropdown->SetValueWithoutNotify(1);
    c.selectLanguage = Ref(dropdown);
}

// Builds the yes or no question asked about a chosen branch. The text starts empty, since the
// controller holds the label and can word it for the branch.
void BuildPopup(UIoperationConnect& c, GameObject* canvas) {
    ui::CanvasGroup* completion = Panel("SelectCompletionMenu", canvas);
    c.selectCompletionMenu = Ref(completion);
    GameObject* root = completion->gameObject();
    TapSurface(root, kDim);
    // Offsets move the edge at the anchor (the pivot): the question under the top, the buttons over the
    // bottom.
    auto* popup = Node("Popup", root, Vector2(0.5f, 0.5f), Vector2(900, 620));
    Fill(popup, kLight);
    // Below the screen: the popup is 620 tall, so centred on -1500 its top is at -1190, while the
    // reference screen ends at -960.
    popup->transform()->SetLocalPosition(Vector3(0, -1500, 0));
    c.tweenUIs[2] = Ref(popup->transform());
    auto* question = Node("Question", popup, Vector2(0.5f, 1), Vector2(800, 330), Vector2(0, -40));
    c.selectionCompletionQuest = Ref(Label(question, "", 54, kDark));
    auto* yes =
        MakeButton("YesButton", popup, Vector2(0.5f, 0), Vector2(360, 140), Vector2(-200, 50), kAccent);
    auto* no = MakeButton("NoButton", popup, Vector2(0.5f, 0), Vector2(360, 140), Vector2(200, 50), kDark);
    // Slot 0 is yes and slot 1 is no, for the buttons and for their labels alike.
    c.selectCompletionButtons[0] = Ref(yes);
    c.selectCompletionButtons[1] = Ref(no);
    c.selectCompletionLabel[0] = Ref(Label(yes->gameObject(), "Yes", 52, kLight));
    c.selectCompletionLabel[1] = Ref(Label(no->gameObject(), "No", 52, kLight));
}

// Builds the permission explanation. It has no tweenUIs slot: the box stands in the middle from
// the start and appears with its group. Its one button closes it, and the words are held by the
// controller so that they can change.
void BuildPermissionPanel(UIoperationConnect& c, GameObject* canvas) {
    ui::CanvasGroup* permission = Panel("PermissionSelect", canvas);
    c.permissionSelect = Ref(permission);
    GameObject* root = permission->gameObject();
    TapSurface(root, kDim);
    auto* box = Node("PermissionPanel", root, Vector2(0.5f, 0.5f), Vector2(940, 720));
    Fill(box, kLight);
    auto* quest = Node("PermissionQuest", box, Vector2(0.5f, 1), Vector2(840, 440), Vector2(0, -40));
    auto* questText = Label(quest, "", 48, kDark);
    c.permissionQuest = Ref(questText);
    auto* button = MakeButton("PermissionCloseButton", box, Vector2(0.5f, 0), Vector2(420, 140),
                              Vector2(0, 50), kAccent);
    c.permissionCloseButton = Ref(button);
    c.permissionExplainClose = Ref(Label(button->gameObject(), "OK", 52, kLight));
}

// Builds the short message to the visitor. It is switched with SetActive and not through a group,
// and it takes no taps. Standing 560 up, it clears the 420 tall bottom bar.
void BuildToast(UIoperationConnect& c, GameObject* canvas) {
    auto* toast = Node("ToastPanel", canvas, Vector2(0.5f, 0), Vector2(960, 170), Vector2(0, 560));
    auto* image = Fill(toast, kToast);
    image->raycastTarget = false;
    c.toastText = Ref(Label(toast, "", 44, kLight));
    toast->SetActive(false);
    c.toastPanel = Ref(image);
}

// Builds the notice for a lost connection. It is returned and not put in a slot, because the data
// reader shows it and not the screen's controller. Its dimmed background covers the screen and
// takes the taps.
GameObject* BuildOfflineNotice(GameObject* canvas) {
    auto* notice = Stretched("InternetLostPanel", canvas);
    Fill(notice, kDim);
    auto* box = Node("Notice", notice, Vector2(0.5f, 0.5f), Vector2(900, 400));
    Fill(box, kLight);
    notice->AddComponent<OfflineNotice>()->label = Ref(Label(box, OfflineNotice::TextFor(1), 52, kDark));
    notice->SetActive(false);
    return notice;
}

void BuildScreenNotices(UIoperationConnect& c, GameObject* canvas, sdk::ar::ARSession* session) {
    // The component sits on the canvas, which stays active, and not on the notices, which are
    // inactive until needed. It can therefore still run and show them.
    auto* notices = canvas->AddComponent<ScreenNotices>();
    notices->screen = Ref(&c);
    notices->session = Ref(session);
    // Over the camera picture, under every panel: the menus and popups still work over it.
    auto* stopped = Node("CameraStoppedNotice", canvas, Vector2(0.5f, 0.5f), Vector2(900, 260));
    Fill(stopped, kLight)->raycastTarget = false;
    notices->cameraStoppedText = Ref(Label(stopped, "", 52, kDark));
    stopped->SetActive(false);
    notices->cameraStoppedNotice = Ref(stopped);
    auto* hint = Node("FindHint", canvas, Vector2(0.5f, 0), Vector2(900, 130), Vector2(0, 470));
    Fill(hint, kHint)->raycastTarget = false;
    notices->hintText = Ref(Label(hint, "", 44, kLight));
    hint->SetActive(false);
    notices->hint = Ref(hint);
    auto* still = Node("CameraStill", canvas, Vector2(0.5f, 0.5f), Vector2(1080, 1920));
    auto* stillImage = Fill(still, kStill);
    stillImage->raycastTarget = false;
    still->SetActive(false);
    notices->cameraStill = Ref(stillImage);
    // Drawn first: the panels built after them cover them.
    stopped->transform()->SetSiblingIndex(0);
    // Each call puts its object in front of the earlier ones, so the order ends as still, hint,
    // stopped notice, and then the menus. The still picture therefore covers neither message.
    // Swapping these calls changes that.
    hint->transform()->SetSiblingIndex(0);
    still->transform()->SetSiblingIndex(0);
}

}  // namespace

// Builds the visitor's canvas and returns its controller. The notice is handed back through
// offlineNotice, which may be null. Without a session the camera notices are left out and the rest
// is built as usual.
UIoperationConnect* BuildMainScreen(EasyARController* controller, GameObject** offlineNotice,
                                    sdk::ar::ARSession* session) {
    // The developer canvas makes no event system of its own and relies on this one for its taps.
    GameObject::Create("EventSystem")->AddComponent<ui::EventSystem>();
    auto* canvas = GameObject::Create(kCanvasName);
    canvas->AddComponent<ui::RectTransform>();
    canvas->AddComponent<ui::Canvas>();
    auto* scaler = canvas->AddComponent<ui::CanvasScaler>();
    scaler->referenceResolution = Vector2(1080, 1920);
    scaler->matchWidthOrHeight = 0.5f;
    canvas->AddComponent<ui::GraphicRaycaster>();

    auto* controllerObject = GameObject::Create("UIoperationConnect");
    auto* c = controllerObject->AddComponent<UIoperationConnect>();
    auto* shutterSound = controllerObject->AddComponent<engine::AudioSource>();
    // Without this the shutter would click once as the scene starts.
    shutterSound->playOnAwake = false;
    shutterSound->clip = ShutterClick();
    c->shutterSound = Ref(shutterSound);
    c->easyARController = Ref(controller);
    BuildMainMenu(*c, canvas);
    BuildRecordUI(*c, canvas);
    BuildOptionMenu(*c, canvas);
    BuildPopup(*c, canvas);
    BuildPermissionPanel(*c, canvas);
    // After the menus, so a message shows over an open one.
    BuildToast(*c, canvas);
    if (session) BuildScreenNotices(*c, canvas, session);
    // Built last so that it covers whatever else is on this canvas.
    GameObject* notice = BuildOfflineNotice(canvas);
    if (offlineNotice) *offlineNotice = notice;
    return c;
}

// Builds the cover shown while something loads. Its order of 100 puts it over the developer canvas
// at 10 and the staff toast at 20, and its raycaster lets the dimmed cover catch taps meant for
// the screens beneath.
void BuildLoadUIAdditiveScene(engine::Scene&) {
    auto* canvas = GameObject::Create("LoadingCanvas");
    canvas->AddComponent<ui::RectTransform>();
    canvas->AddComponent<ui::Canvas>()->sortingOrder = 100;
    canvas->AddComponent<ui::CanvasScaler>()->matchWidthOrHeight = 0.5f;
    canvas->AddComponent<ui::GraphicRaycaster>();
    auto* cover = Stretched("Cover", canvas);
    Fill(cover, kDim);
    auto* spinner = Node("Spinner", cover, Vector2(0.5f, 0.5f), Vector2(180, 180));
    spinner->AddComponent<LoadingSpinner>()->Build(70, 30, kLight);
}

}  // namespace vellora::scenes
