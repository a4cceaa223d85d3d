/*
 * Builds the staff's editing screen in code and wires its buttons to the editor.
 * BuildDevelopScreen makes the editor first; the builders then fill its fields or return a piece
 * for it to store. The order matters, since the inspector needs the hierarchy and the controls
 * need the upload popup they open. Callbacks hold a Ref and test it before use, so a tap after the
 * target is gone does nothing. Layout numbers are in units of a 1080 x 1920 reference screen, and
 * an offset moves the edge or corner that the anchor names.
 */
#include "scenes/DevelopScreen.h"

#include <cstdio>

#include "core/Palette.h"
#include "devmode/DevelopLogEnableButton.h"
#include "devmode/DevelopModeActiveButton.h"
#include "devmode/DevelopModeController.h"
#include "devmode/DevelopToastMsg.h"
#include "devmode/PasswordPanelController.h"
#include "devmode/RuntimeHierarchy.h"
#include "devmode/RuntimeInspector.h"
#include "devmode/UploadPopupController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "scenes/ScreenWidgets.h"
#include "ui/UIoperationConnect.h"

namespace vellora::scenes {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Ref;
using engine::Vector2;
namespace ui = engine::ui;

using namespace palette;
const Color kAccent = kStaffAccent;

using widgets::Fill;
using widgets::Node;
using widgets::Stretched;

ui::Text* Label(GameObject* parent, const std::string& text, int size, Color color = kLight,
                ui::TextAnchor align = ui::TextAnchor::MiddleCenter) {
    return widgets::Label(parent, text, size, color, align);
}
// Takes the text before the colour, while widgets::Button takes the colour first: keep the two
// orders apart when editing a call. Button text is kLight throughout this screen.
ui::Button* MakeButton(const std::string& name, GameObject* parent, Vector2 at, Vector2 size, Vector2 offset,
                       const std::string& text, Color color = kButton, int textSize = 40) {
    return widgets::Button(name, parent, at, size, offset, color, text, textSize, kLight);
}
// The number a slider stands at, beside it. Read every frame: the editor takes the sliders' listeners
// away while it sets them.
class SliderValueLabel : public engine::MonoBehaviour {
public:
    Ref<ui::Slider> slider;
    Ref<ui::Text> label;
    void Update() override {
        // Either part may be unset or gone; the label then keeps its last text.
        if (!slider || !label) return;
        // Two decimals, so 1.5 reads "1.50". snprintf cuts anything longer than 31 characters and
        // still ends the string, so an extreme value can't overrun the buffer.
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(slider->value()));
        label->text = text;
    }
};

// One slider: the bar with its fill and handle, right of the axis labels, its value at its right.
Ref<ui::Slider> MakeSlider(const std::string& name, GameObject* parent, float y) {
    // The bar's right edge stands 210 left of the parent's, so in the 1080 wide slider area it
    // spans 170 to 870. The axis labels end at 140, which leaves 30 between them.
    auto* bar = Node(name, parent, Vector2(1, 1), Vector2(700, 40), Vector2(-210, y));
    Fill(bar, kFaint);
    auto* fill = Stretched("Fill", Stretched("Fill Area", bar));
    // The fill and the handle take no raycasts, so a touch on them lands on the bar, where the
    // Slider component sits.
    Fill(fill, kAccent)->raycastTarget = false;
    // The slider stretches its handle over the bar's height: the size adds to that.
    auto* handle = Node("Handle", Stretched("Handle Slide Area", bar), Vector2(0, 0.5f), Vector2(60, 24));
    Fill(handle, kLight)->raycastTarget = false;
    auto* slider = bar->AddComponent<ui::Slider>();
    slider->fillRect = Ref(fill->GetComponent<ui::RectTransform>());
    slider->handleRect = Ref(handle->GetComponent<ui::RectTransform>());
    // A child of the bar, so it shows and hides with its slider.
    auto* value = Node("Value", bar, Vector2(1, 0.5f), Vector2(170, 70), Vector2(190, 0));
    auto* shown = value->AddComponent<SliderValueLabel>();
    shown->slider = Ref(slider);
    shown->label = Ref(Label(value, "", 38, kLight, ui::TextAnchor::MiddleRight));
    // Run once by hand so that the label has its number before the first frame's update.
    shown->Update();
    return Ref(slider);
}

// Builds the access code panel over the whole canvas and gives it to the editor. OK passes the
// typed text on through PasswordCheck; Close only hides the panel. The code is copied into the
// controller and put into no label or object name.
void BuildPasswordPanel(DevelopModeController& editor, GameObject* canvas, const std::string& accessCode) {
    auto* panel = Stretched("PasswordPanel", canvas);
    Fill(panel, kDim);
    auto* box = Node("Box", panel, Vector2(0.5f, 0.5f), Vector2(900, 640));
    Fill(box, kPanel);
    Label(Node("Title", box, Vector2(0.5f, 1), Vector2(800, 110), Vector2(0, -80)), "Developer Mode", 52);
    auto* input = Node("PasswordInput", box, Vector2(0.5f, 1), Vector2(640, 120), Vector2(0, -200));
    auto* inputImage = Fill(input, kLight);
    auto* field = input->AddComponent<ui::InputField>();
    field->targetGraphic = Ref<ui::Graphic>(inputImage);
    field->textComponent = Ref(Label(input, "", 56, kDark));
    // The field takes 16 characters at most, so the configured access code has to fit in that.
    field->characterLimit = 16;
    field->inputType = ui::InputField::InputType::Password;
    field->asteriskChar = '*';
    // Starts empty and keeps its own line under the input, so a message can appear without moving
    // the buttons.
    auto* error = Label(Node("ErrorMessage", box, Vector2(0.5f, 1), Vector2(800, 60), Vector2(0, -340)), "",
                        40, kWarning);
    auto* controller = panel->AddComponent<PasswordPanelController>();
    controller->passwordInputField = Ref(field);
    controller->passwordErrorMessage = Ref(error);
    controller->accessCode = accessCode;
    controller->editor = Ref(&editor);
    Ref<PasswordPanelController> check(controller);
    auto* confirm = MakeButton("ConfirmButton", box, Vector2(0.5f, 0), Vector2(340, 130), Vector2(-190, 60),
                               "OK", kAccent);
    confirm->onClick += [check] {
        if (check) check->PasswordCheck();
    };
    Ref<GameObject> self(panel);
    auto* close =
        MakeButton("CloseButton", box, Vector2(0.5f, 0), Vector2(340, 130), Vector2(190, 60), "Close");
    close->onClick += [self] {
        if (self) self->SetActive(false);
    };
    // Hidden only once it is fully wired. From here the editor's PasswordPanel reference is the
    // way to bring it up.
    panel->SetActive(false);
    editor.PasswordPanel = Ref(panel);
}

// Builds the object list and its two scroll buttons. The component is returned because both the
// editor and the inspector need a reference to it.
RuntimeHierarchy* BuildHierarchyWindow(GameObject* panel) {
    // A band under the top bar: the middle of the screen, where the content stands, stays clear.
    auto* window = Node("HierarchyWindow", panel, Vector2(0, 1), Vector2(600, 560), Vector2(20, -240));
    Fill(window, kPanel);
    Label(Node("Title", window, Vector2(0.5f, 1), Vector2(400, 60), Vector2(-60, -10)), "Hierarchy", 36);
    auto* rows = Node("Rows", window, Vector2(0.5f, 1), Vector2(580, 470), Vector2(0, -80));
    auto* hierarchy = window->AddComponent<RuntimeHierarchy>();
    hierarchy->content = Ref(rows->GetComponent<ui::RectTransform>());
    // Tied to the row height: 7 rows of 64 take 448 of the 470, and an eighth would need 512.
    // Change rowHeight, the size of Rows and this count together.
    hierarchy->maxRows = 7;  // as many as its 470 px take
    hierarchy->rowHeight = 64;
    Ref<RuntimeHierarchy> h(hierarchy);
    MakeButton("ScrollUp", window, Vector2(1, 1), Vector2(70, 60), Vector2(-10, -10), "▲", kButton, 32)
        ->onClick += [h] {
        if (h) h->Scroll(-5);
    };
    // Left of the up button: its right edge is 90 in from the window's and the other's left edge
    // is 80 in, so 10 stay between them. Its own left edge, at 440, is where the title's box ends.
    MakeButton("ScrollDown", window, Vector2(1, 1), Vector2(70, 60), Vector2(-90, -10), "▼", kButton, 32)
        ->onClick += [h] {
        if (h) h->Scroll(5);
    };
    return hierarchy;
}

// Builds the text window beside the hierarchy. At the reference width the hierarchy ends at 620
// and this window starts there (1080 - 20 - 440), so widening either one makes them overlap.
GameObject* BuildInspectorWindow(GameObject* panel, RuntimeHierarchy* hierarchy) {
    auto* window = Node("InspectorWindow", panel, Vector2(1, 1), Vector2(440, 560), Vector2(-20, -240));
    Fill(window, kPanel);
    auto* body = Label(Node("Body", window, Vector2(0.5f, 0.5f), Vector2(410, 530)), "", 26, kLight,
                       ui::TextAnchor::UpperLeft);
    // A long description keeps its 26 size and is cut at the bottom of the window. With best fit
    // on, the text size would change with the amount of text.
    body->resizeTextForBestFit = false;
    body->verticalOverflow = ui::VerticalWrapMode::Truncate;
    auto* inspector = window->AddComponent<RuntimeInspector>();
    inspector->body = Ref(body);
    inspector->hierarchy = Ref(hierarchy);
    window->SetActive(false);
    return window;
}

// Builds the question that stands between the Upload button and an upload. It begins hidden, and
// its three buttons each close it again.
GameObject* BuildUploadPopup(DevelopModeController& editor, GameObject* panel) {
    auto* popup = Stretched("UploadPopup", panel);
    Fill(popup, kDim);
    auto* box = Node("Box", popup, Vector2(0.5f, 0.5f), Vector2(920, 620));
    Fill(box, kPanel);
    auto* description =
        Label(Node("Description", box, Vector2(0.5f, 1), Vector2(840, 250), Vector2(0, -40)), "", 44);
    auto* controller = popup->AddComponent<UploadPopupController>();
    controller->DescriptionText = Ref(description);
    controller->editor = Ref(&editor);
    Ref<UploadPopupController> c(controller);
    Ref<GameObject> self(popup);
    auto* aos =
        MakeButton("AOSButton", box, Vector2(0.5f, 0), Vector2(400, 120), Vector2(-215, 210), "", kAccent);
    // The label is made apart from the button so that the controller can hold it and set its
    // words; the description is handed over in the same way.
    controller->TargetOSButtonText = Ref(Label(aos->gameObject(), "", 38));
    aos->onClick += [c, self] {
        // The upload is called first and the popup hidden after it, in the same tap. The popup
        // closes whatever comes of the upload, so it can't show the result.
        if (c) c->UploadDataForTargetOS();
        if (self) self->SetActive(false);
    };
    auto* both = MakeButton("BothButton", box, Vector2(0.5f, 0), Vector2(400, 120), Vector2(215, 210),
                            "AOS + iOS 업로드", kAccent, 38);
    both->onClick += [c, self] {
        if (c) c->UploadDataForBothOS();
        if (self) self->SetActive(false);
    };
    MakeButton("CancelButton", box, Vector2(0.5f, 0), Vector2(400, 110), Vector2(0, 75), "Cancel")->onClick +=
        [self] {
            if (self) self->SetActive(false);
        };
    popup->SetActive(false);
    return popup;
}

// Builds the bottom panel: mode list, close and inspector buttons, nine sliders and the row of
// actions. It writes the list and the sliders straight into the editor's fields, so the editor
// must not read them earlier.
void BuildControls(DevelopModeController& editor, GameObject* panel, GameObject* uploadPopup) {
    auto* controls = Node("Controls", panel, Vector2(0.5f, 0), Vector2(1080, 700), Vector2(0, 20));
    Fill(controls, kPanel);
    auto* mode = Node("ModeDropdown", controls, Vector2(0, 1), Vector2(420, 100), Vector2(30, -30));
    auto* modeImage = Fill(mode, kLight);
    auto* dropdown = mode->AddComponent<ui::Dropdown>();
    dropdown->targetGraphic = Ref<ui::Graphic>(modeImage);
    // The caption names the group that is visible at the start; keep it in step with the g == 0
    // test below.
    dropdown->captionText = Ref(Label(mode, "POSITION", 40, kDark));
    dropdown->itemHeight = 100;
    editor.transformModeDropdown = Ref(dropdown);
    Ref<DevelopModeController> e(&editor);
    MakeButton("CloseButton", controls, Vector2(1, 1), Vector2(180, 100), Vector2(-30, -30), "Close")
        ->onClick += [e] {
        if (e) e->DeactiveDevelopPanel();
    };
    MakeButton("InspectorButton", controls, Vector2(1, 1), Vector2(220, 100), Vector2(-230, -30), "Inspector")
        ->onClick += [e] {
        if (e) e->ToggleShowInspector();
    };

    // The three groups share three rows; only the chosen mode's group shows.
    auto* sliders = Node("Sliders", controls, Vector2(0.5f, 1), Vector2(1080, 330), Vector2(0, -160));
    const char* axes[3] = {"X", "Y", "Z"};
    // Pointers to the editor's own fields, by mode and then by axis, so that one loop can fill all
    // nine. A row in the wrong order would tie a slider to another mode without any error.
    Ref<ui::Slider>* groups[3][3] = {
        {&editor.positionXSlider, &editor.positionYSlider, &editor.positionZSlider},
        {&editor.rotationXSlider, &editor.rotationYSlider, &editor.rotationZSlider},
        {&editor.scaleXSlider, &editor.scaleYSlider, &editor.scaleZSlider}};
    const char* groupNames[3] = {"Position", "Rotation", "Scale"};
    // The axis letters belong to no group and so stay in place when the mode changes. A letter's
    // box is 90 tall from -55 and a bar is 40 tall from -80, so both are centred on -100, and each
    // next row is 110 lower.
    for (int a = 0; a < 3; ++a) {
        Label(Node(std::string("Axis") + axes[a], sliders, Vector2(0, 1), Vector2(80, 90),
                   Vector2(60, -55.0f - 110.0f * a)),
              axes[a], 44);
    }
    for (int g = 0; g < 3; ++g) {
        // With g = 1 and a = 2 this fills rotationZSlider with a slider named "RotationZ" at y =
        // -300. The names are part of the hierarchy path, so renaming them changes where a
        // scripted tap has to go.
        for (int a = 0; a < 3; ++a) {
            *groups[g][a] = MakeSlider(std::string(groupNames[g]) + axes[a], sliders, -80.0f - 110.0f * a);
            // Position shows first, as the mode list does.
            (*groups[g][a])->gameObject()->SetActive(g == 0);
        }
    }

    // Below the third slider row.
    auto* buttons = Node("Buttons", controls, Vector2(0.5f, 0), Vector2(1080, 130), Vector2(0, 30));
    const float w = 200, gap = 12;
    // Centres five buttons on the row: i = 0 to 4 give -424, -212, 0, 212 and 424. Together they
    // take 5 * 200 + 4 * 12 = 1048 of the 1080, so a sixth would need narrower ones.
    auto at = [&](int i) { return Vector2(-2.0f * (w + gap) + static_cast<float>(i) * (w + gap), 0); };
    MakeButton("ApplyButton", buttons, Vector2(0.5f, 0.5f), Vector2(w, 110), at(0), "Apply", kAccent)
        ->onClick += [e] {
        if (e) e->ApplyButton();
    };
    MakeButton("ResetButton", buttons, Vector2(0.5f, 0.5f), Vector2(w, 110), at(1), "Reset")->onClick += [e] {
        if (e) e->ResetButton();
    };
    MakeButton("AllResetButton", buttons, Vector2(0.5f, 0.5f), Vector2(w, 110), at(2), "All Reset")
        ->onClick += [e] {
        if (e) e->AllResetButton();
    };
    Ref<GameObject> popup(uploadPopup);
    MakeButton("UploadButton", buttons, Vector2(0.5f, 0.5f), Vector2(w, 110), at(3), "Upload", kAccent)
        ->onClick += [popup] {
        if (popup) popup->SetActive(true);
    };
    // Made without words; DevelopLogEnableButton gets the label below, so the button can show the
    // state of the switch.
    auto* log = MakeButton("LogButton", buttons, Vector2(0.5f, 0.5f), Vector2(w, 110), at(4), "");
    auto* logSwitch = log->gameObject()->AddComponent<DevelopLogEnableButton>();
    logSwitch->LogSwitchButton = Ref(log);
    logSwitch->LogSwitchText = Ref(Label(log->gameObject(), "", 34));
    Ref<DevelopLogEnableButton> l(logSwitch);
    log->onClick += [l] {
        if (l) l->ToogleLogEnable();
    };
}

// Builds the staff message. It is not a child of the developer panel, so closing that panel leaves
// a message on screen.
DevelopToastMsg* BuildToast() {
    // Its own canvas, above the developer canvas and everything on it.
    auto* canvas = GameObject::Create("DevelopToastCanvas");
    canvas->AddComponent<ui::RectTransform>();
    canvas->AddComponent<ui::Canvas>()->sortingOrder = 20;
    auto* scaler = canvas->AddComponent<ui::CanvasScaler>();
    scaler->referenceResolution = Vector2(1080, 1920);
    scaler->matchWidthOrHeight = 0.5f;
    auto* host = Node("DevelopToast", canvas, Vector2(0.5f, 0.5f), Vector2(940, 200), Vector2(0, 120));
    // The component sits on the host and only this child is hidden. The host stays active, so the
    // toast can still run while nothing shows.
    auto* visible = Stretched("Visiable", host);
    auto* group = visible->AddComponent<ui::CanvasGroup>();
    // A message lies over the middle of the screen, and taps have to pass through it to the editor
    // below.
    group->blocksRaycasts = false;
    group->interactable = false;
    auto* background = Fill(visible, kToast);
    background->raycastTarget = false;
    auto* toast = host->AddComponent<DevelopToastMsg>();
    toast->Visiable = Ref(group);
    toast->BackGround = Ref(background);
    toast->MsgText = Ref(Label(visible, "", 38));
    visible->SetActive(false);
    return toast;
}

}  // namespace

// Call it after BuildMainScreen, which fills the branch menu and the close button used here. The
// returned editor is already wired, with its panels hidden.
DevelopModeController* BuildDevelopScreen(UIoperationConnect& screen, const std::string& accessCode) {
    auto* canvas = GameObject::Create(kDevelopCanvasName);
    canvas->AddComponent<ui::RectTransform>();
    // Between the toast canvas at 20 and the visitor's canvas, which sets no order of its own.
    canvas->AddComponent<ui::Canvas>()->sortingOrder = 10;
    auto* scaler = canvas->AddComponent<ui::CanvasScaler>();
    scaler->referenceResolution = Vector2(1080, 1920);
    scaler->matchWidthOrHeight = 0.5f;
    canvas->AddComponent<ui::GraphicRaycaster>();

    // The editor has an object of its own outside the canvas, so hiding the panel doesn't switch
    // it off.
    auto* editor = GameObject::Create("DevelopModeController")->AddComponent<DevelopModeController>();

    auto* panel = Stretched("DevelopPanel", canvas);
    RuntimeHierarchy* hierarchy = BuildHierarchyWindow(panel);
    editor->runtimeHierarchy = Ref(hierarchy);
    editor->runtimeInspectorWindow = Ref(BuildInspectorWindow(panel, hierarchy));
    GameObject* popup = BuildUploadPopup(*editor, panel);
    BuildControls(*editor, panel, popup);
    // The popup had to exist before the controls, which left it beneath them. Later siblings draw
    // on top, so it is moved to the end to cover the controls and take their taps.
    popup->transform()->SetAsLastSibling();
    panel->SetActive(false);
    editor->developPanel = Ref(panel);
    // A child of the canvas and not of the developer panel: it has to show while that panel is
    // still hidden.
    BuildPasswordPanel(*editor, canvas, accessCode);
    editor->toast = Ref(BuildToast());

    // The hidden trigger: a see-through button at the top of the branch menu.
    if (screen.selectMuseum) {
        GameObject* select = screen.selectMuseum->gameObject();
        auto* hidden =
            Node("DevelopModeButton", select, Vector2(0.5f, 1), Vector2(240, 160), Vector2(0, -100));
        auto* image = Fill(hidden, kHitArea);
        auto* button = hidden->AddComponent<ui::Button>();
        button->targetGraphic = Ref<ui::Graphic>(image);
        auto* gesture = hidden->AddComponent<DevelopModeActiveButton>();
        // Slot 0 is the branch menu's close button, so the gesture has a way to leave that menu.
        gesture->exitMuseumSelectPanelButton = screen.optionCommonButtons[0];
        gesture->editor = Ref(editor);
        Ref<DevelopModeActiveButton> g(gesture);
        button->onClick += [g] {
            if (g) g->OnTouchDevelopModeButton();
        };
    }
    return editor;
}

}  // namespace vellora::scenes
