/*
 * Assembles the start-up scene: objects without visuals first, then the canvas with its title and
 * spinner, the hidden offline notice, and last the data reader and the localization loader. The
 * reader receives the notice panel, and the panel's button calls back into the reader to check the
 * connection again. The scene loader is given the main scene as its target.
 */
#include "scenes/StartUpScene.h"

#include "cloud/GoogleFirebaseDataGet.h"
#include "core/AutoConnectionCheck.h"
#include "core/DataManager.h"
#include "core/LocalizationEventSetting.h"
#include "core/Palette.h"
#include "core/SceneLoading.h"
#include "core/SceneNames.h"
#include "core/UserSettingController.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "scenes/BootBanner.h"
#include "scenes/ScreenWidgets.h"
#include "ui/LoadingSpinner.h"
#include "ui/OfflineNotice.h"

namespace vellora::scenes {

namespace {
using engine::Color;
using engine::Vector2;
using widgets::Fill;
using widgets::Label;
using widgets::Node;
using widgets::Stretched;
using namespace palette;
}  // namespace

void BuildStartUpScene(engine::Scene&) {
    using engine::GameObject;

    GameObject::Create("Boot")->AddComponent<BootBanner>();
    GameObject::Create("DataManager")->AddComponent<DataManager>();
    GameObject::Create("UserSettingController")->AddComponent<UserSettingController>();

    // Before the reader: its first-frame connectivity check then finds the loader's callback set and the
    // minimum wait starts at once rather than at the first poll.
    auto* loading = GameObject::Create("SceneLoading")->AddComponent<SceneLoading>();
    loading->loadingSceneName = kMain;
    loading->waitSeconds = 2;

    // While the table loads: the museum's name and a spinner, never a black screen.
    auto* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    canvas->AddComponent<engine::ui::Canvas>();
    auto* scaler = canvas->AddComponent<engine::ui::CanvasScaler>();
    scaler->referenceResolution = Vector2(1080, 1920);
    // Halfway between matching the width and matching the height of the reference resolution.
    scaler->matchWidthOrHeight = 0.5f;
    canvas->AddComponent<engine::ui::GraphicRaycaster>();
    GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
    // Created before its siblings so that they draw over it.
    Fill(Stretched("Background", canvas), kInk)->raycastTarget = false;
    // Offsets count from the canvas centre, upwards. The title is 160 high at 260 and spans 180 to
    // 340; the subtitle, 80 high at 140, spans 100 to 180, so the two just touch. Changing one
    // height means moving the other.
    auto* title = Node("Title", canvas, Vector2(0.5f, 0.5f), Vector2(1000, 160), Vector2(0, 260));
    Label(title, "Vellora", 120, kLight);
    auto* subtitle = Node("Subtitle", canvas, Vector2(0.5f, 0.5f), Vector2(1000, 80), Vector2(0, 140));
    Label(subtitle, "Museum AR Guide", 48, kSoft);
    auto* spinner = Node("Spinner", canvas, Vector2(0.5f, 0.5f), Vector2(200, 200), Vector2(0, -120));
    spinner->AddComponent<LoadingSpinner>()->Build(70, 30, kAccent);

    // The notice is hidden until the reader's connectivity check finds the device offline.
    auto* notice = Stretched("InternetLostPanel", canvas);
    Fill(notice, kDim);
    auto* box = Node("Notice", notice, Vector2(0.5f, 0.5f), Vector2(900, 420));
    Fill(box, kLight);
    // Hung from the box's top edge: in the 420 high box it covers 180 to 380 from the bottom. The
    // button below covers 40 to 160, which leaves a gap of 20.
    auto* noticeText = Node("Text", box, Vector2(0.5f, 1), Vector2(820, 200), Vector2(0, -40));
    // The label starts empty and is handed to OfflineNotice.
    notice->AddComponent<OfflineNotice>()->label = engine::Ref(Label(noticeText, "", 50, kDark));
    notice->SetActive(false);
    auto* confirm = widgets::Button("ConfirmButton", box, Vector2(0.5f, 0), Vector2(300, 120), Vector2(0, 40),
                                    kAccent, "", 64, kLight);
    widgets::Icon(confirm->gameObject(), widgets::icons::kRetry, 80, kLight);
    // Added while the panel is inactive, so the button is assigned before the panel is first
    // shown.
    auto* autoCheck = notice->AddComponent<AutoConnectionCheck>();
    autoCheck->confirmButton = confirm;

    auto* reader = GameObject::Create("GoogleFirebaseDataGet")->AddComponent<GoogleFirebaseDataGet>();
    // The panel must exist by now, which is why the reader is built after the canvas.
    reader->objInternetLost = notice;
    // Holds a Ref and tests it on each press, so a press after the reader is gone does nothing.
    confirm->onClick.Add([reader = engine::Ref<GoogleFirebaseDataGet>(reader)] {
        if (reader) reader->CheckConnection();
    });

    GameObject::Create("LocalizationEventSetting")->AddComponent<LocalizationEventSetting>();
}

}  // namespace vellora::scenes
