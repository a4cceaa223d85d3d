/*
 * Drives the developer editor by tapping interface paths, feeding text and setting control values,
 * with short waits so the interface can react between steps. A session runs in order:
 * EnterDeveloperMode opens the editor, Select makes an object its target, and Nudge then changes
 * that target. Press and Upload work through the editor's buttons and read the outcome from the
 * toast. The routines share no state of their own; they look up the editor singleton at each start
 * and stop at the first step that fails.
 */
#include "scenes/DevelopDriver.h"

#include "cloud/BundleTransformData.h"
#include "devmode/DevelopModeController.h"
#include "devmode/DevelopToastMsg.h"
#include "devmode/RuntimeHierarchy.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/services/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "scenes/DevelopScreen.h"
#include "scenes/ScreenDriver.h"
#include "ui/UIoperationConnect.h"

namespace vellora::scenes {

namespace {

constexpr const char* kPanel = "DevelopCanvas/DevelopPanel/";
// The order matters: Nudge uses a name's index here both as the dropdown value and as the row of
// its slider table.
constexpr const char* kModes[3] = {"POSITION", "ROTATION", "SCALE"};

// Keeps the first error, so a general message added later can't hide the specific cause. The
// caller must pass a non-null string that starts empty, or the new reason is lost.
bool Fail(std::string* error, const std::string& why) {
    if (error->empty()) *error = why;
    return false;
}
DevelopModeController* Editor(std::string* error) {
    DevelopModeController* editor = DevelopModeController::instance;
    if (!editor) Fail(error, "the scene has no developer editor");
    return editor;
}
bool EditorOpen() {
    return engine::GameObject::Find("DevelopCanvas/DevelopPanel") != nullptr;
}
std::string Pose(const engine::Transform& t) {
    return "position " + t.localPosition().ToString(3) + ", rotation " + t.localEulerAngles().ToString(2) +
           ", scale " + t.localScale().ToString(3);
}
// Gives an empty string when there is no toast object or its text is gone; Upload turns that case
// into a message of its own.
std::string ToastText() {
    DevelopToastMsg* toast = DevelopToastMsg::Instance();
    return toast && toast->MsgText ? toast->MsgText->text : std::string();
}

}  // namespace

// The match is exact and case-sensitive, the same comparison Nudge makes, so a name accepted here
// is not refused there as unknown.
bool DevelopDriver::IsModeName(const std::string& mode) {
    for (const char* m : kModes) {
        if (mode == m) return true;
    }
    return false;
}

engine::Routine DevelopDriver::EnterDeveloperMode(std::string code, std::string* error) {
    if (!Editor(error)) co_return;
    // An editor that is already open counts as success, and the code is not typed again.
    if (EditorOpen()) co_return;
    UIoperationConnect* ui = ScreenDriver::Controller();
    // The menu button is tapped only when the developer button can't be found or the option menu
    // isn't shown; an open menu is left as it is.
    if (!engine::GameObject::Find(kDevelopModeButtonPath) || !ui ||
        !ScreenDriver::IsShown(ui->optionMenu.get())) {
        if (!ScreenDriver::TapPath("Canvas/MainMenu/TopBar/MenuButton", error)) co_return;
        co_await engine::WaitForSeconds{0.8};
    }
    // The access gesture is five taps on the same button, 0.1 seconds apart.
    for (int i = 0; i < 5; ++i) {
        if (!ScreenDriver::TapPath(kDevelopModeButtonPath, error)) co_return;
        co_await engine::WaitForSeconds{0.1};
    }
    co_await engine::WaitForSeconds{0.2};
    if (!ScreenDriver::TapPath("DevelopCanvas/PasswordPanel/Box/PasswordInput", error)) co_return;
    co_await engine::WaitForSeconds{0.1};
    // FeedText names no target field, so the tap on the password input has to come first.
    engine::Input::FeedText(std::move(code));
    co_await engine::WaitForSeconds{0.1};
    if (!ScreenDriver::TapPath("DevelopCanvas/PasswordPanel/Box/ConfirmButton", error)) co_return;
    co_await engine::WaitForSeconds{0.2};
    // The result is judged by whether the panel has appeared, as the confirm tap only reports that
    // the tap itself worked.
    if (!EditorOpen()) Fail(error, "the access code was refused");
}

engine::Routine DevelopDriver::Select(std::string path, std::string* error, std::string* done) {
    DevelopModeController* editor = Editor(error);
    if (!editor) co_return;
    RuntimeHierarchy* hierarchy = editor->runtimeHierarchy.get();
    if (!hierarchy || !EditorOpen()) {
        Fail(error, "the editor is not open");
        co_return;
    }
    engine::Transform* object = RuntimeHierarchy::FindByPath(path);
    if (!object) {
        Fail(error, "no object at " + path);
        co_return;
    }
    // Staff open the tree down to the object, then tap its row.
    for (engine::Transform* up = object->parent(); up; up = up->parent()) {
        // Starts at the object's parent and goes up to the root, because a row shows only when its
        // ancestors are expanded. The object's own expansion state is left alone.
        if (!hierarchy->IsExpanded(up)) hierarchy->SetExpanded(up, true);
    }
    hierarchy->ScrollTo(object);
    // Gives the view a frame to take in the expansion and scrolling before its rows are read.
    co_await engine::NextFrame{};
    int row = -1;
    const auto& rows = hierarchy->shownRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The index counts the rows shown now, not places in the tree: an object at rows[4] is
        // tapped through "Row4".
        if (rows[i] == object) row = static_cast<int>(i);
    }
    if (row < 0) {
        Fail(error, path + " does not show in the hierarchy view");
        co_return;
    }
    if (!ScreenDriver::TapPath(
            std::string(kPanel) + "HierarchyWindow/Rows/Row" + std::to_string(row) + "/Name", error)) {
        co_return;
    }
    co_await engine::WaitForSeconds{0.1};
    // A tap that lands does not prove a selection, so the editor's target is compared with the
    // wanted object. The message depends on whether the editor has current content.
    if (editor->targetTransform() != object) {
        Fail(error, editor->targetBundleTransformData() ? path + " was not taken as the target"
                                                        : "no content is current yet (find a marker first)");
        co_return;
    }
    *done = "selected " + path + ": " + Pose(*object);
}

engine::Routine DevelopDriver::Nudge(std::string mode, std::array<float, 3> offsets, std::string* error,
                                     std::string* done) {
    DevelopModeController* editor = Editor(error);
    if (!editor) co_return;
    engine::Transform* target = editor->targetTransform();
    if (!target || !EditorOpen()) {
        Fail(error, "nothing is selected in an open editor");
        co_return;
    }
    int index = 0;
    while (index < 3 && mode != kModes[index]) ++index;
    // The search stops at 3 when no name matches, which would be past the end of the slider table.
    if (index == 3) {
        Fail(error, "unknown mode " + mode);
        co_return;
    }
    if (editor->transformModeDropdown) editor->transformModeDropdown->SetValue(index);
    // The mode change gets one frame to take effect before the sliders are read and moved.
    co_await engine::NextFrame{};
    using Slider = engine::Ref<engine::ui::Slider>;
    const Slider* groups[3][3] = {
        {&editor->positionXSlider, &editor->positionYSlider, &editor->positionZSlider},
        {&editor->rotationXSlider, &editor->rotationYSlider, &editor->rotationZSlider},
        {&editor->scaleXSlider, &editor->scaleYSlider, &editor->scaleZSlider}};
    for (int axis = 0; axis < 3; ++axis) {
        const Slider& s = *groups[index][axis];
        // Offsets are relative: a slider at 1.5 with an offset of -0.25 is set to 1.25. An axis
        // with offset 0 gets no SetValue call, and a missing slider is skipped.
        if (s && offsets[std::size_t(axis)] != 0) s->SetValue(s->value() + offsets[std::size_t(axis)]);
    }
    co_await engine::WaitForSeconds{0.1};
    *done = "nudged " + target->gameObject()->name() + " (" + mode + "): " + Pose(*target);
}

engine::Routine DevelopDriver::Press(std::string button, std::string* error, std::string* done) {
    DevelopModeController* editor = Editor(error);
    if (!editor) co_return;
    // Only "apply" and "reset" are compared; "all-reset" is reached as the remaining case.
    const std::string name = button == "apply"   ? "ApplyButton"
                             : button == "reset" ? "ResetButton"
                                                 : "AllResetButton";
    if (!ScreenDriver::TapPath(std::string(kPanel) + "Controls/Buttons/" + name, error)) co_return;
    co_await engine::WaitForSeconds{0.1};
    *done = button + ": " + ToastText();
    // The pose is read after the press and the wait, so it shows the target as the button left it;
    // with no target, only the toast is reported.
    if (engine::Transform* target = editor->targetTransform()) *done += " (" + Pose(*target) + ")";
}

engine::Routine DevelopDriver::Upload(std::string platforms, std::string* error, std::string* done) {
    DevelopModeController* editor = Editor(error);
    if (!editor) co_return;
    if (!ScreenDriver::TapPath(std::string(kPanel) + "Controls/Buttons/UploadButton", error)) co_return;
    co_await engine::WaitForSeconds{0.2};
    const char* button = platforms == "both" ? "BothButton" : "AOSButton";
    if (!ScreenDriver::TapPath(std::string(kPanel) + "UploadPopup/Box/" + button, error)) co_return;
    co_await engine::WaitForSeconds{0.1};
    // Checks once per frame and ends as soon as no upload is pending. The limit is 3600 frames, a
    // minute at 60 frames per second.
    for (int frame = 0; frame < 60 * 60 && editor->pendingUploads() > 0; ++frame)
        co_await engine::NextFrame{};
    const std::string toast = ToastText();
    if (editor->pendingUploads() > 0) {
        // Uploads still pending are tested first, since the toast can't yet tell the final result.
        // After that, success depends on the toast containing the completion phrase, so a change
        // to that wording must be made here too.
        Fail(error, "no answer from the cloud within a minute");
    } else if (toast.find("업로드 완료했습니다.") == std::string::npos) {
        Fail(error, toast.empty() ? "nothing was uploaded (no content is current)" : toast);
    } else {
        *done = toast;
    }
}

}  // namespace vellora::scenes
