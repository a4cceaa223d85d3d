// Components use the collaborators the scene gives them: with two candidates in the scene, the one a
// search would find (or the one that registered itself) is never the one used.

#include <gtest/gtest.h>

#include <string>

#include "core/LocalizationEventSetting.h"
#include "devmode/DevelopModeActiveButton.h"
#include "devmode/DevelopModeController.h"
#include "devmode/PasswordPanelController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/ui/InputField.h"
#include "tests/support/EngineFixture.h"
#include "ui/UIoperationConnect.h"

namespace {

using SceneWiring = testing_support::EngineTest;
using vellora::DevelopModeController;

// Builds an editor with two panels of its own, both inactive, so a panel found active later was
// opened by the code under test. The name prefix keeps the objects of two editors apart in one
// scene.
DevelopModeController* MakeEditor(const std::string& name) {
    auto* editor = engine::GameObject::Create(name)->AddComponent<DevelopModeController>();
    auto* code = engine::GameObject::Create(name + "CodePanel");
    code->SetActive(false);
    editor->PasswordPanel = engine::Ref(code);
    auto* panel = engine::GameObject::Create(name + "Panel");
    panel->SetActive(false);
    editor->developPanel = engine::Ref(panel);
    return editor;
}

TEST_F(SceneWiring, TheGestureAndTheCodePanelOpenTheEditorTheyAreGivenNotTheRegisteredOne) {
    DevelopModeController* given = MakeEditor("Given");
    DevelopModeController* registered = MakeEditor("Registered");
    // Set by hand, so the registered editor is surely the wrong one, whatever creating the two
    // left in the static pointer.
    DevelopModeController::instance = registered;

    auto* gesture =
        engine::GameObject::Create("DevelopModeButton")->AddComponent<vellora::DevelopModeActiveButton>();
    gesture->editor = engine::Ref(given);
    // The panel is checked only after the full count of taps, and on both editors: the given one
    // must open and the registered one must stay shut.
    for (int i = 0; i < vellora::DevelopModeActiveButton::kTapsToOpen; ++i)
        gesture->OnTouchDevelopModeButton();
    EXPECT_TRUE(given->PasswordPanel->activeSelf());
    EXPECT_FALSE(registered->PasswordPanel->activeSelf());

    // This panel object is separate from the one MakeEditor gave the editor. It carries the code
    // check, and a correct code must close it as well as open the editor's develop panel.
    auto* codePanel = engine::GameObject::Create("PasswordPanel");
    auto* check = codePanel->AddComponent<vellora::PasswordPanelController>();
    auto* field = engine::GameObject::Create("PasswordInput")->AddComponent<engine::ui::InputField>();
    check->passwordInputField = engine::Ref(field);
    check->editor = engine::Ref(given);
    // The code has to be in the field before PasswordCheck runs, since the check takes its input
    // from there.
    field->SetText(vellora::PasswordPanelController::kDefaultAccessCode);
    check->PasswordCheck();
    EXPECT_TRUE(given->developPanel->activeSelf());
    EXPECT_FALSE(registered->developPanel->activeSelf());
    EXPECT_FALSE(codePanel->activeSelf());

    // Given none, neither opens anything, even with an editor registered.
    registered->PasswordPanel->SetActive(false);
    // The editor reference is left unset here. The registered editor's panel was closed just
    // before, so it would be active again only if the gesture fell back on the static pointer.
    auto* bare = engine::GameObject::Create("Bare")->AddComponent<vellora::DevelopModeActiveButton>();
    for (int i = 0; i < vellora::DevelopModeActiveButton::kTapsToOpen; ++i) bare->OnTouchDevelopModeButton();
    EXPECT_FALSE(registered->PasswordPanel->activeSelf());
    // The pointer is static and would outlive this test's objects, leaving later tests with an
    // editor that is gone.
    DevelopModeController::instance = nullptr;
}

TEST_F(SceneWiring, TheScreenLoadsTheTableThroughTheLocalizationItIsGiven) {
    // The decoy has no table asset: were it used, its start would say so.
    auto* decoy = engine::GameObject::Create("Decoy")->AddComponent<vellora::LocalizationEventSetting>();
    decoy->localizeFile = nullptr;
    auto* given = engine::GameObject::Create("Given")->AddComponent<vellora::LocalizationEventSetting>();
    given->localizeFile = std::make_shared<vellora::LocalizationFileSettings>();
    // This proves the trap is set. If the search found the given object instead, a screen that
    // searched would pass the test just as well as one that used its collaborator.
    ASSERT_EQ(engine::FindObjectOfType<vellora::LocalizationEventSetting>(true), decoy)
        << "a search finds the decoy";

    auto* screen =
        engine::GameObject::Create("UIoperationConnect")->AddComponent<vellora::UIoperationConnect>();
    // The collaborators go in before the first tick, so the screen already has them when its start
    // runs.
    screen->SetCollaborators(nullptr, given, nullptr, nullptr);
    player().Tick(engine::Player::kDefaultStep);
    // The given object has a table asset, so its load gets as far as missing the cloud reader. The
    // decoy would have stopped at the missing asset, which is the line that must not appear.
    EXPECT_TRUE(log_.Contains("[LocalizationEventSetting] No cloud data reader in the scene"));
    EXPECT_FALSE(log_.Contains("[LocalizationEventSetting] No LocalizationFileSettings asset"));
}

}  // namespace
